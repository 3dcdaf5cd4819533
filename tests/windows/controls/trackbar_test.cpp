// The trackbar: its layout and drag mapping as a model, then through its
// user32 row: the TBM_ answers, keys, paging on the timer, the drag and
// the thumb on the screen.

#include "tests/windows/controls/controls_fixture.h"

#include "windows/controls/trackbar_data.h"

namespace windows_test {
namespace {

using windows::track_data_t;

constexpr uint32_t tbm_getpos = 0x400, tbm_getrangemin = 0x401, tbm_getrangemax = 0x402, tbm_setpos = 0x405,
                   tbm_setrange = 0x406, tbm_setrangemin = 0x407, tbm_setrangemax = 0x408, tbm_setticfreq = 0x414,
                   tbm_setpagesize = 0x415, tbm_getpagesize = 0x416;
constexpr uint32_t wm_notify = 0x4E;

track_data_t laid_out(int32_t low, int32_t high, int32_t position, int32_t width, uint32_t style = 0)
{
    track_data_t bar;
    bar.range_min = low;
    bar.range_max = high;
    bar.position = position;
    bar.layout(style, width, 30);
    return bar;
}

TEST(trackbar_model, layout_of_a_224_pixel_bar)
{
    track_data_t bar = laid_out(0, 100, 50, 224);
    EXPECT_EQ(bar.thumb_rect, (wintypes::rect_t{107, 1, 118, 22}));
    EXPECT_EQ(bar.track_rect, (wintypes::rect_t{12, 1, 212, 22}));
    EXPECT_EQ(bar.channel_rect, (wintypes::rect_t{7, 8, 217, 12}));
    EXPECT_EQ(bar.hit_rect, (wintypes::rect_t{1, 1, 223, 26}));
    EXPECT_EQ(bar.flags & 1, 0u);
    bar.tic_freq = 10;
    EXPECT_EQ(bar.inner_ticks(0), (std::vector<int32_t>{32, 52, 72, 92, 112, 132, 152, 172, 192}));
    // Ticks on both sides move the track down; vertical exchanges the axes.
    EXPECT_EQ(laid_out(0, 100, 50, 224, windows::tbs_both).channel_rect, (wintypes::rect_t{7, 13, 217, 17}));
    track_data_t standing;
    standing.range_max = 100;
    standing.layout(windows::tbs_vert | windows::tbs_top, 30, 224);
    EXPECT_EQ(standing.thumb_rect, (wintypes::rect_t{9, 7, 30, 18}));
    EXPECT_EQ(standing.track_rect, (wintypes::rect_t{5, 12, 26, 212}));
    // An empty range is drawn disabled.
    EXPECT_EQ(laid_out(0, 0, 0, 224).flags & 1, 1u);
}

TEST(trackbar_model, sums_that_leave_32_bits)
{
    // The offset's product and the drag's product need 64 bits.
    const track_data_t wide = laid_out(0, 0x7FFFFFFF, 0x7FFFFFFF, 224);
    EXPECT_EQ(wide.thumb_rect.left, 207);
    EXPECT_EQ(wide.drag_position(0, 212), 0x7FFFFFFF);
    EXPECT_EQ(wide.drag_position(0, 112), 0x40000000);
    const track_data_t spread = laid_out(int32_t(0x80000000), 0x7FFFFFFF, 0, 224);
    EXPECT_EQ(spread.page(), 858993459);
    EXPECT_EQ(spread.clamped(int64_t(0x7FFFFFFF) + spread.page()), 0x7FFFFFFF);
    // A track of no length keeps the position.
    track_data_t narrow = laid_out(0, 100, 40, 20);
    EXPECT_EQ(narrow.drag_position(0, 15), 40);
}

TEST(trackbar_model, ticks_stay_bounded)
{
    track_data_t bar = laid_out(0, 100, 0, 224);
    bar.tic_freq = -1;
    EXPECT_TRUE(bar.inner_ticks(0).empty());
    bar.tic_freq = 0;
    EXPECT_TRUE(bar.inner_ticks(0).empty());
    // Closer than a pixel: each pixel of the track once, the end's excepted.
    bar.range_max = 0x7FFFFFFF;
    bar.tic_freq = 1;
    const std::vector<int32_t> dense = bar.inner_ticks(0);
    ASSERT_EQ(dense.size(), 200u);
    EXPECT_EQ(dense.front(), 12);
    EXPECT_EQ(dense.back(), 211);
}

struct trackbar : controls_fixture_t {
    void SetUp() override
    {
        controls_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        parent = create(0, windows::ws_popup, 0, 0, 300, 200);
    }
    uint32_t make(uint32_t style, int32_t cx = 224, int32_t cy = 30)
    {
        const uint32_t bar = control("__TrackbarWndProc", 0, windows::ws_child | style, parent, cx, cy);
        send(bar, wm_windowposchanged, 0, 0);
        return bar;
    }
    track_data_t& state(uint32_t bar) { return *dynamic_cast<track_data_t*>(wnd(bar)->extra.get()); }
    // The NMTRBTHUMBPOSCHANGING of the last WM_NOTIFY, read where it stood
    // on the stack during the send.
    std::array<uint32_t, 5> last_notify()
    {
        std::array<uint32_t, 5> block{};
        const auto sent = received(wm_notify);
        if (!sent.empty())
            std::memcpy(block.data(), process().guest_span(sent.back().second, 20).host, 20);
        return block;
    }
    uint32_t parent = 0;
};

TEST_F(trackbar, messages_and_their_answers)
{
    const uint32_t bar = make(0);
    EXPECT_EQ(state(bar).flags & 1, 1u);
    struct {
        uint32_t msg, wparam, lparam, answer, low, high, position;
    } const rows[] = {
        {tbm_setrange, 0, 100 << 16, 0, 0, 100, 0},
        {tbm_setpos, 0, 500, 0, 0, 100, 100},
        {tbm_setpos, 1, uint32_t(-3), 0, 0, 100, 0},
        {tbm_setrange, 0, 20 << 16 | 50, 0, 50, 50, 50},
        {tbm_setrangemin, 0, 10, 0, 10, 50, 50},
        {tbm_setrangemax, 0, 30, 0, 10, 30, 30},
        {tbm_setpagesize, 0, 7, 0, 10, 30, 30},
        {tbm_getpagesize, 0, 0, 7, 10, 30, 30},
        {tbm_setpagesize, 0, 0, 7, 10, 30, 30},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.msg << " " << row.lparam);
        EXPECT_EQ(send(bar, row.msg, row.wparam, row.lparam), row.answer);
        EXPECT_EQ(send(bar, tbm_getrangemin, 0, 0), row.low);
        EXPECT_EQ(send(bar, tbm_getrangemax, 0, 0), row.high);
        EXPECT_EQ(send(bar, tbm_getpos, 0, 0), row.position);
    }
    EXPECT_EQ(state(bar).flags & 1, 0u);
    EXPECT_TRUE(received(wm_hscroll).empty());
    EXPECT_EQ(fatal_of("__TrackbarWndProc", {bar, 0x403, 1, 0x2A}, "user32.dll"), "FATAL ERROR: tbm_GETTIC 1h,2Ah\n");
}

TEST_F(trackbar, keys_notify_even_at_the_ends)
{
    const uint32_t bar = make(0);
    wnd(bar)->long_entry(windows::gwl_id)[0] = 77;
    send(bar, tbm_setrange, 0, 100 << 16);
    struct {
        uint32_t key, code, position;
    } const rows[] = {
        {0x22, 3, 20}, {0x27, 1, 21}, {0x21, 2, 1}, {0x25, 0, 0}, {0x24, 6, 0}, {0x23, 7, 100}, {0x28, 1, 100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.key);
        procedures.clear_log();
        send(bar, wm_keydown, row.key, 0);
        EXPECT_EQ(received(wm_hscroll), (std::vector<std::pair<uint32_t, uint32_t>>{{row.code, bar}}));
        EXPECT_EQ(last_notify(), (std::array<uint32_t, 5>{bar, 77, 0xFFFFFA22, row.position, row.code}));
    }
    const uint32_t standing = make(windows::tbs_vert);
    send(standing, tbm_setrange, 0, 4 << 16);
    procedures.clear_log();
    // A range of 4 pages by 0, still notifying.
    send(standing, wm_keydown, 0x22, 0);
    EXPECT_EQ(received(wm_vscroll), (std::vector<std::pair<uint32_t, uint32_t>>{{3, standing}}));
    EXPECT_TRUE(received(wm_hscroll).empty());
    EXPECT_EQ(send(standing, tbm_getpos, 0, 0), 0u);
}

TEST_F(trackbar, a_press_on_the_track_pages_on_the_timer)
{
    const uint32_t bar = make(0);
    send(bar, tbm_setrange, 0, 100 << 16);
    const auto timers = [&] {
        std::vector<std::pair<uint32_t, uint32_t>> found;
        for (const windows::thread_timer_t& t : caller->timers)
            found.push_back({t.hwnd, t.elapse});
        return found;
    };
    // After the thumb (7..18): toward the maximum, at once.
    send(bar, wm_lbuttondown, 1, 10 << 16 | 150);
    EXPECT_EQ(send(bar, tbm_getpos, 0, 0), 20u);
    EXPECT_EQ(timers(), (std::vector<std::pair<uint32_t, uint32_t>>{{bar, 1000}}));
    EXPECT_EQ(call("GetCapture", {}), bar);
    send(bar, wm_timer, 1, 0);
    EXPECT_EQ(send(bar, tbm_getpos, 0, 0), 40u);
    EXPECT_EQ(received(wm_hscroll), (std::vector<std::pair<uint32_t, uint32_t>>{{3, bar}, {3, bar}}));
    procedures.clear_log();
    send(bar, wm_lbuttonup, 0, 10 << 16 | 150);
    EXPECT_TRUE(timers().empty());
    EXPECT_EQ(call("GetCapture", {}), 0u);
    EXPECT_TRUE(received(wm_hscroll).empty());
    // Before the thumb, now at 47..58: toward the minimum.
    send(bar, wm_lbuttondown, 1, 10 << 16 | 20);
    EXPECT_EQ(send(bar, tbm_getpos, 0, 0), 20u);
    send(bar, wm_cancelmode, 0, 0);
    EXPECT_TRUE(timers().empty());
    // Standing, above the thumb: toward the minimum, told by WM_VSCROLL.
    const uint32_t standing = make(windows::tbs_vert, 30, 224);
    send(standing, tbm_setrange, 0, 100 << 16);
    send(standing, tbm_setpos, 0, 50);
    procedures.clear_log();
    send(standing, wm_lbuttondown, 1, 60 << 16 | 10);
    EXPECT_EQ(send(standing, tbm_getpos, 0, 0), 30u);
    EXPECT_EQ(received(wm_vscroll), (std::vector<std::pair<uint32_t, uint32_t>>{{2, standing}}));
    send(standing, wm_lbuttonup, 0, 0);
}

TEST_F(trackbar, a_drag_tracks_and_ends_with_the_position)
{
    const uint32_t bar = make(0);
    send(bar, tbm_setrange, 0, 100 << 16);
    // The thumb is 7..18; the press 5 in from its corner keeps it on the
    // pointer.
    send(bar, wm_lbuttondown, 1, 6 << 16 | 12);
    EXPECT_EQ(state(bar).pressed_flags, 8u);
    send(bar, wm_mousemove, 1, 6 << 16 | 12);
    EXPECT_TRUE(received(wm_hscroll).empty());
    send(bar, wm_mousemove, 1, 40 << 16 | 112);
    send(bar, wm_mousemove, 1, 6 << 16 | 400);
    send(bar, wm_lbuttonup, 0, 6 << 16 | 400);
    EXPECT_EQ(received(wm_hscroll), (std::vector<std::pair<uint32_t, uint32_t>>{
                                        {5 | 50 << 16, bar}, {5 | 100 << 16, bar}, {4 | 100 << 16, bar}}));
    EXPECT_EQ(state(bar).pressed_flags, 0u);
    EXPECT_EQ(state(bar).thumb_rect.left, 207);
}

// The thumb of a visible bar with ticks below: its frames, its face and
// the tip pointing down, then the dithered face while it is held.
TEST_F(trackbar, the_thumb_on_the_screen)
{
    const uint32_t shown = create(0, windows::ws_popup | windows::ws_visible, 100, 100, 300, 100);
    const uint32_t bar = control("__TrackbarWndProc", 0, windows::ws_child | windows::ws_visible, shown, 224, 30);
    send(bar, tbm_setrange, 0, 100 << 16);
    send(bar, tbm_setpos, 1, 50);
    const int32_t x = 100 + 107, y = 100 + 1;
    EXPECT_EQ(pixel(x, y), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(x + 10, y + 5), 0xFF404040u);
    EXPECT_EQ(pixel(x + 9, y + 5), 0xFF808080u);
    EXPECT_EQ(pixel(x + 5, y + 8), 0xFFD4D0C8u);
    // The tip's last rows: its point at the middle column, 6 rows below
    // the tip image's top (the thumb's bottom less 7).
    EXPECT_EQ(pixel(x + 5, y + 21 - 7 + 6), 0xFF404040u);
    EXPECT_EQ(pixel(x + 4, y + 21 - 7 + 5), 0xFFFFFFFFu);
    // End ticks below the track's ends, in black.
    EXPECT_EQ(pixel(100 + 12, y + 25 - 2), 0xFF000000u);
    EXPECT_EQ(pixel(100 + 212, y + 25 - 2), 0xFF000000u);
    EXPECT_NE(pixel(100 + 32, y + 25 - 2), 0xFF000000u);
    send(bar, tbm_setticfreq, 10, 0);
    EXPECT_EQ(pixel(100 + 32, y + 25 - 2), 0xFF000000u);
    send(bar, wm_lbuttondown, 1, 6 << 16 | 112);
    EXPECT_NE(pixel(x + 3, y + 3), pixel(x + 4, y + 3));
}

} // namespace
} // namespace windows_test
