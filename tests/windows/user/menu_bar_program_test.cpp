// w5menu.exe on a win32 machine, driven by the host pointer: a click on
// "&File" opens its popup under the title, the frame (kept as PNG) shows
// the popup's frames and the hot band over "&Open...", and a click there
// sends the command that calls DialogBoxParamA. C:\W5MENU.TXT holds what
// the window heard, the dialog's WM_INITDIALOG ending it with 7 included.

#include "tests/machine/fake_host.h"
#include "tests/windows/user/program_fixture.h"

#include "video/video_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace windows_test {
namespace {

constexpr uint32_t face = 0xD4D0C8, white = 0xFFFFFF, band = 0x0A246A;
// The "&File" title on the bar and "&Open..." in its popup, on the screen.
constexpr int32_t title_x = 110, title_y = 111, open_x = 130, open_y = 130;

class menu_bar_program : public program_fixture_t {
protected:
    menu_bar_program() : program_fixture_t(VELMOX_USER_PROGRAMS) { config.host = &pointer; }

    // Every 20 ms once the window has painted: onto the title, press,
    // release, onto "&Open...", the frame, press, release.
    void program_starting() override
    {
        const uint64_t period = machine_test::fake_host_t::tps / 50;
        const timers_t::id_t script =
            machine->timers.add_timer("Test script", [this](timers_t::id_t, uint64_t) { next_step(); });
        machine->timers.set_timer(script, pointer.now() + period, period);
    }
    void point_at(int32_t x, int32_t y, uint32_t buttons)
    {
        pointer.fx = float(x) / 640;
        pointer.fy = float(y) / 480;
        pointer.buttons = buttons;
    }
    void next_step()
    {
        switch (step) {
        case 0:
            if (!std::filesystem::exists(output.root / "READY.TXT"))
                return;
            point_at(title_x, title_y, 0);
            break;
        case 1: pointer.buttons = 1; break;
        case 2: pointer.buttons = 0; break;
        case 3: point_at(open_x, open_y, 0); break;
        case 4: break;
        case 5: {
            machine->video->update(true);
            const video_frame_t& shown = machine->video->frame;
            frame_width = shown.width;
            for (unsigned y = 0; y < shown.height; ++y) {
                const uint32_t* const row =
                    reinterpret_cast<const uint32_t*>(shown.pixels.data()) + size_t(y + 8) * shown.pitch + 8;
                frame.insert(frame.end(), row, row + shown.width);
            }
            machine->dump_frame();
            break;
        }
        case 6: pointer.buttons = 1; break;
        case 7: pointer.buttons = 0; break;
        default: return;
        }
        ++step;
    }
    uint32_t pixel(int32_t x, int32_t y) const { return frame.at(size_t(y) * frame_width + size_t(x)) & 0xFFFFFF; }

    machine_test::pointer_host_t pointer;
    int step = 0;
    std::vector<uint32_t> frame;
    unsigned frame_width = 0;
};

TEST_F(menu_bar_program, the_class_menu_opens_from_the_bar_and_open_calls_the_dialog)
{
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(output.root);
    const std::string failure = run_program("D:\\W5MENU.EXE");
    std::filesystem::current_path(before);
    const std::string report = fs_test::read_host_file(output / "W5MENU.TXT");
    ASSERT_NE(report, "nodesktop") << "the program found no desktop window (GetDesktopWindow gave 0)";
    ASSERT_GE(step, 6) << "the program never painted, or the frame was not taken: " << failure;
    // The popup's three frames from (103, 121), face inside, the band on
    // "&Open...".
    EXPECT_EQ(pixel(103, 150), face);
    EXPECT_EQ(pixel(104, 150), white);
    EXPECT_EQ(pixel(105, 150), face);
    EXPECT_EQ(pixel(110, 121), face);
    EXPECT_EQ(pixel(110, 122), white);
    EXPECT_EQ(pixel(110, 132), band);
    EXPECT_EQ(pixel(110, 143), face);
    std::vector<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(output.root))
        if (entry.path().extension() == ".png")
            pictures.push_back(entry.path());
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(std::system(("pngcheck -q '" + pictures[0].string() + "' > /dev/null").c_str()), 0);
    const std::string menu_part = "initmenu bar=00000001\r\n"
                                  "popup file=00000001 index=00000000\r\n"
                                  "command id=00000065";
    ASSERT_EQ(failure, "");
    EXPECT_EQ(report, menu_part + "\r\ninit param=00001234\r\ndialog result=00000007");
}

} // namespace
} // namespace windows_test
