// The shell's text rules: the backward search and the split of UTF-16
// strings, the suffix table of file associations and the command lines
// ShellExecuteEx builds, and VerQueryValue's key paths.

#include "windows/shell/shell_associations.h"
#include "windows/shell/version_walk.h"
#include "windows/core/ustring.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace windows_test {
namespace {

using text_t = zul::string_t<char16_t>;

// Splits at semicolons into a vector that already holds one piece and returns what was added, so
// the expected lists leave out "kept".
std::vector<std::u16string> split(const std::u16string& text)
{
    std::vector<text_t> pieces{text_t(u"kept")};
    // The count is the vector's whole size, not the number added: "a;;b" gives 4, three pieces
    // after the one kept.
    const uint32_t count = windows::ustring_split(text_t(text), u';', pieces);
    EXPECT_EQ(count, pieces.size());
    return std::vector<std::u16string>(pieces.begin() + 1, pieces.end());
}

TEST(shell_strings, split_keeps_empty_pieces_and_appends)
{
    using pieces_t = std::vector<std::u16string>;
    EXPECT_EQ(split(u"a;;b"), (pieces_t{u"a", u"", u"b"}));
    // Empty text still yields one empty piece, as n separators make n + 1 pieces.
    EXPECT_EQ(split(u""), (pieces_t{u""}));
    EXPECT_EQ(split(u"abc"), (pieces_t{u"abc"}));
    EXPECT_EQ(split(u";a;"), (pieces_t{u"", u"a", u""}));
    // The length 5 carries the NUL and the c into the string; the expected pieces end at the NUL.
    EXPECT_EQ(split(std::u16string(u"a;b\0c", 5)), (pieces_t{u"a", u"b"}));
}

TEST(shell_strings, rfind_searches_back_from_a_clamped_start)
{
    const text_t text(u"a\\b\\c");
    struct row_t {
        int32_t start, found;
    };
    // Backslashes stand at 1 and 3 of 5 characters. The start itself is searched, so 3 finds 3. A
    // negative start counts from the end: -3 means index 2 and finds 1, while -100 falls before
    // the text and finds nothing.
    for (const row_t& row : {row_t{0x7FFFFFFF, 3}, row_t{4, 3}, row_t{3, 3}, row_t{2, 1}, row_t{0, -1},
                             row_t{-1, 3}, row_t{-3, 1}, row_t{-100, -1}}) {
        SCOPED_TRACE(row.start);
        EXPECT_EQ(windows::ustring_rfind(text, u'\\', row.start), row.found);
    }
    EXPECT_EQ(windows::ustring_rfind(text_t(u"abc"), u'\\', 0x7FFFFFFF), -1);
    EXPECT_EQ(windows::ustring_rfind(text_t(), u'\\', 0x7FFFFFFF), -1);
}

TEST(shell_strings, the_suffix_table_names_a_program_or_nothing)
{
    struct row_t {
        std::u16string file;
        std::u16string program;
    };
    // An executable names itself, in the case given. The dot belongs to the suffix, so html alone
    // has no program; an empty program here means no value.
    for (const row_t& row : {
             row_t{u"SETUP.EXE", u"SETUP.EXE"},
             row_t{u".exe", u".exe"},
             row_t{u"readme.TXT", u"C:\\Windows\\notepad.exe"},
             row_t{u"a.doc", u"C:\\Windows\\wordpad.exe"},
             row_t{u"GAME.HLP", u"C:\\Windows\\winhelp.exe"},
             row_t{u"page.htm", u"C:\\Windows\\iexplore.exe"},
             row_t{u"http://x/$(touch x).html", u"C:\\Windows\\iexplore.exe"},
             row_t{u"html", u""},
             row_t{u"a.ex", u""},
             row_t{u"http://x/", u""},
             row_t{u"", u""},
         }) {
        const auto program = windows::shell_program_for(text_t(row.file));
        EXPECT_EQ(program.value_or(text_t()), row.program) << std::string(row.file.begin(), row.file.end());
    }
}

TEST(shell_strings, command_lines_are_unquoted_and_carry_an_executables_parameters)
{
    struct row_t {
        std::u16string program, file, parameters, line;
    };
    // A document follows its program and loses its parameters. Empty parameters leave no trailing
    // space.
    for (const row_t& row : {
             row_t{u"SETUP.EXE", u"SETUP.EXE", u"", u"SETUP.EXE"},
             row_t{u"CHILD.EXE", u"CHILD.EXE", u"alpha", u"CHILD.EXE alpha"},
             row_t{u"C:\\Windows\\notepad.exe", u"readme.TXT", u"dropped", u"C:\\Windows\\notepad.exe readme.TXT"},
             row_t{u"C:\\My Games\\A.EXE", u"C:\\My Games\\A.EXE", u"", u"C:\\My Games\\A.EXE"},
         })
        EXPECT_EQ(windows::shell_command_line(text_t(row.program), text_t(row.file), text_t(row.parameters)),
                  row.line);
}

TEST(shell_strings, version_paths_start_at_the_root_key)
{
    using keys_t = std::vector<text_t>;
    EXPECT_EQ(windows::version_keys(text_t()), (keys_t{text_t(u"VS_VERSION_INFO")}));
    EXPECT_EQ(windows::version_keys(text_t(u"\\\\")), (keys_t{text_t(u"VS_VERSION_INFO")}));
    // An empty key between two backslashes is kept, one after the last backslash is dropped.
    EXPECT_EQ(windows::version_keys(text_t(u"\\A\\\\B\\")),
              (keys_t{text_t(u"VS_VERSION_INFO"), text_t(u"A"), text_t(), text_t(u"B")}));
    // Without a leading backslash the first key runs on from the root's name, as if the path were
    // joined to it before the split.
    EXPECT_EQ(windows::version_keys(text_t(u"A\\B")), (keys_t{text_t(u"VS_VERSION_INFOA"), text_t(u"B")}));
}

} // namespace
} // namespace windows_test
