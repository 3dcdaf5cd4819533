// c1_window.exe runs on a win32 machine: every control made with
// CreateWindowExA, clicked through SetCursorPos and mouse_event and typed
// into with posted keys, Shift among them. C:\C1.TXT holds the answers, the parent's
// notifications and the control rectangles, compared whole; C:\C1.RAW the
// window's pixels, written as a PNG for review and checked at the logged
// places.

#include "tests/windows/controls/program_capture.h"
#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace windows_test {
namespace {

constexpr int width = 400, height = 300;

struct control_windows_program_test : program_fixture_t {
    control_windows_program_test() : program_fixture_t(VELMOX_CONTROLS_PROGRAMS) {}
    uint32_t rgb(int x, int y) const { return capture.rgb(x, y); }
    program_capture_t capture;
};

TEST_F(control_windows_program_test, every_control_answers_clicks_and_keys)
{
    ASSERT_EQ(run_program("D:\\C1_WINDOW.EXE"), "");
    const std::string report = fs_test::read_host_file(output / "C1.TXT");
    ASSERT_NE(report, "nodesktop") << "the program found no desktop window (GetDesktopWindow gave 0)";
    // The rectangles as made: the icon static sized to 32 x 32, the bitmap
    // one to the bitmap's 4 x 2.
    EXPECT_EQ(report,
              "rect id=00000001 r=0000000a r=0000000a r=0000005a r=00000022\r\n"
              "rect id=00000002 r=0000000a r=0000002c r=00000082 r=00000040\r\n"
              "rect id=00000003 r=0000000a r=00000044 r=00000082 r=00000058\r\n"
              "rect id=00000004 r=0000000a r=0000005c r=00000082 r=00000070\r\n"
              "rect id=00000005 r=0000000a r=00000078 r=00000082 r=00000088\r\n"
              "rect id=00000006 r=0000000a r=0000008c r=0000002a r=000000ac\r\n"
              "rect id=00000007 r=0000003c r=0000008c r=00000040 r=0000008e\r\n"
              "rect id=00000008 r=00000096 r=0000000a r=0000012c r=00000020\r\n"
              "rect id=00000009 r=00000096 r=00000028 r=0000010e r=00000064\r\n"
              "rect id=0000000a r=0000012c r=00000028 r=0000013c r=000000a0\r\n"
              "rect id=0000000b r=0000000a r=000000c8 r=000000d6 r=000000dc\r\n"
              // BN_CLICKED of the check box and both radio buttons; the
              // group's automatic walk leaves only the second checked.
              "clicks\r\n"
              "command code=00000000 id=00000002 check=00000001\r\n"
              "command code=00000000 id=00000003\r\n"
              "command code=00000000 id=00000004 one=00000000 two=00000001\r\n"
              // LBN_SETFOCUS, then LBN_SELCHANGE for each row clicked.
              "list\r\n"
              "command code=00000004 id=00000009\r\n"
              "command code=00000001 id=00000009 first=00000000\r\n"
              "command code=00000001 id=00000009 second=00000001\r\n"
              // The second arrow: SB_LINEDOWN.
              "bar\r\n"
              "scroll code=00000001 pos=00000000\r\n"
              // LBN_KILLFOCUS as the edit takes the focus; End, then "!";
              // Shift and Left select the "!".
              "keys\r\n"
              "command code=00000005 id=00000009 text=00000005 last=00000021 from=00000004 to=00000005");

    ASSERT_TRUE(capture.load(output / "C1.RAW", width, height, "control_windows.png"));

    const struct {
        int x, y;
        uint32_t color;
        const char* what;
    } places[] = {
        {10, 10, 0x000000, "the default button's black frame"},
        {11, 11, 0xFFFFFF, "its raised edge inside"},
        {10 + 10, 44 + 2 + 5, 0x000000, "the check mark"},
        {10 + 7, 92 + 2 + 6, 0x000000, "the second radio button's dot"},
        {10 + 7, 68 + 2 + 6, 0xFFFFFF, "the first radio button, cleared"},
        {300, 40 + 40, 0xD4D0C8, "the bar's left edge beside the thumb"},
        // The blocks take the active caption's navy.
        {12 + 4, 200 + 10, 0x000080, "the progress bar's first block"},
        {214 - 4, 200 + 10, 0xD4D0C8, "the progress bar's empty end"},
        {150 + 4, 10 + 11, 0xFFFFFF, "the edit left of its text"},
        {300 - 4, 10 + 11, 0xFFFFFF, "the edit right of its text"},
    };
    for (const auto& place : places)
        EXPECT_EQ(rgb(place.x, place.y), place.color) << place.what << std::hex << " " << rgb(place.x, place.y);
    // The selected "!" on the highlight, right of "Edit".
    int highlighted = 0, first = width;
    for (int y = 10; y < 32; ++y)
        for (int x = 150; x < 300; ++x)
            if (rgb(x, y) == 0x0A246A) {
                ++highlighted;
                first = std::min(first, x);
            }
    EXPECT_GT(highlighted, 0);
    EXPECT_GT(first, 150 + 10);
}

} // namespace
} // namespace windows_test
