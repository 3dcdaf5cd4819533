// The button through its user32 row: the state dword and its messages, the
// clicks of the automatic kinds, radio groups and the notifications.

#include "tests/windows/controls/controls_fixture.h"

#include "windows/gdi/font.h"

namespace windows_test {
namespace {

constexpr uint32_t bm_getcheck = 0xF0, bm_setcheck = 0xF1, bm_getstate = 0xF2, bm_setstate = 0xF3;
constexpr uint32_t wm_keyup = 0x101, wm_command = 0x111, wm_getdlgcode = 0x87;
constexpr uint32_t bs_checkbox = 2, bs_autocheckbox = 3, bs_auto3state = 6, bs_autoradiobutton = 9,
                   bs_notify = 0x4000, ws_group = 0x20000, ws_tabstop = 0x10000;
constexpr uint32_t vk_space = 0x20;

struct button : controls_fixture_t {
    void SetUp() override
    {
        controls_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        parent = create(0, windows::ws_popup, 0, 0, 300, 200);
    }
    uint32_t make(uint32_t style, uint32_t id = 7)
    {
        const uint32_t made = control("__ButtonWndProc", 8, windows::ws_child | style, parent, 100, 20, false);
        if (uint32_t* entry = wnd(made)->long_entry(windows::gwl_id))
            *entry = id;
        return made;
    }
    // The next posted message of the calling thread, if any: {hwnd, msg,
    // wParam, lParam}.
    std::vector<uint32_t> posted()
    {
        if (!call("PeekMessageA", {at(0x400), 0, 0, 0, 1}))
            return {};
        return {word_at(0x400), word_at(0x404), word_at(0x408), word_at(0x40C)};
    }
    uint32_t parent = 0;
};

TEST_F(button, state_messages)
{
    const uint32_t push = make(0);
    EXPECT_EQ(send(push, bm_setcheck, 3, 0), 0u);
    EXPECT_EQ(send(push, bm_getcheck, 0, 0), 0u);
    send(push, bm_setcheck, 1, 0);
    EXPECT_EQ(send(push, bm_getcheck, 0, 0), 1u);
    send(push, bm_setcheck, 2, 0);
    EXPECT_EQ(send(push, bm_getcheck, 0, 0), 2u);
    send(push, bm_setcheck, 1, 0);
    send(push, bm_setstate, 1, 0);
    send(push, wm_setfocus, 0, 0);
    EXPECT_EQ(send(push, bm_getstate, 0, 0), 0x0Du);
    // The guest reads the same dword with GetWindowLong(hwnd, 0).
    EXPECT_EQ(call("GetWindowLongA", {push, 0}), 0x10u | 8 | 4);
    send(push, bm_setstate, 0, 0);
    EXPECT_EQ(send(push, bm_getstate, 0, 0), 0x09u);

    const uint32_t codes[][2] = {{0, 0x20}, {1, 0x10}, {2, 0x2000}, {4, 0x40}, {7, 0x100}, {9, 0x40}, {11, 0x2000}};
    for (const auto& c : codes)
        EXPECT_EQ(send(make(c[0]), wm_getdlgcode, 0, 0), c[1]) << c[0];
}

TEST_F(button, the_space_bar_clicks_and_bn_clicked_is_posted)
{
    const uint32_t box = make(bs_auto3state);
    for (uint32_t expected : {2u, 1u, 0u}) {
        // WM_KEYUP clicks without a WM_KEYDOWN first.
        EXPECT_EQ(send(box, wm_keyup, vk_space, 0), 0u);
        EXPECT_EQ(send(box, bm_getcheck, 0, 0), expected);
        EXPECT_TRUE(received(wm_command).empty());
        EXPECT_EQ(posted(), (std::vector<uint32_t>{parent, wm_command, 7, box}));
    }
    const uint32_t check = make(bs_autocheckbox);
    send(check, wm_keydown, vk_space, 0);
    EXPECT_EQ(send(check, bm_getstate, 0, 0), 4u);
    send(check, wm_keyup, vk_space, 0);
    EXPECT_EQ(send(check, bm_getstate, 0, 0), 1u);
    send(check, wm_keyup, 'A', 0);
    EXPECT_EQ(send(check, bm_getstate, 0, 0), 1u);
    // A plain check box only posts.
    const uint32_t plain = make(bs_checkbox);
    posted();
    posted();
    send(plain, wm_keyup, vk_space, 0);
    EXPECT_EQ(send(plain, bm_getcheck, 0, 0), 0u);
    EXPECT_EQ(posted().size(), 4u);
    // A disabled button takes no key.
    const uint32_t off = make(bs_autocheckbox | windows::ws_disabled);
    send(off, wm_keydown, vk_space, 0);
    send(off, wm_keyup, vk_space, 0);
    EXPECT_EQ(send(off, bm_getstate, 0, 0), 0u);
    EXPECT_TRUE(posted().empty());
}

TEST_F(button, focus_notifications_arrive_during_the_message)
{
    const uint32_t notifying = make(bs_notify, 9);
    send(notifying, wm_setfocus, 0, 0);
    send(notifying, wm_killfocus, 0, 0);
    EXPECT_EQ(received(wm_command),
              (std::vector<std::pair<uint32_t, uint32_t>>{{9 | 6 << 16, notifying}, {9 | 7 << 16, notifying}}));
    procedures.clear_log();
    send(make(0), wm_setfocus, 0, 0);
    EXPECT_TRUE(received(wm_command).empty());
}

TEST_F(button, radio_groups_run_between_ws_group_buttons)
{
    // Children stand topmost first, so make them from the last.
    struct {
        uint32_t style;
    } const layout[] = {{bs_autoradiobutton | ws_group}, {bs_autoradiobutton}, {bs_autoradiobutton},
                        {bs_autoradiobutton | ws_group}, {bs_autoradiobutton}, {0}, {bs_autoradiobutton}};
    uint32_t radios[7];
    for (int i = 6; i >= 0; --i)
        radios[i] = make(layout[i].style, 100 + i);
    struct {
        int clicked;
        uint32_t checks[7];
    } const cases[] = {
        // Back to and with the WS_GROUP button, forward up to the next one.
        {2, {0, 0, 1, 1, 1, 0, 1}},
        // A WS_GROUP button walks only forward; the push button ends it.
        {3, {1, 1, 1, 1, 0, 0, 1}},
        {4, {1, 1, 1, 0, 1, 0, 1}},
        // Behind the push button nothing is a radio before it.
        {6, {1, 1, 1, 1, 1, 0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clicked);
        for (int i = 0; i < 7; ++i)
            if (i != 5)
                send(radios[i], bm_setcheck, 1, 0);
        send(radios[c.clicked], bm_setcheck, 0, 0);
        send(radios[c.clicked], wm_keyup, vk_space, 0);
        for (int i = 0; i < 7; ++i)
            EXPECT_EQ(send(radios[i], bm_getcheck, 0, 0), i == 5 ? 0 : c.checks[i]) << i;
    }
    // A checked radio button is a tab stop, an unchecked one not.
    EXPECT_TRUE(wnd(radios[1])->style() & ws_tabstop);
    send(radios[1], bm_setcheck, 0, 0);
    EXPECT_FALSE(wnd(radios[1])->style() & ws_tabstop);
}

TEST_F(button, later_button_messages_stop_the_machine)
{
    const uint32_t push = make(0);
    const std::pair<uint32_t, const char*> stops[] = {
        {0xF5, "bm_CLICK"}, {0xF6, "bm_GETIMAGE"}, {0xF7, "bm_SETIMAGE"}, {0xF8, "bm_SETDONTCLICK"}};
    for (const auto& [msg, text] : stops)
        EXPECT_EQ(fatal_of("__ButtonWndProc", {push, msg, 0, 0}, "user32.dll"), std::string("FATAL ERROR: ") + text + "\n");
}

TEST_F(button, press_move_out_and_release_posts_nothing)
{
    const uint32_t push = make(0);
    // The press takes the focus through a nested WM_SETFOCUS, whose focus
    // bit the press's own write of the state read at its entry replaces.
    send(push, wm_lbuttondown, 1, 5 << 16 | 5);
    EXPECT_EQ(call("GetFocus", {}), push);
    EXPECT_EQ(send(push, bm_getstate, 0, 0), 4u);
    send(push, wm_mousemove, 1, 5 << 16 | 500);
    EXPECT_EQ(send(push, bm_getstate, 0, 0), 0u);
    send(push, wm_lbuttonup, 0, 5 << 16 | 500);
    EXPECT_EQ(call("GetCapture", {}), 0u);
    EXPECT_TRUE(posted().empty());
    send(push, wm_lbuttondown, 1, 5 << 16 | 5);
    send(push, wm_lbuttonup, 0, 5 << 16 | 5);
    EXPECT_EQ(posted(), (std::vector<uint32_t>{parent, wm_command, 7, push}));
}

// The caption of a disabled button is etched: white and grey over the face,
// with none of the enabled caption's black.
TEST_F(button, disabled_caption_is_etched)
{
    constexpr uint32_t wm_settext = 0x0C, wm_setfont = 0x30;
    const uint32_t shown = create(0, windows::ws_popup | windows::ws_visible, 100, 100, 200, 100);
    std::memcpy(host(at(0x500)), "Mm", 3);
    const windows::live_handle_t<windows::font_t> font = windows::make_font(*process().handles, u"tahoma", 13, 700);
    for (const bool disabled : {false, true}) {
        const uint32_t style = windows::ws_child | windows::ws_visible | (disabled ? windows::ws_disabled : 0);
        const uint32_t push = control("__ButtonWndProc", 8, style, shown, 100, 20, false);
        send(push, wm_settext, 0, at(0x500));
        send(push, wm_setfont, font.handle(), 0);
        // A pushed button repaints at once; its face is 1 ... 98 x 1 ... 18.
        send(push, bm_setstate, 1, 0);
        int black = 0, grey = 0, white = 0;
        for (int32_t y = 102; y < 118; ++y)
            for (int32_t x = 102; x < 198; ++x) {
                const uint32_t seen = pixel(x, y);
                black += seen == 0xFF000000u;
                grey += seen == 0xFF808080u;
                white += seen == 0xFFFFFFFFu;
            }
        EXPECT_EQ(black > 0, !disabled) << disabled;
        EXPECT_EQ(grey > 0, disabled) << disabled;
        EXPECT_EQ(white > 0, disabled) << disabled;
        call("DestroyWindow", {push});
    }
}

} // namespace
} // namespace windows_test
