// w6sheet.exe runs on a win32 machine: a modeless property sheet of two
// pages from its resources, run by the program's own GetMessageA and
// IsDialogMessageA loop. The host pointer clicks the second tab; the frame
// then, kept as a PNG, shows the second page's edit control and not the
// first's; the pointer then clicks OK. C:\W6SHEET.TXT is compared whole.

#include "tests/machine/fake_host.h"
#include "tests/windows/user/program_fixture.h"

#include "video/video_system.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <vector>

namespace windows_test {
namespace {

constexpr uint32_t white = 0xFFFFFF;

struct rect_t {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    int32_t x() const { return (left + right) / 2; }
    int32_t y() const { return (top + bottom) / 2; }
};

struct property_sheet_program_test : program_fixture_t {
    property_sheet_program_test() : program_fixture_t(VELMOX_USER_PROGRAMS) { config.host = &pointer; }

    // Every 20 ms, once C:\READY.TXT says where things are: a click on the
    // second tab, a few ticks for the paint, the frame, a click on OK.
    void program_starting() override
    {
        const uint64_t period = machine_test::fake_host_t::tps / 50;
        const timers_t::id_t script =
            machine->timers.add_timer("Test script", [this](timers_t::id_t, uint64_t) { next_step(); });
        machine->timers.set_timer(script, pointer.now() + period, period);
    }
    void point_at(int32_t x, int32_t y)
    {
        pointer.fx = float(x) / 640;
        pointer.fy = float(y) / 480;
    }
    void next_step()
    {
        switch (step) {
        case 0: {
            if (!std::filesystem::exists(output.root / "READY.TXT"))
                return;
            std::istringstream numbers(fs_test::read_host_file(output.root / "READY.TXT"));
            for (rect_t* r : {&tab, &first_edit, &second_edit, &ok})
                numbers >> r->left >> r->top >> r->right >> r->bottom;
            // Both tabs are 45 wide from x = 2, in the strip from y = 2.
            point_at(tab.left + 2 + 45 + 22, tab.top + 10);
            break;
        }
        case 1: pointer.buttons = 1; break;
        case 2: pointer.buttons = 0; break;
        case 6: {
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
        case 7: point_at(ok.x(), ok.y()); break;
        case 8: pointer.buttons = 1; break;
        case 9: pointer.buttons = 0; break;
        default: break;
        }
        ++step;
    }
    uint32_t pixel(int32_t x, int32_t y) const { return frame.at(size_t(y) * frame_width + size_t(x)) & 0xFFFFFF; }

    machine_test::pointer_host_t pointer;
    int step = 0;
    rect_t tab, first_edit, second_edit, ok;
    std::vector<uint32_t> frame;
    unsigned frame_width = 0;
};

TEST_F(property_sheet_program_test, the_second_tab_shows_its_page_and_ok_closes_the_sheet)
{
    // The frame's PNG goes to the current folder.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(output.root);
    const std::string failure = run_program("D:\\W6SHEET.EXE");
    std::filesystem::current_path(before);
    ASSERT_EQ(failure, "");
    const std::string report = fs_test::read_host_file(output / "W6SHEET.TXT");
    ASSERT_NE(report, "nodesktop") << "the program found no desktop window (GetDesktopWindow gave 0)";
    // The callbacks make both pages, the first is activated; the click
    // moves to the second; OK takes the second's PSN_KILLACTIVE, then
    // PSN_APPLY to both, then the callbacks let go; the sheet is gone
    // after the next retrieval.
    EXPECT_EQ(report,
              "create page=00000000\r\ncreate page=00000001\r\nsetactive page=00000000\r\n"
              "sheet made=00000001 hidden=00000001\r\n"
              "killactive page=00000000\r\nsetactive page=00000001\r\n"
              "killactive page=00000001\r\napply page=00000000\r\napply page=00000001\r\n"
              "release page=00000000\r\nrelease page=00000001\r\n"
              "end window=00000000");
    ASSERT_GE(step, 10) << "the program never wrote READY.TXT or closed before the clicks";
    EXPECT_EQ(pixel(second_edit.x(), second_edit.y()), white);
    EXPECT_NE(pixel(first_edit.x(), first_edit.y()), white);

    std::vector<std::filesystem::path> found;
    for (const auto& entry : std::filesystem::directory_iterator(output.root))
        if (entry.path().extension() == ".png")
            found.push_back(entry.path());
    ASSERT_EQ(found.size(), 1u);
    const std::string command = "pngcheck -q '" + found[0].string() + "' > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
}

} // namespace
} // namespace windows_test
