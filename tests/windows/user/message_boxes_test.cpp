// Message boxes built in code and run modally on the caller, answered by
// keys that a second thread posts: the layout of the one-row box, the
// default button, wrapping, an owner given by a child, WinHelp, and no box
// without a desktop.

#include "tests/windows/user/dialog_fixture.h"

#include "lib/bitmap.h"
#include "lib/png_streamer.h"

#include <filesystem>

namespace windows_test {
namespace {

// Runs message boxes as a program would and checks their geometry, focus and results. A box is
// modal and holds the caller thread until it is answered, so open starts the call there and
// returns to the test once the dialog is registered, with the call still pending. The test can
// then look at the windows. answer has another thread post keys to the focused control, waits for
// things to settle and returns what the call gave back. An open box keeps the caller busy, so it
// has to be answered before the next one is started.
constexpr uint32_t ws_popup = windows::ws_popup, ws_child = windows::ws_child, ws_visible = windows::ws_visible,
                   ws_disabled = windows::ws_disabled;
constexpr uint32_t vk_tab = 9, vk_return = 0x0D, vk_escape = 0x1B;

struct message_boxes : dialog_fixture_t {
    // Starts the box on the caller and waits for its loop; the box.
    uint32_t open(std::function<uint32_t()> body)
    {
        start(caller, std::move(body));
        for (int slice = 0; slice < 200 && caller->modal_dialogs.empty(); ++slice)
            settle(10);
        // 0 means that no box appeared within 200 short waits, so tests check the handle before
        // using it.
        return caller->modal_dialogs.empty() ? 0 : caller->modal_dialogs.back().handle();
    }
    uint32_t open_box(uint32_t owner, const std::string& text, uint32_t type)
    {
        const uint32_t text_address = put(at(0x800), text);
        const uint32_t caption = put(at(0x780), "Caption");
        // Captured by value, because the call is still running on the caller thread when this
        // function's locals are gone.
        return open([=, this] { return process().MessageBoxAW<false>(owner, text_address, caption, type); });
    }
    // Keys posted to the box's focus window by another thread; the box's
    // result.
    uint32_t answer(std::initializer_list<uint32_t> keys)
    {
        const live_handle_t<thread_t> other = make_thread();
        start(other, [this, keys] {
            for (const uint32_t key : keys) {
                // Looked up again for each key, as an earlier Tab may have moved the focus by now.
                const uint32_t focus = caller->focus_window.handle();
                process().PostMessageAW<false>(focus, wm_keydown, key, 0);
            }
            return 0u;
        });
        EXPECT_TRUE(settle());
        return result(caller);
    }
    // The children of the box, in order.
    std::vector<live_handle_t<wnd_t>> children(uint32_t box)
    {
        // The chain runs icon, text, then the buttons from left to right, and the tests index it
        // in that order.
        std::vector<live_handle_t<wnd_t>> found;
        for (live_handle_t<wnd_t> at = wnd(wnd(box)->first_child); at; at = wnd(at->next_sibling))
            found.push_back(at);
        return found;
    }
    int32_t text_width(const std::u16string& text)
    {
        return int32_t(process().handles->ui_font->text_width(text.data(), uint32_t(text.size()), false));
    }
};

TEST_F(message_boxes, a_one_row_box)
{
    // Wider than the smallest window a caption allows.
    const uint32_t box = open_box(0, "A message in one row", 0);
    ASSERT_NE(box, 0u);
    // The width is 62 left of the text and 11 right of it; 97 is one 75-wide button with 11 on
    // both sides. The height is 32 for the row plus 62 for margins and button. The window then
    // adds a frame of 3 per side and a caption of 19.
    const int32_t w = std::max(text_width(u"A message in one row") + 73, 97), h = 94;
    {
        const live_handle_t<wnd_t> window = wnd(box);
        EXPECT_EQ(window->rect[2], w + 6);
        EXPECT_EQ(window->rect[3], h + 6 + 19);
        EXPECT_EQ(window->rect[0], 320 - w / 2 - 3);
        EXPECT_EQ(window->rect[1], 240 - h / 2 - 3 - 19);
        EXPECT_EQ(window->text(), u"Caption");
        const std::vector<live_handle_t<wnd_t>> parts = children(box);
        ASSERT_EQ(parts.size(), 3u);
        EXPECT_EQ(parts[0]->text(), u"#101");
        EXPECT_EQ((std::vector<int32_t>{parts[0]->rect[0], parts[0]->rect[1], parts[0]->rect[2]}),
                  (std::vector<int32_t>{11, 11, 32}));
        EXPECT_EQ((std::vector<int32_t>{parts[1]->rect[0], parts[1]->rect[1], parts[1]->rect[3]}),
                  (std::vector<int32_t>{62, 21, 13}));
        EXPECT_EQ(parts[1]->text(), u"A message in one row");
        EXPECT_EQ(parts[2]->text(), u"OK");
        // In the smallest box, w = 97, the left edge is 48 - 48 + 11 = 11, which is the margin.
        EXPECT_EQ((std::vector<int32_t>{parts[2]->rect[0], parts[2]->rect[1], parts[2]->rect[2], parts[2]->rect[3]}),
                  (std::vector<int32_t>{w / 2 - 48 + 11, 60, 75, 23}));
        EXPECT_EQ(caller->focus_window.handle(), parts[2].handle());
    }
    EXPECT_EQ(answer({vk_return}), 1u);
    EXPECT_FALSE(wnd(box));
}

TEST_F(message_boxes, escape_answers_cancel_even_without_a_cancel_button)
{
    ASSERT_NE(open_box(0, "Yes or no?", 4), 0u);
    // Type 4 offers Yes and No alone, yet the result is 2, the id of Cancel.
    EXPECT_EQ(answer({vk_escape}), 2u);
    ASSERT_NE(open_box(0, "Fine", 0), 0u);
    EXPECT_EQ(answer({vk_escape}), 2u);
}

TEST_F(message_boxes, the_default_button)
{
    // MB_YESNOCANCEL | MB_DEFBUTTON3: Cancel.
    uint32_t box = open_box(0, "Save?", 0x203);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(caller->focus_window->get_long(windows::gwl_id), 2u);
    EXPECT_EQ(data(box)->default_id, 2u);
    // Tab moves on to Yes, and Enter takes the focused button.
    EXPECT_EQ(answer({vk_tab, vk_return}), 6u);
    // MB_OK | MB_DEFBUTTON2: the only button.
    box = open_box(0, "Done", 0x100);
    ASSERT_NE(box, 0u);
    EXPECT_EQ(caller->focus_window->get_long(windows::gwl_id), 1u);
    EXPECT_EQ(answer({vk_return}), 1u);
}

TEST_F(message_boxes, long_texts_wrap_and_move_the_buttons_down)
{
    std::string text;
    for (int word = 0; word < 60; ++word)
        text += "wrapping ";
    const uint32_t box = open_box(0, text, 1);
    ASSERT_NE(box, 0u);
    const std::vector<live_handle_t<wnd_t>> parts = children(box);
    ASSERT_EQ(parts.size(), 4u);
    const int32_t text_height = parts[1]->rect[3];
    EXPECT_GT(text_height, 32);
    EXPECT_EQ(text_height % 13, 0);
    EXPECT_LE(parts[1]->rect[2], 520);
    EXPECT_EQ(parts[1]->rect[1], 11);
    // Text taller than the 32 of a single row pushes the rest down. At three lines, 39 high, the
    // buttons sit at 67 and the window is 39 + 62 + 6 + 19 = 126 high.
    EXPECT_EQ(parts[2]->rect[1], text_height + 28);
    EXPECT_EQ(wnd(box)->rect[3], text_height + 62 + 6 + 19);
    EXPECT_EQ(answer({vk_escape}), 2u);
}

TEST_F(message_boxes, a_child_owner_centres_on_its_top_level_window_and_is_given_back)
{
    const uint32_t top = create(0, ws_popup | ws_visible, 100, 50, 400, 300);
    const uint32_t child = create(0, ws_child | ws_visible, 10, 10, 50, 20, top);
    const uint32_t box = open_box(child, "Owned", 0);
    ASSERT_NE(box, 0u);
    // The box is owned by the top-level window, not the child passed in. That window stays
    // disabled until the answer, and closing the box must enable it again.
    EXPECT_TRUE(wnd(top)->style() & ws_disabled);
    const live_handle_t<wnd_t> window = wnd(box);
    const int32_t w = window->rect[2] - 6;
    EXPECT_EQ(window->rect[0], 100 + (400 - w) / 2 - 3);
    EXPECT_EQ(window->parent_or_owner, top);
    EXPECT_EQ(answer({vk_return}), 1u);
    EXPECT_FALSE(wnd(top)->style() & ws_disabled);
}

TEST_F(message_boxes, win_help_says_there_is_no_help)
{
    // Command 2 is HELP_QUIT, which shows nothing, so a direct call returns. Command 3 puts up a
    // modal box and therefore has to go through open.
    EXPECT_EQ(call("WinHelpA", {0, 0, 2, 0}), 1u);
    EXPECT_TRUE(caller->modal_dialogs.empty());
    const uint32_t box = open([this] { return process().WinHelpAW<false>(0, 0, 3, 0); });
    ASSERT_NE(box, 0u);
    EXPECT_EQ(wnd(box)->text(), u"WinHelp Not Available");
    EXPECT_EQ(children(box)[1]->text(), u"Sorry, online help is not supported in VELMOX.");
    EXPECT_EQ(answer({vk_return}), 1u);
}

TEST_F(message_boxes, the_box_procedure_ends_with_the_command)
{
    const uint32_t dialog = make_dialog(form(ws_popup, 0, 0, 50, 50, {}));
    // 0x111 is WM_COMMAND, here with button 6, and counts as handled; 0x10 is WM_CLOSE, which the
    // procedure leaves to others by returning 0.
    EXPECT_EQ(call("__MessageBoxDialogProc", {dialog, 0x111, 6, 0}), 1u);
    EXPECT_EQ(call("__MessageBoxDialogProc", {dialog, 0x10, 0, 0}), 0u);
}

// The box as a user sees it, kept as message_box.png beside the test: the
// face colour where no control lies, and the text's black only inside the
// text control.
TEST_F(message_boxes, a_box_for_review)
{
    const uint32_t box = open_box(0, "Save the changes to the game before it ends?", 0x23);
    ASSERT_NE(box, 0u);
    // Gives the caller time to paint. The box stays open meanwhile, since the pixels are read from
    // the screen.
    settle(50);
    wintypes::rect_t frame, text, buttons;
    {
        const live_handle_t<wnd_t> window = wnd(box);
        frame = window->screen_rect();
        const std::vector<live_handle_t<wnd_t>> parts = children(box);
        ASSERT_EQ(parts.size(), 5u);
        text = parts[1]->screen_rect();
        buttons = {parts[2]->screen_rect().left, parts[2]->screen_rect().top, parts[4]->screen_rect().right,
                   parts[4]->screen_rect().bottom};
    }
    const auto rgb = [this](int32_t x, int32_t y) { return pixel(x, y) & 0xFFFFFF; };
    int32_t black_inside = 0, black_outside = 0;
    // Leaves out the frame of 3 and, at the top, the caption as well: 3 + 19 = 22.
    for (int32_t y = frame.top + 22; y < frame.bottom - 3; ++y)
        for (int32_t x = frame.left + 3; x < frame.right - 3; ++x) {
            const bool in_text = x >= text.left && x < text.right && y >= text.top && y < text.bottom;
            // Button captions are black too, so black there counts as inside, whereas black in the
            // icon would count as outside.
            const bool in_buttons = x >= buttons.left && x < buttons.right && y >= buttons.top && y < buttons.bottom;
            if (rgb(x, y) == 0)
                (in_text ? black_inside : in_buttons ? black_inside : black_outside) += 1;
        }
    EXPECT_GT(black_inside, 0);
    EXPECT_EQ(black_outside, 0);
    EXPECT_EQ(rgb(frame.left + 6, frame.bottom - 6), 0xD4D0C8u);
    EXPECT_EQ(rgb(text.right + 2, text.top), 0xD4D0C8u);

    const int32_t w = frame.right - frame.left, h = frame.bottom - frame.top;
    zul::argb_bitmap_t sheet{uint32_t(w), uint32_t(h)};
    // The mask in rgb drops the top byte, so alpha is set to opaque for the picture.
    for (int32_t v = 0; v < h; ++v)
        for (int32_t u = 0; u < w; ++u)
            sheet.row(uint32_t(v))[u] = 0xFF000000 | rgb(frame.left + u, frame.top + v);
    // The link names the running test program, so the picture lands beside it whatever the working
    // directory is.
    const std::filesystem::path path =
        std::filesystem::read_symlink("/proc/self/exe").parent_path() / "message_box.png";
    zul::png_streamer_t png(path.c_str(), sheet);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(answer({vk_escape}), 2u);
}

struct message_boxes_without_a_desktop : user_fixture_t {};

TEST_F(message_boxes_without_a_desktop, give_0_at_once)
{
    // Called directly, without open: a box that did start its loop would get no answer here.
    EXPECT_EQ(call("MessageBoxA", {0, put(at(0x100), "Text"), put(at(0x120), "Caption"), 0}), 0u);
}

} // namespace
} // namespace windows_test
