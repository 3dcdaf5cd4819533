// The window tree's geometry: frame sizes, standard scroll bars, visible
// regions of overlapping, off-screen and hidden windows, and the z-order
// rules of SetWindowPos.

#include "tests/windows/user/tree_fixture.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::ws_child;
using windows::ws_visible;
using windows::ws_popup;
using windows::ws_clipsiblings;
using wintypes::rect_t;

constexpr uint32_t swp_nosize = 1, swp_nomove = 2, swp_noactivate = 0x10;

struct window_tree : tree_fixture_t {
    // The visible region as its rectangles, band by band.
    std::vector<rect_t> pieces(uint32_t handle)
    {
        const windows::rgn_t& region = wnd(handle)->visible_region();
        std::vector<rect_t> found;
        const std::vector<int32_t>& w = region.bands;
        for (size_t at = 0; at + 2 < w.size();) {
            const int32_t top = w[at], bottom = w[at + 1], count = w[at + 2];
            for (int32_t i = 0; i < count; ++i)
                found.push_back({w[at + 3 + 2 * i], top, w[at + 4 + 2 * i], bottom});
            at += 3 + 2 * size_t(count);
        }
        return found;
    }
    // The children of a window, front first.
    std::vector<uint32_t> order(uint32_t parent)
    {
        std::vector<uint32_t> found;
        for (uint32_t at = wnd(parent)->first_child; at && found.size() < 64; at = wnd(at)->next_sibling)
            found.push_back(at);
        return found;
    }
};

TEST(window_frame, frame_widths_and_window_rectangles)
{
    struct row_t {
        uint32_t style;
        bool sixteen_bit, menu;
        rect_t expected;
    };
    constexpr uint32_t overlapped_window = 0x00CF0000, dialog = 0x00C80000, border = 0x00800000;
    const row_t rows[] = {
        {overlapped_window, false, true, {-3, -41, 103, 103}},
        {overlapped_window, false, false, {-3, -22, 103, 103}},
        {dialog, false, false, {-3, -22, 103, 103}},
        {dialog, true, false, {-1, -20, 101, 101}},
        {border, true, false, {-1, -1, 101, 101}},
        {0x00400000, true, false, {0, 0, 100, 100}},
        {0x00440000, false, false, {-4, -4, 104, 104}},
        {0, false, true, {0, -19, 100, 100}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.style);
        int32_t rect[4] = {0, 0, 100, 100};
        windows::adjust_rect_for_style(rect, row.style, 0, row.menu, row.sixteen_bit);
        EXPECT_EQ((rect_t{rect[0], rect[1], rect[2], rect[3]}), row.expected);
    }
}

TEST_F(window_tree, standard_scroll_bars_of_a_200_by_100_client)
{
    register_class("ScrollBar");
    const uint32_t window = create(0, ws_popup | windows::ws_hscroll | windows::ws_vscroll, 0, 0, 200, 100);
    const wnd_t& w = *wnd(window).object();
    ASSERT_TRUE(w.hscroll.object() && w.vscroll.object());
    EXPECT_EQ(std::vector<int32_t>(w.hscroll.object()->rect, w.hscroll.object()->rect + 4),
              (std::vector<int32_t>{0, 100, 184, 16}));
    EXPECT_EQ(std::vector<int32_t>(w.vscroll.object()->rect, w.vscroll.object()->rect + 4),
              (std::vector<int32_t>{200, 0, 16, 84}));
    EXPECT_EQ(w.hscroll.object()->nonclient, 1);
}

TEST_F(window_tree, visible_regions_of_siblings_the_screen_and_hidden_parents)
{
    const uint32_t parent = create(0, ws_popup | ws_visible, 600, 400, 100, 100);
    EXPECT_EQ(pieces(parent), (std::vector<rect_t>{{600, 400, 640, 480}}));
    const uint32_t clipped = create(0, ws_child | ws_visible | ws_clipsiblings, 0, 0, 30, 30, parent);
    const uint32_t front = create(0, ws_child | ws_visible, 10, 10, 30, 30, parent);
    // The front one moves above: SetWindowPos without SWP_NOACTIVATE acts
    // as HWND_TOP.
    call("SetWindowPos", {front, 0, 0, 0, 0, 0, swp_nomove | swp_nosize});
    EXPECT_EQ(order(parent), (std::vector<uint32_t>{front, clipped}));
    EXPECT_EQ(pieces(front), (std::vector<rect_t>{{610, 410, 640, 440}}));
    EXPECT_EQ(pieces(clipped), (std::vector<rect_t>{{600, 400, 630, 410}, {600, 410, 610, 430}}));
    // Without WS_CLIPSIBLINGS the lower one keeps the overlap.
    wnd(clipped)->set_style(ws_child | ws_visible);
    EXPECT_EQ(pieces(clipped), (std::vector<rect_t>{{600, 400, 630, 430}}));
    call("ShowWindow", {parent, 0});
    EXPECT_TRUE(pieces(front).empty());
    EXPECT_TRUE(pieces(clipped).empty());
}

TEST_F(window_tree, z_order_bands_owners_and_bottom)
{
    constexpr uint32_t hwnd_bottom = 1, hwnd_topmost = 0xFFFFFFFF;
    const uint32_t a = create(0, ws_popup | ws_visible, 0, 0, 10, 10);
    const uint32_t b = create(0, ws_popup | ws_visible, 0, 0, 10, 10);
    const uint32_t owned = create(0, ws_popup | ws_visible, 0, 0, 10, 10, a);
    EXPECT_EQ(order(desktop()), (std::vector<uint32_t>{owned, b, a}));
    call("SetWindowPos", {a, hwnd_topmost, 0, 0, 0, 0, swp_nomove | swp_nosize | swp_noactivate});
    EXPECT_EQ(order(desktop()), (std::vector<uint32_t>{owned, a, b}));
    EXPECT_TRUE(wnd(owned)->exstyle() & windows::ws_ex_topmost);
    // An owned window put behind its owner lands just in front of it.
    call("SetWindowPos", {owned, a, 0, 0, 0, 0, swp_nomove | swp_nosize | swp_noactivate});
    EXPECT_EQ(order(desktop()), (std::vector<uint32_t>{owned, a, b}));

    const uint32_t parent = create(0, ws_popup | ws_visible, 0, 0, 100, 100);
    const uint32_t c1 = create(0, ws_child | ws_visible, 0, 0, 10, 10, parent);
    const uint32_t c2 = create(0, ws_child | ws_visible, 0, 0, 10, 10, parent);
    EXPECT_EQ(order(parent), (std::vector<uint32_t>{c1, c2}));
    // HWND_BOTTOM acts as HWND_TOP without SWP_NOACTIVATE.
    call("SetWindowPos", {c2, hwnd_bottom, 0, 0, 0, 0, swp_nomove | swp_nosize});
    EXPECT_EQ(order(parent), (std::vector<uint32_t>{c2, c1}));
    call("SetWindowPos", {c2, hwnd_bottom, 0, 0, 0, 0, swp_nomove | swp_nosize | swp_noactivate});
    EXPECT_EQ(order(parent), (std::vector<uint32_t>{c1, c2}));
}

// The front window keeps its place when it joins or leaves the topmost band,
// but its band changes.
TEST_F(window_tree, the_front_window_changes_band_in_place)
{
    constexpr uint32_t hwnd_topmost = 0xFFFFFFFF, hwnd_notopmost = 0xFFFFFFFE;
    const uint32_t back = create(0, ws_popup | ws_visible, 0, 0, 10, 10);
    const uint32_t front = create(0, ws_popup | ws_visible, 0, 0, 10, 10);
    for (const auto& [insert, topmost] : {std::pair{hwnd_topmost, true}, {hwnd_notopmost, false}}) {
        call("SetWindowPos", {front, insert, 0, 0, 0, 0, swp_nomove | swp_nosize | swp_noactivate});
        EXPECT_EQ(order(desktop()), (std::vector<uint32_t>{front, back}));
        EXPECT_EQ(bool(wnd(front)->exstyle() & windows::ws_ex_topmost), topmost);
    }
}

// A handle reused by a later window can close an owner chain into a cycle:
// bringing it to the top and destroying it still end, each window taken
// once.
TEST_F(window_tree, owner_chains_come_in_front_of_their_owners_and_cycles_end)
{
    const uint32_t a = create(0, ws_popup | ws_visible, 0, 0, 10, 10);
    const uint32_t b = create(0, ws_popup | ws_visible, 0, 0, 10, 10, a);
    const uint32_t c = create(0, ws_popup | ws_visible, 0, 0, 10, 10, b);
    const uint32_t other = create(0, ws_popup | ws_visible, 0, 0, 10, 10);
    EXPECT_EQ(order(desktop()), (std::vector<uint32_t>{other, c, b, a}));
    call("SetWindowPos", {a, 0, 0, 0, 0, 0, swp_nomove | swp_nosize | swp_noactivate});
    EXPECT_EQ(order(desktop()), (std::vector<uint32_t>{c, b, a, other}));
    wnd(a)->parent_or_owner = c;
    call("SetWindowPos", {other, 0, 0, 0, 0, 0, swp_nomove | swp_nosize | swp_noactivate});
    call("SetWindowPos", {b, 0, 0, 0, 0, 0, swp_nomove | swp_nosize | swp_noactivate});
    EXPECT_EQ(order(desktop()), (std::vector<uint32_t>{a, c, b, other}));
    EXPECT_EQ(call("DestroyWindow", {a}), 1u);
    for (const uint32_t gone : {a, b, c})
        EXPECT_FALSE(wnd(gone));
    EXPECT_EQ(order(desktop()), (std::vector<uint32_t>{other}));
}

// A parent chain closed into a cycle never reaches the desktop: nothing of
// it is on the screen.
TEST_F(window_tree, a_parent_cycle_has_no_visible_region)
{
    const uint32_t top = create(0, ws_popup | ws_visible, 0, 0, 100, 100);
    const uint32_t a = create(0, ws_child | ws_visible, 0, 0, 50, 50, top);
    const uint32_t b = create(0, ws_child | ws_visible, 0, 0, 50, 50, a);
    EXPECT_EQ(pieces(b), (std::vector<rect_t>{{0, 0, 50, 50}}));
    wnd(a)->parent_or_owner = b;
    wnd(a)->invalidate_visible_regions(true);
    EXPECT_TRUE(pieces(b).empty());
    EXPECT_TRUE(pieces(a).empty());
    wnd(a)->parent_or_owner = top;
}

TEST_F(window_tree, an_insert_after_naming_itself_or_a_stranger_leaves_the_lists_intact)
{
    const uint32_t parent = create(0, ws_popup | ws_visible, 0, 0, 100, 100);
    const uint32_t c1 = create(0, ws_child, 0, 0, 10, 10, parent);
    const uint32_t c2 = create(0, ws_child, 0, 0, 10, 10, parent);
    const uint32_t c3 = create(0, ws_child, 0, 0, 10, 10, parent);
    const uint32_t other = create(0, ws_popup, 0, 0, 10, 10);
    const uint32_t stranger = create(0, ws_child, 0, 0, 10, 10, other);
    for (uint32_t value : {c2, stranger, other, 0x4BF8u, uint32_t(1)}) {
        SCOPED_TRACE(value);
        if (value == 1)
            // HWND_BOTTOM for the window that is last already.
            process().set_z_order(wnd(c3), value);
        else
            process().set_z_order(wnd(c2), value);
        EXPECT_EQ(order(parent), (std::vector<uint32_t>{c1, c2, c3}));
        EXPECT_EQ(order(other), (std::vector<uint32_t>{stranger}));
    }
}

TEST_F(window_tree, map_and_client_origins_follow_the_parents)
{
    const uint32_t top = create(0, ws_popup | ws_visible, 100, 50, 200, 200);
    const uint32_t child = create(0, ws_child | ws_visible, 10, 20, 50, 50, top);
    const wintypes::point_t origin = wnd(child)->client_origin();
    EXPECT_EQ(origin.x, 110);
    EXPECT_EQ(origin.y, 70);
    EXPECT_EQ(wnd(child)->top_level_window().handle(), top);
    EXPECT_EQ(wnd(top)->child_from_point(15, 25, 0).handle(), child);
    EXPECT_EQ(wnd(top)->child_from_point(5, 5, 0).handle(), top);
}

} // namespace
} // namespace windows_test
