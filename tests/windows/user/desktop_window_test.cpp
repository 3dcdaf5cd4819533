// The desktop thread's screen and desktop window, made again over the
// fixture's, of its "#32769" class: the bitmap at the display mode's size,
// the window covering it, stored as the table's desktop.

#include "tests/windows/user/tree_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

struct desktop_window : tree_fixture_t {};

TEST_F(desktop_window, covers_the_screen_of_the_display_mode)
{
    const uint32_t before = desktop();
    for (const auto& [width, height] : {std::pair{800u, 600u}, {640u, 480u}}) {
        SCOPED_TRACE(width);
        environment().display_mode.width = width;
        environment().display_mode.height = height;
        process().create_desktop_window();
        const bitmap_t& screen = *process().handles->desktop_bitmap.object();
        EXPECT_EQ(screen.header.biWidth, int32_t(width));
        EXPECT_EQ(std::abs(screen.header.biHeight), int32_t(height));
        EXPECT_EQ(screen.header.biBitCount, 32);
        ASSERT_NE(desktop(), before);
        const live_handle_t<wnd_t> made = wnd(desktop());
        EXPECT_EQ(made->style(), 0x96000000u);
        EXPECT_EQ(made->text(), u"Desktop");
        EXPECT_EQ(std::vector<int32_t>(made->rect, made->rect + 4),
                  (std::vector<int32_t>{0, 0, int32_t(width), int32_t(height)}));
        EXPECT_EQ(made->thread.object(), caller.object());
        EXPECT_EQ(made->ref_count, windows::handle_base_t::closing_mark);
    }
}

} // namespace
} // namespace windows_test
