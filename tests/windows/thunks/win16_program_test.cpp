// WIN16.EXE, started by create_process, registers a class, creates and
// shows a window, paints it and quits through its message loop after a
// timer tick; RESULT.TXT holds every message its window procedure got, in
// order, what it read back while painting, and the rectangle of a second
// window made at negative x and y.

#include "tests/windows/ne_kit/program_fixture.h"
#include "tests/windows/ne_kit/window_programs.h"

namespace windows_test {
namespace {

struct win16_program_test : ne_program_fixture_t {};

TEST_F(win16_program_test, win16_paints_and_quits_through_its_message_loop)
{
    put("WIN16.EXE", ne_kit::win16_program());
    launch("WIN16.EXE");
    ASSERT_TRUE(run_until([&] { return machine->windows->processes.size() == 1; })) << space_host.fatal;

    auto file = drives.open("C:\\GAME\\RESULT.TXT", 0);
    ASSERT_TRUE(file) << space_host.fatal;
    std::string text(1024, '\0');
    text.resize(file->read(reinterpret_cast<uint8_t*>(text.data()), uint32_t(text.size())));
    // WM_NCCREATE, WM_NCCALCSIZE and WM_CREATE open the log; the timer's
    // WM_TIMER brings WM_CLOSE, whose DEFWINDOWPROC destroys the window,
    // which sends WM_DESTROY and WM_NCDESTROY last, and WM_DESTROY's
    // POSTQUITMESSAGE(4) ends the loop.
    EXPECT_EQ(text.substr(0, 8), "81 83 1 ") << text;
    EXPECT_NE(text.find(" 113 10 "), std::string::npos) << text;
    // The second window, made at x FF9Ch and y FF38h, lies at -100, -200.
    const std::string end = " quit=4\r\n";
    ASSERT_GE(text.size(), end.size());
    EXPECT_EQ(text.substr(text.size() - end.size()), end) << text;
    const size_t probe = text.rfind(" 2 82 rect=-100,-200,-80,-190 top=");
    ASSERT_NE(probe, std::string::npos) << text;

    // The paint's record: the two red pixels of the fill, the green one set,
    // and the extent of "Hi" (height in the high word); %X writes
    // lower-case digits.
    const size_t paint = text.find(" f ");
    ASSERT_NE(paint, std::string::npos) << text;
    const size_t record = text.find('[', paint);
    ASSERT_NE(record, std::string::npos) << text;
    EXPECT_EQ(text.substr(record, 12), "[ff ff ff00 ") << text;
    // SETWINDOWPOS's FFFFh (HWND_TOPMOST, -1) set the second window's
    // WS_EX_TOPMOST, read back at GETWINDOWLONG's index FFECh (GWL_EXSTYLE).
    EXPECT_EQ(text.substr(probe + 34, 1), "8") << text;
}

} // namespace
} // namespace windows_test
