// The combo box and its drop-down list: the item rule and the list's
// height as a model, then through the user32 rows: the CB_ answers, the
// roll-down on the fake clock, the picks and closings the parent hears of,
// and the button on the screen.

#include "tests/windows/controls/controls_fixture.h"

#include "windows/controls/combobox_data.h"
#include "windows/controls/control_colors.h"
#include "windows/controls/listbox_data.h"
#include "windows/gdi/font.h"

namespace windows_test {
namespace {

using windows::combobox_data_t;

constexpr uint32_t cb_addstring = 0x143, cb_getcount = 0x146, cb_getcursel = 0x147, cb_resetcontent = 0x14B,
                   cb_findstring = 0x14C, cb_setcursel = 0x14E, cb_showdropdown = 0x14F, cb_getitemdata = 0x150,
                   cb_setitemdata = 0x151, cb_findstringexact = 0x158;
constexpr uint32_t wm_command = 0x111, wm_syskeydown = 0x104;
constexpr uint32_t cbn_selchange = 1, cbn_setfocus = 3, cbn_killfocus = 4, cbn_dropdown = 7, cbn_closeup = 8,
                   cbn_selendok = 9, cbn_selendcancel = 10;
constexpr uint32_t id = 5;

// The texts go in one at a time in the order given, so with sorted false an item's index is its
// place in the braces, which the search cases below count on.
combobox_data_t with_items(std::initializer_list<const char16_t*> texts, bool sorted)
{
    combobox_data_t combo;
    for (const char16_t* text : texts)
        combo.add(text, sorted);
    return combo;
}

TEST(combobox_model, sorting_and_search_share_the_list_box_rule)
{
    combobox_data_t sorted;
    // Each answer is the index the new item got: "A" goes in front of "b", and "a" lands behind
    // "A" at 1, which leaves "b" at 2.
    EXPECT_EQ(sorted.add(u"b", true), 0u);
    EXPECT_EQ(sorted.add(u"A", true), 0u);
    EXPECT_EQ(sorted.add(u"a", true), 1u);
    EXPECT_EQ(sorted.items[2].text, u"b");
    const combobox_data_t combo = with_items({u"abcd", u"abc", u"x"}, false);
    // The search starts at the item behind the given index, so -1 starts at item 0. Letter case is
    // ignored. The last argument asks for the whole text: "ABC" then passes over "abcd" and finds
    // item 1, while as a prefix it already fits item 0.
    EXPECT_EQ(combo.find(uint32_t(-1), u"ABC", true), 1);
    EXPECT_EQ(combo.find(uint32_t(-1), u"ABC", false), 0);
    // From the last item the search wraps to the first.
    EXPECT_EQ(combo.find(2, u"", false), 0);
    // Item 0, "abcd", fits the prefix too, but the search starts behind it and meets "abc" at 1
    // first. An empty box gives -1 even for the empty text, which fits any item.
    EXPECT_EQ(combo.find(0, u"abc", false), 1);
    EXPECT_EQ(combobox_data_t().find(uint32_t(-1), u"", false), -1);
    // The list box keeps the same order.
    windows::listbox_data_t list;
    for (const char16_t* text : {u"b", u"A", u"a"})
        list.add(text, true);
    EXPECT_EQ(list.items[0].text, u"A");
    EXPECT_EQ(list.items[1].text, u"a");
}

TEST(combobox_model, the_height_of_the_list)
{
    struct {
        std::initializer_list<const char16_t*> items;
        int32_t window_height, height;
        bool whole_lines;
        int32_t drop;
    } const rows[] = {
        // At least 48, then whole 16-pixel lines and the border.
        {{u"one"}, 24, 24, true, 18},
        {{u"1", u"2", u"3"}, 24, 24, true, 50},
        {{u"1", u"2", u"3", u"4", u"5", u"6", u"7"}, 24, 24, true, 50},
        {{u"1", u"2", u"3", u"4", u"5", u"6", u"7"}, 124, 24, true, 114},
        {{u"1", u"2", u"3", u"4", u"5", u"6", u"7"}, 126, 24, false, 102},
        {{}, 24, 24, true, 50},
    };
    for (const auto& row : rows) {
        combobox_data_t combo;
        for (const char16_t* text : row.items)
            combo.add(text, false);
        combo.window_height = row.window_height;
        // The 1000 stands for the list's top on the screen, so the answer is a bottom coordinate
        // and not a height.
        EXPECT_EQ(combo.drop_bottom(1000, row.height, 16, row.whole_lines), 1000 + row.drop) << row.window_height;
    }
    // The first argument is the time since the opening in milliseconds, out of 200 for the whole
    // way: 100 * 102 / 200 = 51. A later time gives the full height, up to the largest 32-bit
    // value.
    EXPECT_EQ(windows::rolled_height(100, 102), 51u);
    EXPECT_EQ(windows::rolled_height(0, 102), 0u);
    EXPECT_EQ(windows::rolled_height(250, 102), 102u);
    EXPECT_EQ(windows::rolled_height(0xFFFFFFFF, 102), 102u);
}

// The parent stands at (100, 100) on the screen and the combo box in its corner, so screen
// positions in the tests start from 100. The helpers work on whatever box the combo member names,
// and a test may point it at another one.
struct combobox : controls_fixture_t {
    void SetUp() override
    {
        controls_fixture_t::SetUp();
        // A skip or fatal failure in the base SetUp returns from that function alone, so it has to
        // be asked for here before the process is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        windows::handle_table_t& table = *process().handles;
        table.set_stock_object(13, windows::make_font(table, u"system", 16, 700));
        // The classes the list is made of, by name, as every process has them.
        register_control_class("ComboLBox", "__ComboLboxWndProc");
        register_control_class("ListBox", "__ListboxWndProc");
        // A drop_start of 0 means that no roll-down is running, so the clock must have left 0
        // before a list is opened.
        space_host.time += 5 * ms;
        parent = create(0, windows::ws_popup | windows::ws_visible, 100, 100, 300, 200);
        combo = make(0);
    }
    void register_control_class(const char* name, const char* row)
    {
        constexpr uint32_t cs_globalclass = 0x4000;
        // The record is a WNDCLASSA of ten dwords. Its 40 bytes at 0x140 end at 0x168, short of
        // the name at 0x180. The 8 is the window's extra bytes: the drop-down window keeps the
        // combo box's handle at 0 and the list box's at 4.
        const uint32_t record[10] = {cs_globalclass, process().get_proc_address("user32.dll", row), 0, 8, 0x400000, 0,
                                     0, 0, 0, put(at(0x180), name)};
        std::memcpy(host(at(0x140)), record, sizeof record);
        ASSERT_NE(call("RegisterClassA", {at(0x140)}), 0u);
    }
    uint32_t make(uint32_t style)
    {
        const uint32_t made =
            control("__ComboboxWndProc", 8, windows::ws_child | windows::ws_visible | style, parent, 150, 100);
        // The id is written once the window exists. Every box made here gets the same one, so
        // commands() tells them apart by the handle in lParam.
        wnd(made)->long_entry(windows::gwl_id)[0] = id;
        return made;
    }
    void add(std::initializer_list<const char*> texts)
    {
        // Each text overwrites the one before at 0x300; the box has its own copy by the time send
        // returns.
        for (const char* text : texts)
            send(combo, cb_addstring, 0, put(at(0x300), text));
    }
    // The window must still exist and be a combo box, as the cast is dereferenced unchecked. After
    // DestroyWindow neither this nor the helpers built on it can be called.
    combobox_data_t& state() { return *dynamic_cast<combobox_data_t*>(wnd(combo)->extra.get()); }
    // This is 0 while the list is closed, which is how the tests tell open from closed.
    uint32_t list() { return state().drop_list.handle(); }
    // The handle is read from the open drop-down window, so a test that needs it after the closing
    // must save it first.
    uint32_t list_box() { return wnd(list())->get_long(4); }
    windows::listbox_data_t& list_box_state() { return *dynamic_cast<windows::listbox_data_t*>(wnd(list_box())->extra.get()); }
    // The codes of the WM_COMMAND the parent got from the combo box.
    std::vector<uint32_t> commands()
    {
        std::vector<uint32_t> codes;
        // The log is read and not emptied, so a test calls clear_log before the step whose
        // notifications it wants alone. The notification code is the high word of wParam.
        for (const auto& [wparam, lparam] : received(wm_command)) {
            EXPECT_EQ(wparam & 0xFFFF, id);
            EXPECT_EQ(lparam, combo);
            codes.push_back(wparam >> 16);
        }
        return codes;
    }
    // Opening sends notifications of its own; they are dropped here so that a test sees what
    // follows. The clock has not moved, so the list is still at the start of its roll-down.
    void open()
    {
        send(combo, cb_showdropdown, 1, 0);
        ASSERT_NE(list(), 0u);
        procedures.clear_log();
    }
    // The fake clock counts ticks; this is the number of them in a millisecond.
    static constexpr uint64_t ms = machine_test::fake_host_t::tps / 1000;
    uint32_t parent = 0, combo = 0;
};

TEST_F(combobox, messages_and_their_answers)
{
    // One text line high, whatever it was made with.
    EXPECT_EQ(wnd(combo)->rect[3], 24);
    const uint32_t bordered = make(windows::ws_border | windows::ws_vscroll);
    // The border adds two pixels above and two below: 24 + 4 = 28.
    EXPECT_EQ(wnd(bordered)->rect[3], 28);
    // Its client area: the 3-D border and one more pixel, two at the sides.
    const int32_t rect[4] = {0, 0, 150, 28};
    std::memcpy(host(at(0x340)), rect, sizeof rect);
    send(bordered, windows_test::wm_nccalcsize, 0, at(0x340));
    EXPECT_EQ(std::vector<uint32_t>({word_at(0x340), word_at(0x344), word_at(0x348), word_at(0x34C)}),
              (std::vector<uint32_t>{4, 3, 146, 25}));
    EXPECT_EQ(wnd(bordered)->style() & windows::ws_vscroll, 0u);
    add({"b", "A", "a"});
    EXPECT_EQ(send(combo, cb_getcount, 0, 0), 3u);
    EXPECT_EQ(send(combo, cb_findstringexact, uint32_t(-1), put(at(0x300), "A")), 1u);
    // The empty prefix fits any item, so starting behind item 0 gives 1.
    EXPECT_EQ(send(combo, cb_findstring, 0, put(at(0x300), "")), 1u);
    EXPECT_EQ(send(combo, cb_setitemdata, 2, 0x77), 0u);
    EXPECT_EQ(send(combo, cb_getitemdata, 2, 0), 0x77u);
    EXPECT_EQ(send(combo, cb_getitemdata, 3, 0), uint32_t(-1));
    EXPECT_EQ(send(combo, cb_setitemdata, 3, 1), uint32_t(-1));
    EXPECT_EQ(send(combo, cb_setcursel, 3, 0), uint32_t(-1));
    EXPECT_EQ(send(combo, cb_setcursel, 2, 0), 2u);
    // Emptying the box leaves the selection number alone, so 2 is still the answer with no items
    // left.
    EXPECT_EQ(send(combo, cb_resetcontent, 0, 0), 0u);
    EXPECT_EQ(send(combo, cb_getcursel, 0, 0), 2u);
    // The closed field's arrows: from none to the first, or the last.
    send(combo, cb_setcursel, uint32_t(-1), 0);
    send(combo, wm_keydown, 0x28, 0);
    EXPECT_EQ(send(combo, cb_getcursel, 0, 0), 0u);
    add({"x", "y"});
    send(combo, cb_setcursel, uint32_t(-1), 0);
    send(combo, wm_keydown, 0x26, 0);
    EXPECT_EQ(send(combo, cb_getcursel, 0, 0), 1u);
    // Nothing has cleared the log since SetUp, so this covers both the selections set by message
    // and those made with the arrows on the closed box.
    EXPECT_TRUE(received(wm_command).empty());
    // The message's two parameters are printed in hexadecimal: 1 as 1h and 0x2A as 2Ah.
    EXPECT_EQ(fatal_of("__ComboboxWndProc", {combo, 0x148, 1, 0x2A}, "user32.dll"),
              "FATAL ERROR: cb_GETLBTEXT 1h, 2Ah\n");
}

TEST_F(combobox, the_list_rolls_down_on_the_clock)
{
    const uint32_t tall = make(windows::cbs_nointegralheight);
    // The helpers must follow the new box, whose style lets the list keep exactly 102 pixels
    // instead of whole 16-pixel lines.
    combo = tall;
    add({"1", "2", "3", "4", "5", "6", "7"});
    // A template height of 126 leaves 102 for the list.
    const int32_t rect[4] = {0, 0, 150, 126};
    std::memcpy(host(at(0x340)), rect, sizeof rect);
    // The box learns its template height from this message: 126 less the 24 of the field is the
    // list's 102.
    send(combo, windows_test::wm_nccalcsize, 0, at(0x340));
    send(combo, wm_syskeydown, 0x28, 0);
    ASSERT_NE(list(), 0u);
    // In screen coordinates the list starts under the field at 100 + 24 = 124 and ends at 124 +
    // 102 = 226.
    EXPECT_EQ(state().drop_rect, (wintypes::rect_t{100, 124, 250, 226}));
    EXPECT_EQ(wnd(list())->rect[3], 2);
    // The mode is 4 while the list rolls down and 3 once it is down; a first release that leaves
    // the list open makes it 1.
    EXPECT_EQ(list_box_state().combo_mode, 4u);
    EXPECT_EQ(list_box_state().count(), 7u);
    EXPECT_EQ(call("GetCapture", {}), list_box());
    EXPECT_EQ(call("GetFocus", {}), list_box());
    space_host.time += 100 * ms;
    // The timer message is sent by hand, and the height comes from the clock, not from a count of
    // timer messages.
    send(list(), wm_timer, 1, 0);
    EXPECT_EQ(wnd(list())->rect[3], 51);
    // The list box has its full height from the start and slides out from above: 51 - 102 = -51,
    // so its lower half shows first.
    EXPECT_EQ(wnd(list_box())->rect[1], -51);
    EXPECT_NE(state().drop_start, 0u);
    space_host.time += 100 * ms;
    send(list(), wm_timer, 1, 0);
    EXPECT_EQ(wnd(list())->rect[3], 102);
    EXPECT_EQ(wnd(list_box())->rect[1], 0);
    EXPECT_EQ(state().drop_start, 0u);
    EXPECT_EQ(list_box_state().combo_mode, 3u);
}

TEST_F(combobox, enter_picks_the_selected_item)
{
    add({"one", "two", "three"});
    call("SetFocus", {combo});
    procedures.clear_log();
    open();
    // With nothing selected the first Down takes item 0, so three of them reach item 2, each with
    // its own cbn_selchange.
    send(list_box(), wm_keydown, 0x28, 0);
    send(list_box(), wm_keydown, 0x28, 0);
    send(list_box(), wm_keydown, 0x28, 0);
    send(list_box(), wm_keydown, 0x0D, 0);
    EXPECT_EQ(commands(), (std::vector<uint32_t>{cbn_selchange, cbn_selchange, cbn_selchange, cbn_selendok,
                                                 cbn_setfocus, cbn_closeup}));
    EXPECT_EQ(send(combo, cb_getcursel, 0, 0), 2u);
    EXPECT_EQ(list(), 0u);
    EXPECT_EQ(call("GetFocus", {}), combo);
}

TEST_F(combobox, escape_closes_without_a_pick)
{
    add({"one"});
    send(combo, cb_setcursel, 0, 0);
    call("SetFocus", {combo});
    procedures.clear_log();
    // The message is sent directly because open() would drop the two notifications checked next.
    send(combo, cb_showdropdown, 1, 0);
    EXPECT_EQ(commands(), (std::vector<uint32_t>{cbn_dropdown, cbn_killfocus}));
    EXPECT_EQ(wnd(list())->get_long(0), combo);
    procedures.clear_log();
    // Opening again sends nothing.
    send(combo, cb_showdropdown, 1, 0);
    EXPECT_TRUE(commands().empty());
    send(list_box(), wm_keydown, 0x1B, 0);
    // Escape sends no cbn_selendcancel, unlike the release outside the list in the next test.
    EXPECT_EQ(commands(), (std::vector<uint32_t>{cbn_setfocus, cbn_closeup}));
    EXPECT_EQ(send(combo, cb_getcursel, 0, 0), 0u);
    // Closed during its roll-down, the button stays pressed.
    EXPECT_NE(state().drop_start, 0u);
    procedures.clear_log();
    send(combo, cb_showdropdown, 0, 0);
    EXPECT_TRUE(commands().empty());
}

TEST_F(combobox, a_release_outside_cancels)
{
    add({"one", "two"});
    send(combo, cb_setcursel, 1, 0);
    send(combo, wm_lbuttondown, 1, 5 << 16 | 5);
    ASSERT_NE(list(), 0u);
    // The handle is saved because list_box() cannot be read once the list has closed.
    const uint32_t box = list_box();
    procedures.clear_log();
    // The first release, above the list, only leaves it open.
    const uint32_t above = uint32_t(-10) << 16 | 5;
    send(box, wm_lbuttonup, 0, above);
    EXPECT_EQ(list_box_state().combo_mode, 1u);
    send(box, wm_lbuttondown, 1, above);
    send(box, wm_lbuttonup, 0, above);
    EXPECT_EQ(commands(), (std::vector<uint32_t>{cbn_selendcancel, cbn_setfocus, cbn_closeup}));
    EXPECT_EQ(send(combo, cb_getcursel, 0, 0), 1u);
    EXPECT_EQ(list(), 0u);
    EXPECT_EQ(call("GetCapture", {}), 0u);
}

// Pressing on the field, moving into the list once it is down and
// releasing on an item picks it in one motion; moving in while it still
// rolls down only leaves it open.
TEST_F(combobox, one_motion_picks_after_the_roll_down)
{
    add({"one", "two", "three"});
    for (const bool rolled_down : {false, true}) {
        SCOPED_TRACE(rolled_down);
        send(combo, wm_lbuttondown, 1, 5 << 16 | 5);
        ASSERT_NE(list(), 0u);
        const uint32_t box = list_box();
        if (rolled_down) {
            // The whole 200 milliseconds pass at once, so a single timer message ends the
            // roll-down.
            space_host.time += 200 * ms;
            send(list(), wm_timer, 1, 0);
        }
        procedures.clear_log();
        // With lines of 16 pixels, y = 20 falls in the second one, item 1.
        const uint32_t on_two = 20 << 16 | 5;
        send(box, wm_mousemove, 1, on_two);
        send(box, wm_lbuttonup, 0, on_two);
        if (!rolled_down) {
            EXPECT_EQ(list_box_state().combo_mode, 1u);
            EXPECT_TRUE(commands().empty());
            // Escape closes the list so that the second round opens a new one.
            send(list_box(), wm_keydown, 0x1B, 0);
            continue;
        }
        EXPECT_EQ(commands(), (std::vector<uint32_t>{cbn_selchange, cbn_selendok, cbn_setfocus, cbn_closeup}));
        EXPECT_EQ(send(combo, cb_getcursel, 0, 0), 1u);
    }
}

TEST_F(combobox, destroying_the_combo_box_takes_its_open_list)
{
    add({"one"});
    open();
    // Both handles are taken while the combo box exists, since the helpers reach them through its
    // state.
    const uint32_t dropped = list(), box = list_box();
    call("DestroyWindow", {combo});
    EXPECT_FALSE(wnd(dropped));
    EXPECT_FALSE(wnd(box));
    EXPECT_EQ(call("GetCapture", {}), 0u);
    EXPECT_TRUE(commands().empty());
}

TEST_F(combobox, a_list_without_its_combo_box_is_a_plain_window)
{
    // Made with no creation parameter, then handed a handle that is no
    // combo box's.
    const uint32_t orphan = control("__ComboLboxWndProc", 8, windows::ws_child, parent, 50, 50);
    EXPECT_TRUE(caller->timers.empty());
    // The parent is a live window of another kind, so it is not enough for the list to find that
    // the handle names a window.
    wnd(orphan)->long_entry(0)[0] = parent;
    send(orphan, wm_command, 1000 << 16, 0);
    send(orphan, wm_timer, 1, 0);
    EXPECT_TRUE(received(wm_command).empty());
    EXPECT_EQ(wnd(orphan)->rect[3], 50);
}

// The button beside the field, raised, then pressed while the list rolls
// down, its arrow one pixel further down and right.
TEST_F(combobox, the_button_on_the_screen)
{
    const int32_t x = 100, y = 100;
    send(combo, wm_paint, 0, 0);
    EXPECT_EQ(pixel(x + 129, y + 2), 0xFFD4D0C8u);
    EXPECT_EQ(pixel(x + 147, y + 21), 0xFF404040u);
    EXPECT_EQ(pixel(x + 130, y + 3), 0xFFFFFFFFu);
    EXPECT_EQ(pixel(x + 146, y + 20), 0xFF808080u);
    // The arrow's top row starts at (134, 10) and its tip is at (137, 13), so (138, 14) is still
    // face. Pressed, the tip moves onto that pixel and the old corner turns to face, which the
    // checks after open() look for.
    EXPECT_EQ(pixel(x + 134, y + 10), 0xFF000000u);
    EXPECT_EQ(pixel(x + 137, y + 13), 0xFF000000u);
    EXPECT_EQ(pixel(x + 138, y + 14), 0xFFD4D0C8u);
    // The focused field is filled with the highlight.
    call("SetFocus", {combo});
    // The highlight depends on the colour depth, so it is asked for instead of written out. The
    // column at 128, between the fill and the button, stays white.
    EXPECT_EQ(pixel(x + 10, y + 10), windows::selection_highlight(environment().display_mode.bits_per_pixel));
    EXPECT_EQ(pixel(x + 128, y + 10), 0xFFFFFFFFu);
    open();
    EXPECT_EQ(pixel(x + 129, y + 2), 0xFF808080u);
    EXPECT_EQ(pixel(x + 147, y + 21), 0xFF808080u);
    EXPECT_EQ(pixel(x + 130, y + 3), 0xFFD4D0C8u);
    EXPECT_EQ(pixel(x + 138, y + 14), 0xFF000000u);
    EXPECT_EQ(pixel(x + 134, y + 10), 0xFFD4D0C8u);
    // A border: the sunken frame, then a white ring two pixels wide at the
    // sides.
    const uint32_t bordered = make(windows::ws_border);
    // The second box is moved below the first, so its frame starts at y + 60 and the row at y + 70
    // crosses its left side clear of the corners.
    wnd(bordered)->move_to(0, 60);
    send(bordered, windows_test::wm_ncpaint, 1, 0);
    // The four columns are the 4 pixels that WM_NCCALCSIZE takes off the left side.
    const uint32_t ring[] = {0xFF808080u, 0xFF404040u, 0xFFFFFFFFu, 0xFFFFFFFFu};
    for (int32_t k = 0; k < 4; ++k)
        EXPECT_EQ(pixel(x + k, y + 70), ring[k]) << k;
    EXPECT_EQ(pixel(x + 10, y + 60 + 2), 0xFFFFFFFFu);
}

} // namespace
} // namespace windows_test
