// w6.exe runs on a win32 machine: its WH_CBT hook hears a window made,
// activated and focused, a second hook silences it; a one-shot hook moves
// an OK box to (20, 20) while a WH_MSGFILTER hook counts the dialog loop's
// messages, and a frame taken while the box waits shows its caption from
// (23, 23), inside the 3-pixel frame; then the image-list calls. C:\W6.TXT is compared whole.

#include "tests/windows/user/program_fixture.h"

#include "video/video_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace windows_test {
namespace {

// The active caption's gradient starts here, at its left end.
constexpr uint32_t active_caption = 0x0A246A;

struct hooks_program_test : program_fixture_t {
    hooks_program_test() : program_fixture_t(VELMOX_USER_PROGRAMS) {}

    // Every 20 ms: once the box is up (C:\BOX.TXT), a frame, then
    // C:\SHOT.TXT for the program to close the box.
    void program_starting() override
    {
        const uint64_t period = machine_test::fake_host_t::tps / 50;
        const timers_t::id_t script = machine->timers.add_timer("Test script", [this](timers_t::id_t, uint64_t) {
            if (taken || !std::filesystem::exists(output.root / "BOX.TXT"))
                return;
            machine->video->update(true);
            const video_frame_t& shown = machine->video->frame;
            width = shown.width;
            for (unsigned y = 0; y < shown.height; ++y) {
                const uint32_t* const row =
                    reinterpret_cast<const uint32_t*>(shown.pixels.data()) + size_t(y + 8) * shown.pitch + 8;
                frame.insert(frame.end(), row, row + shown.width);
            }
            std::ofstream(output.root / "SHOT.TXT") << "taken";
            taken = true;
        });
        machine->timers.set_timer(script, config.host->now() + period, period);
    }
    uint32_t pixel(int32_t x, int32_t y) const { return frame.at(size_t(y) * width + size_t(x)) & 0xFFFFFF; }

    bool taken = false;
    unsigned width = 0;
    std::vector<uint32_t> frame;
};

TEST_F(hooks_program_test, hooks_move_the_box_and_image_lists_answer)
{
    ASSERT_EQ(run_program("D:\\W6.EXE"), "");
    const std::string report = fs_test::read_host_file(output / "W6.TXT");
    ASSERT_NE(report, "nodesktop") << "the program found no desktop window (GetDesktopWindow gave 0)";
    // HCBT_CREATEWND (3), HCBT_ACTIVATE (5) and HCBT_SETFOCUS (9) heard;
    // nothing while the second hook is in front; type 15 refused with 87.
    // The box closed by Enter (IDOK) at (20, 20), the filter called; the
    // image list grows to index 5, drags 5 but not 6, and DragEnter(NULL)
    // gives 0.
    EXPECT_EQ(report,
              "hooks hooked=00000001 heard=359 silenced=00000000 silencer=00000001 unhooked=00000001 "
              "again=00000001 unhooked=00000001 twice=00000000 type15=00000000 error=00000057\r\n"
              "box result=00000001 left=00000014 top=00000014 filtered=00000001\r\n"
              "images list=00000001 icon=00000001 first=00000000 second=00000001 fifth=00000005 "
              "drag5=00000001 drag6=00000000 enter=00000000 destroyed=00000001 again=00000000");
    ASSERT_TRUE(taken) << "the program never wrote BOX.TXT";
    EXPECT_EQ(pixel(23, 23), active_caption);
    EXPECT_NE(pixel(22, 23), active_caption);
    EXPECT_NE(pixel(23, 22), active_caption);
}

} // namespace
} // namespace windows_test
