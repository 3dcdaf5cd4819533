// text.exe runs on a win32 machine and writes what the font and text
// bodies answered, and the pixels they drew into two DIB sections, to
// C:\TEXT.BIN.

#include "tests/fs/fs_test_support.h"
#include "tests/machine/machine_fixture.h"
#include "tests/windows/gdi/text_reference.h"

#include "lib/exception.h"
#include "windows/core/handle_table.h"

#include <cstring>
#include <string>
#include <vector>

namespace machine_test {
namespace {

using windows_test::row_t;
using windows_test::text_reference_t;

class text_program_test : public machine_fixture_t {
protected:
    text_program_test()
    {
        drives.mount("C:", output.root, "", 0, false);
        drives.mount("D:", VELMOX_GDI_PROGRAMS, "", 0, false);
    }
    // The machine goes before output, a member that is destroyed after this body. Left to the base
    // class, it would outlive the folder mounted as its C: drive.
    ~text_program_test() override { machine.reset(); }

    fs_test::temp_folder_t output;
};

// The program's two texts, as the bodies lay them out, on a zeroed grid.
std::vector<uint32_t> expected_pixels(const windows::font_t& font, uint32_t text_pixel, uint32_t back_pixel)
{
    // Zero is the untouched value at both depths, so the same function serves the 32-bit and the
    // 8-bit section.
    std::vector<uint32_t> grid(64 * 32, 0);
    const std::vector<wintypes::rect_t> clip{{0, 0, 64, 32}};
    // DT_SINGLELINE and DT_NOPREFIX, so the '&' of "Text &A" is drawn as a character and
    // underlines nothing.
    const uint32_t flags = 0x820;
    auto draw = [&](const std::u16string& text, wintypes::rect_t box, bool opaque) {
        std::vector<row_t> rows;
        font.layout_text(text, rows, box.right - box.left, flags);
        text_reference_t reference{font, grid, 64, text_pixel, back_pixel, opaque};
        reference.draw(text, box, flags, rows, 0, {}, clip);
    };
    // The box is 1000 wide, far past the 64 columns of the grid; the clip rectangle keeps the
    // reference inside.
    draw(u"Text &A", {2, 1, 1002, 1 + font.height()}, false);
    // Opaque, in a box only 10 rows high, so the 13-row line is cut at the bottom.
    draw(u"Clipped", {4, 16, 40, 26}, true);
    return grid;
}

TEST_F(text_program_test, answers_and_pixels_match_the_fonts)
{
    config.mips = 8;
    start(osenv_t::win32);
    // Turns an error from the emulated run into a test failure with its message, and skips the
    // reading below.
    try {
        machine->execute("D:\\TEXT.EXE");
    } catch (const zul::string_exception_t& error) {
        FAIL() << error.what();
    }
    const std::string bytes = fs_test::read_host_file(output / "TEXT.BIN");
    // The parts follow each other without gaps, so the offsets below are running sums of these
    // sizes: 0, 56, 116, 172, 228, 236, 1376 and 9568. The check comes first because the reads
    // below rely on the full length.
    ASSERT_EQ(bytes.size(), size_t(56 + 60 + 56 + 56 + 8 + 95 * 12 + 64 * 32 * 4 + 64 * 32));
    windows::handle_table_t table;
    const windows::live_handle_t<windows::font_t> tahoma = windows::make_font(table, u"Tahoma", 13, 400);
    // Builds a built-in font by index and copies out the raw bytes of its metrics, so the result
    // outlives the handle.
    auto metrics_of = [&](long font) {
        const windows::live_handle_t<windows::font_t> made = windows::make_font(
            table, windows::builtin_fonts[font].face, windows::builtin_fonts[font].max_height, 400);
        return std::string(reinterpret_cast<const char*>(&made->textmetrics), 56);
    };
    const char* at = bytes.data();
    EXPECT_EQ(std::string(at, 56), metrics_of(6));
    // The 60-byte record begins with the same 44 bytes as the 56-byte one; its last 16 are
    // compared with literals.
    EXPECT_EQ(std::string(at + 56, 44), metrics_of(6).substr(0, 44));
    const uint8_t wide_tail[16] = {0, 0, 0xFF, 0, 0x1F, 0, 0x20, 0, 0, 0, 0, 1, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(at + 56 + 44, wide_tail, 16), 0);
    EXPECT_EQ(std::string(at + 116, 56), metrics_of(13));
    EXPECT_EQ(std::string(at + 172, 56), metrics_of(0));

    int32_t size[2];
    std::memcpy(size, at + 228, 8);
    // Three numbers for each unit from 20h to 7Eh, the advance in the middle.
    std::vector<int32_t> abc(95 * 3);
    std::memcpy(abc.data(), at + 236, abc.size() * 4);
    // The measured width must equal the sum of the advances in the same file: 'H' is 48h, entry
    // 40, so its advance is abc[121].
    int32_t sum = 0;
    for (const char c : std::string("Hello, World"))
        sum += abc[size_t(c - 0x20) * 3 + 1];
    EXPECT_EQ(size[0], sum);
    EXPECT_EQ(size[1], 13);
    for (size_t k = 0; k < 95; ++k) {
        EXPECT_EQ(abc[3 * k], 0);
        EXPECT_EQ(abc[3 * k + 1], tahoma->advance(char16_t(0x20 + k)));
        EXPECT_EQ(abc[3 * k + 2], 0);
    }

    const char* pixels = at + 236 + 95 * 12;
    std::vector<uint32_t> drawn32(64 * 32), drawn8(64 * 32);
    std::memcpy(drawn32.data(), pixels, 64 * 32 * 4);
    // Goes through uint8_t so that a byte of 80h or more is not sign-extended when widened for the
    // comparison.
    for (size_t k = 0; k < drawn8.size(); ++k)
        drawn8[k] = uint8_t(pixels[64 * 32 * 4 + k]);
    EXPECT_EQ(drawn32, expected_pixels(*tahoma.object(), 0xFFFF0000, 0xFF0000FF));
    // In the 8-bit section the pixels are colour table indices, 1 for the text and 2 for the
    // background.
    EXPECT_EQ(drawn8, expected_pixels(*tahoma.object(), 1, 2));
    table.clear();
}

} // namespace
} // namespace machine_test
