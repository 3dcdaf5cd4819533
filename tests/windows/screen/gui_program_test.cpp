// screen_gui.exe on the Windows screen, run to its end: its window shows
// in the frame with the cursor over it, whole and cropped to the window,
// and the host pointer and keys reach it until Escape ends it.

#include "tests/machine/fake_host.h"
#include "tests/windows/user/program_fixture.h"

#include "board/keyboard.h"
#include "video/video_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace windows_test {
namespace {

constexpr uint32_t red = 0xFF0000, green = 0x00FF00, blue = 0x0000FF, desktop_blue = 0x3A6EA5;

// A client area on the screen, from READY.TXT.
struct area_t {
    int32_t x = 0, y = 0, width = 0, height = 0;
};

struct logged_t {
    uint32_t window, message, wparam, lparam;
    friend bool operator==(const logged_t&, const logged_t&) = default;
};

class gui_program : public program_fixture_t {
protected:
    gui_program() : program_fixture_t(VELMOX_SCREEN_PROGRAMS) { config.host = &pointer; }

    // The script, every 20 ms: once the program is ready, a frame with the
    // pointer over the top window's client area, then a move over the
    // child and a click, then A, Enter and Escape.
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
            {
                std::istringstream numbers(fs_test::read_host_file(output.root / "READY.TXT"));
                numbers >> top.x >> top.y >> top.width >> top.height;
                numbers >> child.x >> child.y >> child.width >> child.height;
            }
            if (config.win32crop)
                pointer.fx = pointer.fy = 0.5f;
            else
                point_at(top.x + 160, top.y + 150, 0);
            break;
        case 1:
            // A retrace polls the pointer before the frame is taken.
            break;
        case 2: {
            machine->video->update(true);
            const video_frame_t& shown = machine->video->frame;
            frame_width = shown.width;
            frame_height = shown.height;
            for (unsigned y = 0; y < shown.height; ++y) {
                const uint32_t* const row =
                    reinterpret_cast<const uint32_t*>(shown.pixels.data()) + size_t(y + 8) * shown.pitch + 8;
                frame.insert(frame.end(), row, row + shown.width);
            }
            machine->dump_frame();
            break;
        }
        case 3:
            if (!config.win32crop)
                point_at(child.x + 16, child.y + 17, 0);
            break;
        case 4:
        case 5:
            pointer.buttons = step == 4 ? 1 : 0;
            break;
        case 6:
            for (const uint8_t scan : {0x1E, 0x1C, 0x01}) {
                machine->keyboard->key_down(scan);
                machine->keyboard->key_up(scan);
            }
            break;
        default:
            return;
        }
        ++step;
    }
    // Runs the program from a folder of its own, where the frame's PNG goes.
    void run()
    {
        const std::filesystem::path before = std::filesystem::current_path();
        std::filesystem::current_path(output.root);
        failure = run_program("D:\\SCREEN.EXE");
        std::filesystem::current_path(before);
        std::istringstream lines(fs_test::read_host_file(output.root / "SCREEN.LOG"));
        for (std::string text; std::getline(lines, text);) {
            if (text == "nodesktop")
                FAIL() << "the program found no desktop window (GetDesktopWindow gave 0)";
            std::istringstream words(text.substr(1));
            logged_t line{};
            words >> std::hex >> line.window >> line.message >> line.wparam >> line.lparam;
            log.push_back(line);
        }
        ASSERT_EQ(failure, "");
        ASSERT_EQ(step, 7) << "the program never wrote READY.TXT";
    }
    uint32_t pixel(int32_t x, int32_t y) const { return frame.at(size_t(y) * frame_width + size_t(x)) & 0xFFFFFF; }
    bool logged(const logged_t& line) const { return std::find(log.begin(), log.end(), line) != log.end(); }
    // The PNG the frame dump wrote, checked by pngcheck.
    void check_png() const
    {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(output.root))
            if (entry.path().extension() == ".png")
                found.push_back(entry.path());
        ASSERT_EQ(found.size(), 1u);
        const std::string command = "pngcheck -q '" + found[0].string() + "' > /dev/null";
        EXPECT_EQ(std::system(command.c_str()), 0);
    }

    machine_test::pointer_host_t pointer;
    int step = 0;
    area_t top, child;
    std::vector<uint32_t> frame;
    unsigned frame_width = 0, frame_height = 0;
    std::string failure;
    std::vector<logged_t> log;
};

TEST_F(gui_program, the_window_shows_with_the_cursor_and_takes_the_pointer_and_keys)
{
    run();
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_EQ(frame_width, 640u);
    ASSERT_EQ(frame_height, 480u);
    check_png();
    EXPECT_EQ(pixel(5, 5), desktop_blue);
    EXPECT_EQ(pixel(top.x + 5, top.y + 150), red);
    EXPECT_EQ(pixel(top.x + 70, top.y + 60), blue);
    EXPECT_EQ(pixel(child.x + 40, child.y + 30), green);
    // The arrow's outline and face, over the red.
    const uint32_t under_pointer = pixel(top.x + 160, top.y + 150);
    EXPECT_TRUE(under_pointer == 0 || under_pointer == 0xFFFFFF) << std::hex << under_pointer;
    const uint32_t in_child = 17u << 16 | 16u;
    EXPECT_TRUE(logged({1, 0x200, 0, in_child}));
    EXPECT_TRUE(logged({1, 0x201, 1, in_child}));
    EXPECT_TRUE(logged({0, 0x100, 0x41, 0x001E0001}));
    EXPECT_TRUE(logged({0, 0x102, 0x61, 0x001E0001}));
    EXPECT_TRUE(logged({0, 0x101, 0x41, 0xC01E0001}));
    EXPECT_TRUE(logged({0, 0x100, 0x1B, 0x00010001}));
}

TEST_F(gui_program, a_cropped_frame_is_the_client_area_and_its_centre_lands_there)
{
    config.win32crop = true;
    run();
    if (IsSkipped() || HasFatalFailure())
        return;
    EXPECT_EQ(int32_t(frame_width), top.width);
    EXPECT_EQ(int32_t(frame_height), top.height);
    EXPECT_EQ(pixel(5, 150), red);
    EXPECT_EQ(pixel(70, 60), blue);
    // Halves round up, as the pointer's mapping does.
    const uint32_t centre = uint32_t((top.height + 1) / 2) << 16 | uint32_t((top.width + 1) / 2);
    EXPECT_TRUE(logged({0, 0x201, 1, centre}));
}

} // namespace
} // namespace windows_test
