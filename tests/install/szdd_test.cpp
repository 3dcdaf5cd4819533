/*
 * Checks the SZDD expander against hand-made streams and against a real compressor. The hand-made
 * files reach cases the tools never write: wrong headers, short streams, and references that
 * overlap their own output or are cut off. The output always has the declared size or the given
 * maximum, whichever is smaller, with zeros where the stream ends early; a header that does not
 * fit gives no bytes at all. The last test compares with msexpand and skips the comparison when
 * the tools are not installed.
 */
#include "install/szdd.h"

#include <gtest/gtest.h>

#include <string>

#include "lib/exception.h"
#include "tests/fs/tool_fixtures.h"
#include "tests/install/szdd_writer.h"

namespace {

using namespace install_test;

// The default maximum of 1 MiB is above every size declared in this file, so it limits nothing
// unless a case gives its own.
std::vector<uint8_t> expand(const std::string& file, uint32_t maximum = 1u << 20)
{
    return szdd_expand(reinterpret_cast<const uint8_t*>(file.data()), file.size(), maximum);
}

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(szdd, expansion_cases)
{
    struct case_t {
        const char* what;
        std::string file;
        uint32_t maximum;
        std::vector<uint8_t> expected;
    };
    // Three literals write ABC at FF0h, where the window begins to fill, and a reference copies
    // nine bytes from there. After the first three it reads bytes it has just written, so the copy
    // must go byte by byte.
    const std::string text = "ABCABCABCABC";
    // A header has 14 bytes, so 13 are refused. In the last case one literal and a reference of 18
    // would make 19 bytes, but the declared size stops the output at 4.
    const case_t cases[] = {
        {"a bare header declaring 10 bytes", szdd_header('E', 10), 100, std::vector<uint8_t>(10, 0)},
        {"a declared size of 0", szdd_header('E', 0) + szdd_stream({{.byte = 'x'}}), 100, {}},
        {"no SZDD magic", "SZDX\x88\xF0\x27\x33" "AE" + std::string(4, '\0') + "xx", 100, {}},
        {"another mode", "SZDD\x88\xF0\x27\x33" "BE" + std::string(4, '\1') + "xx", 100, {}},
        {"shorter than a header", szdd_header('E', 5).substr(0, 13), 100, {}},
        {"literals", szdd_file("hello", 'E'), 100, bytes_of("hello")},
        {"a stream shorter than declared", szdd_header('E', 6) + szdd_stream({{.byte = 'a'}, {.byte = 'b'}}), 100,
         {'a', 'b', 0, 0, 0, 0}},
        {"a maximum below the declared size", szdd_file("hello", 'E'), 3, bytes_of("hel")},
        {"the window starts as blanks at 0FF0h",
         szdd_header('E', 3) + szdd_stream({{.literal = false, .offset = 0xFF0, .length = 3}}), 100,
         bytes_of("   ")},
        {"a reference reaches bytes it writes",
         szdd_header('E', 12) +
             szdd_stream({{.byte = 'A'}, {.byte = 'B'}, {.byte = 'C'}, {.literal = false, .offset = 0xFF0, .length = 9}}),
         100, bytes_of(text)},
        {"a reference cut by the output's end",
         szdd_header('E', 4) + szdd_stream({{.byte = 'A'}, {.literal = false, .offset = 0xFF0, .length = 18}}), 100,
         bytes_of("AAAA")},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(expand(c.file, c.maximum), c.expected);
    }
}

// A reference takes two bytes. Losing the second is an error, whereas a stream that ends between
// items simply ends the data.
TEST(szdd, a_reference_cut_after_its_first_byte_is_a_bounds_error)
{
    // The first flag bit announces a reference with one byte left.
    const std::string file = szdd_header('E', 10) + std::string("\x03", 1) + "A";
    try {
        // Flags 02h have the lowest bit clear, so the first item is a reference. The flag byte and
        // 10h are read, and the next read is at offset 2 of 2; offsets count from the end of the
        // header.
        expand(szdd_header('E', 10) + std::string("\x02", 1) + "\x10");
        FAIL() << "no error";
    } catch (const zul::safe_buffer_error_t& error) {
        EXPECT_STREQ(error.what(), "Out of bounds reading size 1 from offset 2/2");
    }
    // Flags 03h announce two literals and only one follows. The remaining nine of the ten declared
    // bytes are zeros.
    EXPECT_EQ(expand(file), (std::vector<uint8_t>{'A', 0, 0, 0, 0, 0, 0, 0, 0, 0}))
        << "a literal announced past the stream's end is no error";
}

TEST(szdd, header_byte_9_must_be_able_to_end_a_name)
{
    // Control characters, the blank, DEL, separators and wildcards are refused, because the byte
    // goes into a file name as it stands.
    for (char c : {'E', '_', '$', '~', '1'})
        EXPECT_TRUE(is_szdd_name_character(c)) << c;
    for (char c : {'\0', '\x1F', ' ', '\x7F', '\\', '/', ':', '*', '?', '"', '<', '>', '|'})
        EXPECT_FALSE(is_szdd_name_character(c)) << int(c);
}

TEST(szdd, expands_what_mscompress_wrote_as_msexpand_does)
{
    REQUIRE_TOOL("mscompress");
    REQUIRE_TOOL("msexpand");
    fs_test::temp_folder_t folder;
    std::string contents;
    // Since 7 and 13 share no factor, the condition holds for each multiple of 13; those bytes
    // break up the cycle of five letters.
    for (int i = 0; i < 9000; ++i)
        contents += char(i * 7 % 13 == 0 ? i * 31 : 'a' + i % 5);
    fs_test::write_host_file(folder / "SETUP.EXE", contents);
    ASSERT_TRUE(fs_test::run_tool("cd " + fs_test::quoted(folder.root) + " && mscompress SETUP.EXE && msexpand < SETUP.EXE_ > expanded"));
    const std::string packed = fs_test::read_host_file(folder / "SETUP.EXE_");
    const std::string oracle = fs_test::read_host_file(folder / "expanded");
    // Makes sure msexpand gave back the original before its output serves as the measure.
    ASSERT_EQ(oracle, contents);
    EXPECT_EQ(expand(packed), bytes_of(oracle));
    // A file straight from the tool therefore has no usable last character, and tests that need
    // one must patch this byte.
    EXPECT_EQ(uint8_t(packed[9]), 0) << "the tool leaves the name's last character out";
}

} // namespace
