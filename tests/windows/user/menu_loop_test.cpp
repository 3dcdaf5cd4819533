// The menu bar and the menu loop, driven through the environment's mouse
// state as host input drives them: a thread pumps its messages, a press on
// the bar runs the loop inside DefWindowProc, and the owner's procedure
// logs the menu messages before handing everything to DefWindowProcA.
// Also the bar's and the popups' pixels at 32 and 8 bits per pixel.

#include "tests/windows/user/defproc_fixture.h"

#include "lib/bitmap.h"
#include "lib/png_streamer.h"
#include "windows/core/thread_messages.h"
#include "windows/gdi/font.h"
#include "windows/user/menu.h"
#include "windows/user/menu_template.h"
#include "windows/user/menu_window.h"

#include "programs/menu_procedures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace windows_test {
namespace {

using windows::menu_t;
using windows::menu_template_item_t;
using windows::ws_visible;

constexpr uint32_t wm_cancelmode = 0x1F, wm_nclbuttondown = 0xA1, wm_command = 0x111, wm_syscommand = 0x112,
                   wm_initmenu = 0x116, wm_initmenupopup = 0x117, wm_menuselect = 0x11F,
                   wm_uninitmenupopup = 0x125, wm_entermenuloop = 0x211, wm_exitmenuloop = 0x212;
constexpr uint32_t wm_keydown = 0x100, wm_char = 0x102;
constexpr uint32_t mf_grayed = 1, mf_checked = 8, mf_popup = 0x10, mf_hilite = 0x80, mf_separator = 0x800;
constexpr uint32_t htmenu = 5, sc_mousemenu = 0xF090;
constexpr uint32_t owner_procedure = 0x620000, filter_procedure = 0x620080;
constexpr uint32_t face = 0xD4D0C8, white = 0xFFFFFF, grey = 0x808080, dark = 0x404040, black = 0,
                   band = 0x0A246A, band_8bpp = 0x000080;
constexpr int32_t left = 100, top = 80;

constexpr uint32_t pack(int32_t x, int32_t y) { return uint32_t(y) << 16 | (uint32_t(x) & 0xFFFF); }

struct row_t {
    uint32_t first, msg, wparam, lparam;
    friend bool operator==(const row_t&, const row_t&) = default;
};
std::ostream& operator<<(std::ostream& out, const row_t& r)
{
    return out << std::hex << "{" << r.first << ", " << r.msg << ", " << r.wparam << ", " << r.lparam << "}";
}

struct menu_loop : defproc_fixture_t {
    void SetUp() override
    {
        defproc_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        windows::handle_table_t& table = *process().handles;
        table.set_ui_font(windows::make_font(table, u"tahoma", 13, 400));
        const windows::windows_process_t::reservation_t page = process().reserve_virtual(0x1000, owner_procedure);
        ASSERT_EQ(page.address, owner_procedure);
        code = page.host;
        std::memcpy(code, programs::menu_procedures, sizeof programs::menu_procedures);
        std::memcpy(code + 0x404, &default_procedure, 4);
        const uint32_t watched[] = {wm_cancelmode,      wm_command,       wm_initmenu,     wm_initmenupopup,
                                    wm_menuselect,      wm_uninitmenupopup, wm_entermenuloop, wm_exitmenuloop,
                                    wm_keydown,         wm_char};
        std::memcpy(code + 0x410, watched, sizeof watched);
        windows::wndclass_record_t record;
        record.style = 0x808;
        record.window_extra = 8;
        record.wndproc = process().get_proc_address("user32.dll", "__MenuWndProc");
        popup_class = table.create<windowclass_t>(record, zul::string_t<char16_t>(u"#32768"), 0u, uint8_t(0));
        const uint32_t owner_record[10] = {0, owner_procedure, 0, 0, 0x400000, 0, 0, table.stock_object(0).handle(), 0,
                                           put(at(0x180), "MenuOwner")};
        std::memcpy(host(at(0x140)), owner_record, sizeof owner_record);
        owner_class = call("RegisterClassA", {at(0x140)});
    }

    // A menu of template records: depth, flags, id, text.
    uint32_t menu(std::vector<menu_template_item_t> items) { return process().build_menu(items); }
    // The standard test menu: File (Open, a separator, Grayed, Checked,
    // More > Inner), Edit (Undo) and a Help command on the bar.
    uint32_t file_menu()
    {
        return menu({{mf_popup, 0, u"&File", 0},
                     {0, 101, u"&Open...\tCtrl+O", 1},
                     {mf_separator, 102, u"", 1},
                     {mf_grayed, 103, u"&Grayed", 1},
                     {mf_checked, 104, u"&Checked", 1},
                     {mf_popup, 0, u"&More", 1},
                     {0, 201, u"&Inner", 2},
                     {mf_popup, 0, u"&Edit", 0},
                     {0, 301, u"&Undo", 1},
                     {0, 401, u"&Help", 0}});
    }
    // A shown, active 400 x 300 overlapped window with the menu.
    uint32_t owner(uint32_t hmenu)
    {
        const uint32_t window =
            call("CreateWindowExA", {0, owner_class, 0, ws_overlappedwindow | ws_visible, uint32_t(left),
                                     uint32_t(top), 400, 300, 0, hmenu, 0x400000, 0});
        call("SetActiveWindow", {window});
        call("RedrawWindow", {window, 0, 0, 0x505});
        // The desktop's logging procedure validates nothing: what an
        // earlier window uncovered would be its WM_PAINT for ever.
        wnd(desktop())->update_rgn.clear();
        clear();
        return window;
    }

    std::vector<row_t> rows() const
    {
        uint32_t count;
        std::memcpy(&count, code + 0x400, 4);
        const auto* first = reinterpret_cast<const row_t*>(code + 0x800);
        return std::vector<row_t>(first, first + count);
    }
    // The rows of one message.
    std::vector<row_t> rows_of(uint32_t msg) const
    {
        std::vector<row_t> found;
        for (const row_t& r : rows())
            if (r.msg == msg)
                found.push_back(r);
        return found;
    }
    std::vector<uint32_t> sequence() const
    {
        std::vector<uint32_t> found;
        for (const row_t& r : rows())
            found.push_back(r.msg);
        return found;
    }
    void clear() { std::memset(code + 0x400, 0, 4); }

    // The caller pumps its messages until the one that started a loop has
    // been dispatched; the loop runs inside that dispatch.
    void start_pump()
    {
        start(caller, [this] {
            windows::windows_process_t& p = process();
            for (int taken = 0; taken < 1000; ++taken) {
                if (!p.GetMessageAW<false>(at(0x900), 0, 0, 0))
                    return 0u;
                windows::message_t m;
                std::memcpy(&m, host(at(0x900)), sizeof m);
                p.TranslateMessage(at(0x900));
                p.DispatchMessageAW<false>(at(0x900));
                if (m.message == wm_nclbuttondown)
                    return 1u;
            }
            return 2u;
        });
    }
    // Host mouse input (the host pointer too, which each retrace polls),
    // then slices until the pump has ended or waits again with the input
    // taken; whether it ended.
    bool mouse(int32_t x, int32_t y, uint8_t buttons)
    {
        space_host.pointer.buttons = buttons;
        space_host.pointer.axes[0] = float(x) / 640.0f;
        space_host.pointer.axes[1] = float(y) / 480.0f;
        environment().set_mouse_state(x, y, buttons);
        return take_input();
    }
    bool take_input()
    {
        for (int slice = 0, idle = 0; slice < 2000 && idle < 8; ++slice) {
            tick();
            run(100);
            if (ended.size() == scripts.size())
                return true;
            const bool waiting =
                caller->wait_word.load() != 0 && caller->input_queue.empty() && !caller->mouse_move_due;
            idle = waiting ? idle + 1 : 0;
        }
        return false;
    }
    bool click(int32_t x, int32_t y, uint8_t button = 1)
    {
        mouse(x, y, 0);
        mouse(x, y, button);
        return mouse(x, y, 0);
    }

    live_handle_t<menu_t> menu_of(uint32_t handle) { return windows::lookup_as<menu_t>(*process().handles, handle); }
    // The centre of bar item i on the screen.
    wintypes::point_t bar_item(uint32_t window, uint32_t i)
    {
        const live_handle_t<wnd_t> w = wnd(window);
        const int32_t* bar = w->nc_buttons[6].rect;
        const int32_t* r = w->menu->items[i].rect;
        return {left + bar[0] + (r[0] + r[2]) / 2, top + bar[1] + (r[1] + r[3]) / 2};
    }
    // The shown popup windows, shallowest (lowest) first.
    std::vector<live_handle_t<wnd_t>> popups()
    {
        std::vector<live_handle_t<wnd_t>> found;
        for (uint32_t child = wnd(desktop())->first_child; child;) {
            const live_handle_t<wnd_t> w = wnd(child);
            if (!w)
                break;
            if ((w->class_handle & 0xFFFF) == (popup_class.handle() & 0xFFFF) && (w->style() & ws_visible))
                found.insert(found.begin(), w);
            child = w->next_sibling;
        }
        return found;
    }
    // The centre of item i of a shown popup on the screen.
    wintypes::point_t popup_item(const live_handle_t<wnd_t>& popup, uint32_t i)
    {
        const int32_t* r = menu_of(popup->get_long(0))->items[i].rect;
        return {popup->rect[0] + 3 + (r[0] + r[2]) / 2, popup->rect[1] + 3 + (r[1] + r[3]) / 2};
    }
    bool hilited(uint32_t hmenu, uint32_t i) { return menu_of(hmenu)->items[i].flags & mf_hilite; }

    uint8_t* code = nullptr;
    live_handle_t<windowclass_t> popup_class;
    uint32_t owner_class = 0;
};

TEST_F(menu_loop, a_title_opens_its_popup_at_once_and_a_released_command_is_sent_last)
{
    const uint32_t bar = file_menu();
    const uint32_t window = owner(bar);
    const uint32_t file = menu_of(bar)->items[0].id;
    start_pump();
    const wintypes::point_t title = bar_item(window, 0);
    EXPECT_FALSE(mouse(title.x, title.y, 1));
    EXPECT_EQ(process().menu_window.handle(), window);
    EXPECT_EQ(rows(), (std::vector<row_t>{{window, wm_entermenuloop, 0, 0},
                                          {window, wm_initmenu, bar, 0},
                                          {window, wm_menuselect, 0x80900000, bar},
                                          {window, wm_initmenupopup, file, 0}}));
    ASSERT_EQ(popups().size(), 1u);
    const live_handle_t<wnd_t> popup = popups()[0];
    // Below the title, the frame of three pixels around the items.
    const int32_t* item = menu_of(bar)->items[0].rect;
    EXPECT_EQ(popup->rect[0], left + 3 + item[0]);
    EXPECT_EQ(popup->rect[1], top + 3 + 19 + item[3]);
    const uint64_t size = menu_of(file)->layout(true);
    EXPECT_EQ(popup->rect[2], int32_t(uint32_t(size)) + 6);
    EXPECT_EQ(popup->rect[3], int32_t(size >> 32) + 6);
    EXPECT_NE(dynamic_cast<windows::menu_data_t*>(popup->extra.get()), nullptr);
    EXPECT_EQ(wnd(window)->hot_button, 0);
    EXPECT_EQ(wnd(window)->pressed_button, 6u);
    // Released on the title: still open. Onto "Open..." and released there.
    EXPECT_FALSE(mouse(title.x, title.y, 0));
    ASSERT_EQ(popups().size(), 1u);
    clear();
    const wintypes::point_t open = popup_item(popup, 0);
    EXPECT_FALSE(mouse(open.x, open.y, 0));
    EXPECT_TRUE(hilited(file, 0));
    EXPECT_EQ(rows(), (std::vector<row_t>{{window, wm_menuselect, 0x80800000 | 101, file}}));
    clear();
    mouse(open.x, open.y, 1);
    ASSERT_TRUE(mouse(open.x, open.y, 0));
    EXPECT_EQ(result(caller), 1u);
    EXPECT_EQ(rows(), (std::vector<row_t>{{window, wm_uninitmenupopup, file, 0},
                                          {window, wm_cancelmode, 0, 0},
                                          {window, wm_exitmenuloop, 0, 0},
                                          {window, wm_command, 101, 0}}));
    EXPECT_FALSE(popup->thread);
    EXPECT_FALSE(process().menu_window);
    EXPECT_EQ(wnd(window)->hot_button, -1);
    EXPECT_EQ(wnd(window)->pressed_button, 0u);
    EXPECT_EQ(wnd(window)->nc_buttons[6].state & 8, 0u);
}

// How each ending press or release ends the loop, from the open File popup:
// the item under it and the command, if any, that follows.
TEST_F(menu_loop, the_ends_of_the_loop)
{
    struct case_t {
        const char* name;
        int32_t item; // -1 the File title, -2 empty screen
        uint8_t button;
        bool ends;
        int64_t command; // -1 none
    };
    const case_t cases[] = {
        {"second click on the title", -1, 1, true, -1},
        {"click on empty screen", -2, 1, true, -1},
        {"right click on a command", 0, 2, true, -1},
        {"a grayed item", 2, 1, false, -1},
        {"a separator gives its id", 1, 1, true, 102},
        {"a checked item", 3, 1, true, 104},
        {"a popup item opens, not ends", 4, 1, false, -1},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t bar = file_menu();
        const uint32_t window = owner(bar);
        start_pump();
        const wintypes::point_t title = bar_item(window, 0);
        mouse(title.x, title.y, 1);
        mouse(title.x, title.y, 0);
        ASSERT_EQ(popups().size(), 1u);
        const wintypes::point_t at_point = c.item == -1   ? title
                                           : c.item == -2 ? wintypes::point_t{600, 450}
                                                          : popup_item(popups()[0], uint32_t(c.item));
        EXPECT_EQ(click(at_point.x, at_point.y, c.button), c.ends);
        const std::vector<row_t> commands = rows_of(wm_command);
        if (c.command < 0) {
            EXPECT_TRUE(commands.empty());
        } else {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0].wparam, uint32_t(c.command));
        }
        if (!c.ends) {
            click(600, 450, 2);
            EXPECT_TRUE(settle(20));
        }
        EXPECT_EQ(rows_of(wm_exitmenuloop).size(), 1u);
        EXPECT_TRUE(popups().empty());
        call("DestroyWindow", {window});
    }
}

TEST_F(menu_loop, moves_clear_the_deepest_selection_and_swap_the_popups)
{
    const uint32_t bar = file_menu();
    const uint32_t window = owner(bar);
    const uint32_t file = menu_of(bar)->items[0].id, edit = menu_of(bar)->items[1].id;
    const uint32_t more = menu_of(file)->items[4].id;
    start_pump();
    const wintypes::point_t title = bar_item(window, 0);
    mouse(title.x, title.y, 1);
    mouse(title.x, title.y, 0);
    // Onto More: its popup opens to the right of the item.
    const live_handle_t<wnd_t> first = popups()[0];
    const wintypes::point_t at_more = popup_item(first, 4);
    clear();
    mouse(at_more.x, at_more.y, 0);
    EXPECT_EQ(rows(), (std::vector<row_t>{{window, wm_menuselect, (0x80800000 | mf_popup << 16) | 4, file},
                                          {window, wm_initmenupopup, more, 4}}));
    ASSERT_EQ(popups().size(), 2u);
    EXPECT_EQ(popups()[1]->rect[0], first->rect[0] + 3 + menu_of(file)->items[4].rect[2]);
    EXPECT_EQ(popups()[1]->rect[1], first->rect[1] + 3 + menu_of(file)->items[4].rect[1]);
    // Onto empty screen: the deepest popup, More's, had nothing selected;
    // into it and out again clears its selection.
    const wintypes::point_t inner = popup_item(popups()[1], 0);
    mouse(inner.x, inner.y, 0);
    EXPECT_TRUE(hilited(more, 0));
    mouse(600, 450, 0);
    EXPECT_FALSE(hilited(more, 0));
    EXPECT_TRUE(hilited(file, 4));
    // Onto the Edit title: both popups close, deepest first, and Edit's
    // opens.
    clear();
    const wintypes::point_t other = bar_item(window, 1);
    mouse(other.x, other.y, 0);
    EXPECT_EQ(rows(), (std::vector<row_t>{{window, wm_menuselect, 0x80900000 | 1, bar},
                                          {window, wm_uninitmenupopup, more, 0},
                                          {window, wm_uninitmenupopup, file, 0},
                                          {window, wm_initmenupopup, edit, 1}}));
    ASSERT_EQ(popups().size(), 1u);
    EXPECT_EQ(popups()[0]->get_long(0), edit);
    EXPECT_EQ(wnd(window)->hot_button, 1);
    // A bar command on the bar itself: chosen on release.
    const wintypes::point_t help = bar_item(window, 2);
    clear();
    EXPECT_TRUE(click(help.x, help.y));
    EXPECT_EQ(rows_of(wm_command), (std::vector<row_t>{{window, wm_command, 401, 0}}));
}

// Eight levels: the bar and seven popups. The seventh popup's popup item
// opens nothing, and neither does an item whose submenu is not a menu.
TEST_F(menu_loop, seven_popups_open_and_no_more)
{
    std::vector<menu_template_item_t> chain;
    for (uint32_t depth = 0; depth < 8; ++depth)
        chain.push_back({mf_popup, 0, u"&Level", depth});
    chain.push_back({0, 900, u"&Bottom", 8});
    const uint32_t bar = menu(chain);
    const uint32_t first = menu_of(bar)->items[0].id;
    menu_of(first)->append_item(mf_popup, 0x7777, 0, u"&Dead");
    const uint32_t window = owner(bar);
    start_pump();
    const wintypes::point_t title = bar_item(window, 0);
    mouse(title.x, title.y, 1);
    mouse(title.x, title.y, 0);
    for (uint32_t level = 1; level < 7; ++level) {
        ASSERT_EQ(popups().size(), level);
        const wintypes::point_t p = popup_item(popups().back(), 0);
        mouse(p.x, p.y, 0);
    }
    EXPECT_EQ(popups().size(), 7u);
    clear();
    const wintypes::point_t deepest = popup_item(popups().back(), 0);
    mouse(deepest.x, deepest.y, 0);
    EXPECT_EQ(popups().size(), 7u);
    EXPECT_TRUE(rows_of(wm_initmenupopup).empty());
    ASSERT_EQ(rows_of(wm_menuselect).size(), 1u);
    EXPECT_TRUE(hilited(popups().back()->get_long(0), 0));
    // Back on the first popup, the dead submenu: the deeper popups close,
    // nothing opens.
    const wintypes::point_t dead = popup_item(popups()[0], 1);
    clear();
    mouse(dead.x, dead.y, 0);
    EXPECT_EQ(popups().size(), 1u);
    EXPECT_EQ(rows_of(wm_uninitmenupopup).size(), 6u);
    EXPECT_TRUE(rows_of(wm_initmenupopup).empty());
    EXPECT_TRUE(click(dead.x, dead.y, 2));
    EXPECT_TRUE(rows_of(wm_command).empty());
}

TEST_F(menu_loop, the_message_filter_sees_every_message_and_may_swallow_it)
{
    const uint32_t window = owner(file_menu());
    ASSERT_NE(call("SetWindowsHookExA", {0xFFFFFFFF, filter_procedure, 0, caller->thread_id}), 0u);
    start_pump();
    const wintypes::point_t title = bar_item(window, 0);
    mouse(title.x, title.y, 1);
    // The made-up press comes first, before any GetMessage.
    const std::vector<row_t> seen = rows();
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen[2], (row_t{0xFFFFFFFF, 2, 0, wm_nclbuttondown}));
    // Swallowed, a right click ends nothing.
    const uint32_t swallow = 1;
    std::memcpy(code + 0x408, &swallow, 4);
    EXPECT_FALSE(click(600, 450, 2));
    const uint32_t pass = 0;
    std::memcpy(code + 0x408, &pass, 4);
    EXPECT_TRUE(click(600, 450, 2));
}

TEST_F(menu_loop, wm_quit_ends_the_loop_and_is_not_posted_again)
{
    const uint32_t window = owner(file_menu());
    start_pump();
    const wintypes::point_t title = bar_item(window, 0);
    mouse(title.x, title.y, 1);
    ASSERT_EQ(popups().size(), 1u);
    process().post_to_thread(caller.handle(), 0, 0, wm_quit, 3, 0, 0);
    EXPECT_TRUE(take_input());
    EXPECT_EQ(rows_of(wm_exitmenuloop).size(), 1u);
    EXPECT_TRUE(rows_of(wm_command).empty());
    EXPECT_TRUE(popups().empty());
    EXPECT_TRUE(caller->posted_queue.empty());
}

// Keys reach the focus window, translated, while the loop runs; Escape
// closes nothing.
TEST_F(menu_loop, keys_are_dispatched_and_escape_keeps_the_menu_open)
{
    const uint32_t window = owner(file_menu());
    call("SetFocus", {window});
    start_pump();
    const wintypes::point_t title = bar_item(window, 0);
    mouse(title.x, title.y, 1);
    clear();
    environment().queue_key(1, true);
    environment().queue_key(1, false);
    EXPECT_FALSE(take_input());
    EXPECT_EQ(rows(), (std::vector<row_t>{{window, wm_keydown, 0x1B, 0x00010001}, {window, wm_char, 0x1B, 0x00010001}}));
    EXPECT_EQ(popups().size(), 1u);
    EXPECT_TRUE(click(600, 450, 2));
}

// The popup window's own answers, outside a loop: a window whose first
// extra long names no menu shows only its frame.
TEST_F(menu_loop, the_popup_window_procedure)
{
    const uint32_t popup = call("CreateWindowExA", {8, popup_class.handle() & 0xFFFF, 0, 0x54800000, 10, 10, 60, 40,
                                                    desktop(), 0, 0, 0});
    ASSERT_NE(popup, 0u);
    EXPECT_NE(dynamic_cast<windows::menu_data_t*>(wnd(popup)->extra.get()), nullptr);
    EXPECT_EQ(std::vector<int32_t>(wnd(popup)->client, wnd(popup)->client + 4),
              (std::vector<int32_t>{3, 3, 57, 37}));
    EXPECT_EQ(call("__MenuWndProc", {popup, 0x21, desktop(), 0}), 3u);
    call("UpdateWindow", {popup});
    EXPECT_EQ(pixel(10, 10) & 0xFFFFFF, face);
    EXPECT_EQ(pixel(69, 49) & 0xFFFFFF, dark);
    EXPECT_EQ(pixel(11, 11) & 0xFFFFFF, white);
    EXPECT_EQ(pixel(40, 30) & 0xFFFFFF, face);
    EXPECT_NE(fails("__MenuWndProc", {popup, 0x83, 1, at(0x300)}).find("WM_NCCALCSIZE called with wparam != 0"),
              std::string::npos);
}

TEST_F(menu_loop, sc_mousemenu_without_a_menu_returns_at_once)
{
    const uint32_t window = owner(0);
    EXPECT_EQ(defproc(window, wm_syscommand, sc_mousemenu, 0), 0u);
    EXPECT_TRUE(rows().empty());
    EXPECT_FALSE(process().menu_window);
    // Without a menu the bar's place is no HTMENU.
    EXPECT_EQ(defproc(window, 0x84, 0, pack(left + 50, top + 30)), 1u);
}

// The bar below the caption: the client area starts under it, HTMENU over
// it, and the item under the mouse is framed raised.
TEST_F(menu_loop, the_bar_is_drawn_hit_and_tracked)
{
    const uint32_t bar = file_menu();
    menu_of(bar)->items[1].flags |= mf_grayed;
    const uint32_t window = owner(bar);
    EXPECT_EQ(wnd(window)->client[1], 3 + 19 + 19);
    EXPECT_EQ(std::vector<int32_t>(wnd(window)->nc_buttons[6].rect, wnd(window)->nc_buttons[6].rect + 4),
              (std::vector<int32_t>{3, 22, 397, 41}));
    EXPECT_EQ(defproc(window, 0x84, 0, pack(left + 10, top + 30)), htmenu);
    EXPECT_EQ(defproc(window, 0x84, 0, pack(left + 390, top + 30)), htmenu);
    const auto rgb = [this](int32_t x, int32_t y) { return pixel(left + x, top + y) & 0xFFFFFF; };
    EXPECT_EQ(rgb(200, 30), face);
    // "Edit" is etched: white and grey, no black; "File" is black.
    const auto colours_in = [&](uint32_t i) {
        std::set<uint32_t> found;
        const int32_t* r = menu_of(bar)->items[i].rect;
        for (int32_t y = 23; y < 41; ++y)
            for (int32_t x = 3 + r[0]; x < 3 + r[2]; ++x)
                found.insert(rgb(x, y));
        return found;
    };
    EXPECT_TRUE(colours_in(0).count(black));
    EXPECT_FALSE(colours_in(1).count(black));
    EXPECT_TRUE(colours_in(1).count(white) && colours_in(1).count(grey));
    // The mouse over File frames it raised; off the items, no frame.
    const wintypes::point_t file = bar_item(window, 0);
    const int32_t* r = menu_of(bar)->items[0].rect;
    defproc(window, 0xA0, htmenu, pack(file.x, file.y));
    EXPECT_EQ(wnd(window)->hot_button, 0);
    EXPECT_EQ(rgb(3 + r[0], 23), white);
    EXPECT_EQ(rgb(3 + r[2] - 1, 40), grey);
    defproc(window, 0xA0, htmenu, pack(left + 390, top + 30));
    EXPECT_EQ(wnd(window)->hot_button, -1);
    EXPECT_EQ(rgb(3 + r[0], 23), face);
}

// The screen's pixels of a window and its open File popup, with the
// pointer on "Checked", into a picture; `rgb` reads the screen.
struct picture_t {
    zul::argb_bitmap_t sheet{2 * 300, 240};
    template <class Read>
    void copy(uint32_t column, Read rgb)
    {
        for (uint32_t v = 0; v < 240; ++v)
            for (uint32_t u = 0; u < 300; ++u)
                sheet.row(v)[column * 300 + u] = 0xFF000000 | rgb(int32_t(left + u), int32_t(top + v));
    }
};

TEST_F(menu_loop, an_open_menu_at_32_and_8_bits_per_pixel_for_review)
{
    picture_t picture;
    for (const uint32_t depth : {32u, 8u}) {
        SCOPED_TRACE(depth);
        // The screen bitmap stays at 32 bits; the depth programs see picks
        // the 8-bpp colours.
        environment().display_mode.bits_per_pixel = depth;
        const auto rgb = [this](int32_t x, int32_t y) { return pixel(x, y) & 0xFFFFFF; };
        const uint32_t bar = file_menu();
        const uint32_t window = owner(bar);
        const uint32_t file = menu_of(bar)->items[0].id;
        start_pump();
        const wintypes::point_t title = bar_item(window, 0);
        mouse(title.x, title.y, 1);
        mouse(title.x, title.y, 0);
        ASSERT_EQ(popups().size(), 1u);
        const live_handle_t<wnd_t> popup = popups()[0];
        const wintypes::point_t checked = popup_item(popup, 3);
        mouse(checked.x, checked.y, 0);
        // The title sunken while the bar is pressed.
        const int32_t* t = menu_of(bar)->items[0].rect;
        EXPECT_EQ(rgb(left + 3 + t[0], top + 23), grey);
        // Three frames, face inside, the band on the hot item, the check
        // mark white on it, the separator's etched line.
        const int32_t x = popup->rect[0], y = popup->rect[1];
        EXPECT_EQ(rgb(x, y), face);
        EXPECT_EQ(rgb(x + popup->rect[2] - 1, y + 10), dark);
        EXPECT_EQ(rgb(x + 1, y + 1), white);
        EXPECT_EQ(rgb(x + popup->rect[2] - 2, y + 10), grey);
        EXPECT_EQ(rgb(x + 2, y + 10), face);
        const int32_t* sep = menu_of(file)->items[1].rect;
        EXPECT_EQ(rgb(x + 3 + 10, y + 3 + sep[1] + 4), grey);
        EXPECT_EQ(rgb(x + 3 + 10, y + 3 + sep[1] + 5), white);
        const int32_t* c = menu_of(file)->items[3].rect;
        EXPECT_EQ(rgb(x + 3 + c[2] - 2, y + 3 + c[1] + 1), depth == 8 ? band_8bpp : band);
        EXPECT_EQ(rgb(x + 3 + c[0] + 6, y + 3 + c[1] + 1 + 8), white);
        // "Open..." in black, its shortcut after the label column.
        const int32_t* o = menu_of(file)->items[0].rect;
        uint32_t dark_pixels = 0;
        const int32_t shortcut = 17 + int32_t(menu_of(file)->label_column_width) + 8;
        for (int32_t v = o[1]; v < o[3]; ++v)
            for (int32_t u = shortcut; u < o[2]; ++u)
                dark_pixels += rgb(x + 3 + u, y + 3 + v) == black;
        EXPECT_GT(dark_pixels, 10u);
        // "Grayed" etched: white and grey, no black.
        const int32_t* g = menu_of(file)->items[2].rect;
        std::set<uint32_t> etched;
        for (int32_t v = g[1]; v < g[3]; ++v)
            for (int32_t u = g[0]; u < g[2]; ++u)
                etched.insert(rgb(x + 3 + u, y + 3 + v));
        EXPECT_TRUE(etched.count(white) && etched.count(grey) && !etched.count(black));
        picture.copy(depth == 32 ? 0 : 1, rgb);
        click(600, 450, 2);
        EXPECT_TRUE(settle(20));
        call("DestroyWindow", {window});
    }
    environment().display_mode.bits_per_pixel = 32;
    const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe").parent_path() / "open_menu.png";
    { zul::png_streamer_t png(path.c_str(), picture.sheet); }
    ASSERT_TRUE(std::filesystem::exists(path));
    if (std::system("command -v pngcheck > /dev/null 2>&1") == 0)
        EXPECT_EQ(std::system(("pngcheck -q '" + path.string() + "' > /dev/null").c_str()), 0);
}

} // namespace
} // namespace windows_test
