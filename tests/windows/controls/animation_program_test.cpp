// c3_animate.exe runs on a win32 machine: the animation control given
// ACM_ messages, window properties, registered messages, deferred moves,
// the scroll-bar rows, the palette rows on an 8-bit DIB section,
// GetDeviceCaps and a push button taking the focus. C:\C3.TXT is compared
// whole; the window's pixels before and after the ACM_ messages and after
// the focus moved are written as PNGs for review and compared.

#include "tests/windows/controls/program_capture.h"
#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace windows_test {
namespace {

constexpr int width = 400, height = 300;

struct animation_program_test : program_fixture_t {
    animation_program_test() : program_fixture_t(VELMOX_CONTROLS_PROGRAMS) {}
    program_capture_t painted, animated, focused;
};

TEST_F(animation_program_test, the_rows_answer_and_the_panel_stays)
{
    ASSERT_EQ(run_program("D:\\C3_ANIMATE.EXE"), "");
    const std::string report = fs_test::read_host_file(output / "C3.TXT");
    ASSERT_NE(report, "nodesktop") << "the program found no desktop window (GetDesktopWindow gave 0)";
    // The ACM_ messages reach DefWindowProcA: 0, and no notification.
    // Property keys are exact, the null name's differs from GetPropA's #0;
    // the deferred moves wait for EndDeferWindowPos, which closes the list
    // (87 after). A range alone leaves the position; SB_BOTH answers with
    // the vertical bar; hiding the horizontal bar clears WS_HSCROLL.
    // RealizePalette copies the four entries, the olive set through
    // SetPaletteEntries among them, into the section's colour table;
    // AnimatePalette changes no entry without PC_RESERVED. The caps are the
    // 640 x 480 x 32 screen's for either DC.
    EXPECT_EQ(report,
              "animate open=00000000 resource=00000000 play=00000000 stop=00000000 openw=00000000 notes=00000000\r\n"
              "props set=00000001 again=00000001 get=00005678 case=00000000 atom=00000001 byname=00000055 "
              "null=00000001 getnull=00000000 removenull=00000066 remove=00005678 gone=00000000 nowindow=00000000 "
              "error=00000578\r\n"
              "messages same=00000001 high=00000001 other=00000001\r\n"
              "defer kept=00000001 kept=00000001 r=000000c8 r=0000000a r=000000f0 r=0000001a end=00000001 "
              "r=000000c8 r=00000028 r=00000104 r=0000003c r=0000010e r=00000028 r=00000154 r=00000040 "
              "closed=00000000 error=00000057\r\n"
              "scroll range=00000000 pos=00000019 get=00000019 ranged=00000001 low=0000000a high=0000003c "
              "both=00000028 horz=00000000 vert=00000028 enable=00000001 hide=00000001 style=00200000 bad=00000000 "
              "error=00000578\r\n"
              "palette made=00000001 got=00000004 e=000000ff e=0000ff00 e=00ff0000 e=00ffffff set=00000001 "
              "animate=00000001 past=00000000 nearest=00000000 before=00000001 realized=00000004 table=00000004 "
              "t=ffff0000 t=ff808000 t=ff0000ff t=ffffffff bad=ffffffff\r\n"
              "caps w=00000280 w=000001e0 w=00000020 w=00000001 w=ffffffff w=00007e99 w=00000060 w=00000000 "
              "w=00000018 m=00000280 m=000001e0 m=00000020 m=00000001 m=ffffffff m=00007e99 m=00000060 m=00000000 "
              "m=00000018 none=00000000");
    ASSERT_TRUE(painted.load(output / "C3_0.RAW", width, height, "animation_painted.png"));
    ASSERT_TRUE(animated.load(output / "C3_1.RAW", width, height, "animation_messages.png"));
    ASSERT_TRUE(focused.load(output / "C3_2.RAW", width, height, "animation_focus.png"));

    // The panel at (10, 10), 120 x 80: white below and right (both far
    // corners included), shadow above and left, the button face inside;
    // the ACM_ messages change no pixel.
    constexpr int left = 10, top = 10, right = 130, bottom = 90;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const uint32_t expected = y == bottom - 1 || x == right - 1 ? 0xFFFFFF
                                      : y == top || x == left             ? 0x808080
                                                                          : 0xD4D0C8;
            ASSERT_EQ(painted.rgb(x, y), expected) << x << "," << y;
            ASSERT_EQ(animated.rgb(x, y), expected) << x << "," << y;
        }

    // The push button at (10, 200), 100 x 30, once focused: its changed
    // pixels are inverted ones, alternate along a rectangle inside it.
    int inverted = 0, others = 0, neighbours = 0, top_row = 230, bottom_row = 0;
    for (int y = 200; y < 230; ++y)
        for (int x = 10; x < 110; ++x) {
            const uint32_t before = animated.rgb(x, y), after = focused.rgb(x, y);
            if (after == before)
                continue;
            if (after != (~before & 0xFFFFFF)) {
                ++others;
                continue;
            }
            ++inverted;
            top_row = std::min(top_row, y), bottom_row = std::max(bottom_row, y);
            neighbours += x > 10 && focused.rgb(x - 1, y) != animated.rgb(x - 1, y);
        }
    EXPECT_EQ(others, 0);
    EXPECT_EQ(neighbours, 0);
    EXPECT_GT(inverted, 100);
    EXPECT_GT(top_row, 200);
    EXPECT_LT(bottom_row, 229);
}

} // namespace
} // namespace windows_test
