// w3.exe runs on a win32 machine: two top-level windows and a child
// tree three deep go through creation, showing, moving, activation,
// focus, enabling, painting and destruction; C:\W3.LOG holds every message
// its procedure got and the rectangles it read back.

#include "tests/windows/user/program_fixture.h"

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace windows_test {
namespace {

struct line_t {
    char kind;
    std::string name;
    std::vector<uint32_t> values;
};

struct window_tree_program_test : program_fixture_t {
    window_tree_program_test() : program_fixture_t(VELMOX_USER_PROGRAMS) {}

    void SetUp() override
    {
        const std::string failure = run_program("D:\\W3.EXE");
        ASSERT_EQ(failure, "");
        std::istringstream lines(fs_test::read_host_file(output / "W3.LOG"));
        for (std::string text; std::getline(lines, text);) {
            std::istringstream words(text);
            line_t line;
            words >> line.kind;
            if (line.kind == 'S' || line.kind == 'R')
                words >> line.name;
            for (uint32_t value; words >> std::hex >> value;)
                line.values.push_back(value);
            if (line.kind == 'W')
                windows[line.values[1]] = line.values[0];
            log.push_back(line);
        }
    }

    // The messages of the step, as (window number, message, wParam).
    std::vector<std::vector<uint32_t>> step(const std::string& name, size_t after_window = 0) const
    {
        std::vector<std::vector<uint32_t>> found;
        bool inside = false;
        size_t windows_seen = 0;
        for (const line_t& line : log) {
            if (line.kind == 'S')
                inside = line.name == name;
            else if (inside && line.kind == 'W')
                ++windows_seen;
            else if (inside && line.kind == 'M' && windows_seen >= after_window)
                found.push_back({number(line.values[0]), line.values[1], line.values[2]});
        }
        return found;
    }
    std::vector<uint32_t> rect(const std::string& name) const
    {
        for (const line_t& line : log)
            if (line.kind == 'R' && line.name == name)
                return line.values;
        return {};
    }
    uint32_t number(uint32_t hwnd) const
    {
        const auto found = windows.find(hwnd);
        return found == windows.end() ? 99 : found->second;
    }

    std::vector<line_t> log;
    std::map<uint32_t, uint32_t> windows;
};

using rows = std::vector<std::vector<uint32_t>>;

TEST_F(window_tree_program_test, a_visible_child_is_created_then_shown)
{
    std::vector<std::vector<uint32_t>> child = step("create", 2);
    child.resize(std::min<size_t>(child.size(), 10));
    EXPECT_EQ(child, (rows{{2, 0x81, 0}, {2, 0x83, 0}, {2, 0x01, 0}, {2, 0x05, 0}, {2, 0x03, 0}, {0, 0x210, 0x20001},
                           {2, 0x18, 1}, {2, 0x46, 0}, {0, 0x14, child.size() > 8 ? child[8][2] : 0}, {2, 0x47, 0}}));
}

TEST_F(window_tree_program_test, activation_moves_between_the_top_level_windows)
{
    std::vector<std::vector<uint32_t>> got = step("activate");
    for (std::vector<uint32_t>& row : got)
        row.resize(2);
    EXPECT_EQ(got, (rows{{0, 0x86}, {0, 0x06}, {0, 0x46}, {1, 0x46}, {1, 0x30F}, {1, 0x86}, {1, 0x06}, {0, 0x08}, {1, 0x07}}));
    EXPECT_EQ(step("disable"), (rows{{3, 0x1F, 0}, {3, 0x0A, 0}}));
}

TEST_F(window_tree_program_test, the_update_rectangle_is_the_paint_rectangle_in_client_coordinates)
{
    EXPECT_EQ(rect("U"), (std::vector<uint32_t>{5, 5, 50, 40}));
    EXPECT_EQ(rect("P"), rect("U"));
    EXPECT_EQ(rect("W"), (std::vector<uint32_t>{27, 28, 57, 48}));
    EXPECT_EQ(rect("C"), (std::vector<uint32_t>{0, 0, 30, 20}));
    EXPECT_EQ(rect("M"), (std::vector<uint32_t>{0x001C001B, 28, 30, 0}));
}

TEST_F(window_tree_program_test, destruction_goes_down_before_it_comes_back_up)
{
    std::vector<uint32_t> destroys, final_destroys;
    for (const std::vector<uint32_t>& row : step("destroy")) {
        if (row[1] == 0x02)
            destroys.push_back(row[0]);
        if (row[1] == 0x82)
            final_destroys.push_back(row[0]);
    }
    EXPECT_EQ(destroys, (std::vector<uint32_t>{0, 2, 3, 4, 1}));
    EXPECT_EQ(final_destroys, (std::vector<uint32_t>{4, 3, 2, 0, 1}));
}

} // namespace
} // namespace windows_test
