// c2_dialog.exe runs on a win32 machine: the drop-down list, trackbar, tab
// control and list view of a DIALOGEX template clicked through mouse_event
// and driven by posted keys, then the open and save dialogs answered by
// the program's second thread. C:\C2.TXT and C:\C2OFN.TXT are compared
// whole; C:\C2.RAW, the dialog's pixels, is written as a PNG for review
// and checked at a few places.

#include "tests/windows/controls/program_capture.h"
#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

struct common_controls_program_test : program_fixture_t {
    common_controls_program_test() : program_fixture_t(VELMOX_CONTROLS_PROGRAMS) {}
    program_capture_t capture;
};

TEST_F(common_controls_program_test, the_controls_and_the_file_dialogs_answer_a_user)
{
    ASSERT_EQ(run_program("D:\\C2_DIALOG.EXE"), "");
    const std::string report = fs_test::read_host_file(output / "C2.TXT");
    ASSERT_NE(report, "nodesktop") << "the program found no desktop window (GetDesktopWindow gave 0)";
    // The focus starts on the drop-down list. Opening it hands the focus
    // to the list; Down picks the first item and Enter takes it and gives
    // the focus back. A page of the trackbar is a fifth of its 0..10; the
    // tab control asks before it changes; each list-view row selected is
    // also the focused one.
    EXPECT_EQ(report,
              "command code=00000003 id=0000000a\r\n"
              "combo\r\n"
              "command code=00000007 id=0000000a\r\n"
              "command code=00000004 id=0000000a\r\n"
              "keys\r\n"
              "command code=00000001 id=0000000a\r\n"
              "command code=00000009 id=0000000a\r\n"
              "command code=00000003 id=0000000a\r\n"
              "command code=00000008 id=0000000a\r\n"
              "trackbar cursel=00000000\r\n"
              "command code=00000004 id=0000000a\r\n"
              "scroll code=00000003\r\n"
              "tabs pos=00000002\r\n"
              "tab code=fffffdd8\r\n"
              "tab code=fffffdd9\r\n"
              "list tab=00000001\r\n"
              "itemchanged item=00000002 state=00000003\r\n"
              "down selected=00000002\r\n"
              "itemchanged item=00000003 state=00000003\r\n"
              "end selected=00000003\r\n"
              "capture width=000001aa height=00000159\r\n"
              "result value=00000005");
    // The second row clicked in the open dialog; in the save dialog the
    // typed name takes the filter's extension, and the question is
    // answered No, then Yes. The name chosen last is remembered for .SAV.
    EXPECT_EQ(fs_test::read_host_file(output / "C2OFN.TXT"),
              "open result=00000001 C:\\SAVE\\GAME2.SAV offset=00000008 extension=0000000e\r\n"
              "save result=00000001 C:\\SAVE\\game1.SAV offset=00000008 extension=0000000e\r\n"
              "answers game1.SAV already exists. Do you want to replace it?"
              " game1.SAV already exists. Do you want to replace it?\r\n"
              "remembered open=00000000 query=00000000 game1.SAV");

    ASSERT_TRUE(capture.load(output / "C2.RAW", 426, 345, "common_controls.png"));
    const struct {
        int x, y;
        uint32_t color;
        const char* what;
    } places[] = {
        {150, 45, 0xFFFFFF, "the drop-down list's field"},
        {165, 41, 0xD4D0C8, "its button"},
        {165, 49, 0x000000, "the button's arrow"},
        {220, 47, 0x404040, "the trackbar's channel where the thumb was"},
        {244, 47, 0xD4D0C8, "the thumb two steps of ten on"},
        {40, 116, 0xFFFFFF, "the panel's edge under the first tab"},
        {90, 116, 0xD4D0C8, "the selected tab merged into the panel"},
        {26, 222, 0xFFFFFF, "the third row, no longer selected"},
        {26, 238, 0x0A246A, "the fourth row's selection"},
    };
    for (const auto& place : places)
        EXPECT_EQ(capture.rgb(place.x, place.y), place.color)
            << place.what << std::hex << " " << capture.rgb(place.x, place.y);
}

} // namespace
} // namespace windows_test
