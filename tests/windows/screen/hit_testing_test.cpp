// Which window lies under a screen point: hidden windows are passed over
// with their children, a disabled child gives its parent, and the search
// ends at the desktop even when the desktop itself is hidden or a window's
// parent is gone.

#include "tests/windows/screen/screen_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::ws_child;
using windows::ws_disabled;
using windows::ws_popup;
using windows::ws_visible;

class hit_testing : public screen_fixture_t {
protected:
    uint32_t at_point(int32_t x, int32_t y, const live_handle_t<wnd_t>& start = {})
    {
        return environment().window_from_point(x, y, start).handle();
    }
};

TEST_F(hit_testing, hidden_windows_and_disabled_children)
{
    const uint32_t below = create(0, ws_popup | ws_visible, 0, 0, 200, 200);
    const uint32_t hidden = create(0, ws_popup, 0, 0, 100, 100);
    create(0, ws_child | ws_visible, 0, 0, 50, 50, hidden);
    const uint32_t disabled = create(0, ws_child | ws_visible | ws_disabled, 150, 150, 20, 20, below);
    EXPECT_EQ(at_point(10, 10), below);
    EXPECT_EQ(at_point(155, 155), below);
    EXPECT_NE(disabled, 0u);
    EXPECT_EQ(at_point(300, 300), desktop());
    call("EnableWindow", {below, 0});
    EXPECT_EQ(at_point(10, 10), below);
}

TEST_F(hit_testing, a_hidden_desktop_still_ends_the_search)
{
    const uint32_t window = create(0, ws_popup | ws_visible, 0, 0, 100, 100);
    call("ShowWindow", {desktop(), 0});
    ASSERT_EQ(wnd(desktop())->style() & ws_visible, 0u);
    EXPECT_EQ(at_point(300, 300), desktop());
    EXPECT_EQ(at_point(10, 10), window);
}

TEST_F(hit_testing, a_child_whose_parent_is_gone_counts_from_the_screen)
{
    const uint32_t parent = create(0, ws_popup | ws_visible, 100, 100, 200, 200);
    const live_handle_t<wnd_t> child = wnd(create(0, ws_child | ws_visible, 10, 20, 50, 50, parent));
    EXPECT_EQ(child->client_origin(), (wintypes::point_t{110, 120}));
    // A handle that names no window.
    child->parent_or_owner = 0x1FFC;
    EXPECT_EQ(child->client_origin(), (wintypes::point_t{10, 20}));
    EXPECT_EQ(at_point(10, 10, child), desktop());
}

} // namespace
} // namespace windows_test
