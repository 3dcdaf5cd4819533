// The list view through its user32 row, under a parent whose procedure
// logs every notification: the messages' answers, the order of what the
// parent is told for clicks, vetoes and deletions, a parent that empties
// the list in the middle of a change, and the header and selection on the
// screen.

#include "tests/windows/controls/controls_fixture.h"

#include "windows/controls/control_colors.h"
#include "windows/core/windows.h"
#include "windows/gdi/font.h"
#include "windows/user/image_list.h"

#include "programs/listview_parent.h"

#include <sstream>

namespace windows_test {
namespace {

constexpr uint32_t wm_notify = 0x4E, wm_setfont = 0x30, wm_getdlgcode = 0x87, wm_ctlcolorlistbox = 0x134,
                   wm_lbuttondblclk = 0x203, wm_rbuttondown = 0x204;
constexpr uint32_t lvm_getbkcolor = 0x1000, lvm_setbkcolor = 0x1001, lvm_getimagelist = 0x1002,
                   lvm_setimagelist = 0x1003, lvm_getitemcount = 0x1004, lvm_getitema = 0x1005,
                   lvm_setitema = 0x1006, lvm_insertitema = 0x1007, lvm_deleteitem = 0x1008,
                   lvm_deleteallitems = 0x1009, lvm_getnextitem = 0x100C, lvm_getstringwidtha = 0x1011,
                   lvm_insertcolumna = 0x101B, lvm_getcolumnwidth = 0x101D, lvm_setcolumnwidth = 0x101E,
                   lvm_getcountperpage = 0x1028, lvm_setitemstate = 0x102B, lvm_getitemstate = 0x102C,
                   lvm_getitemtexta = 0x102D, lvm_setitemtexta = 0x102E, lvm_getselectedcount = 0x1032,
                   lvm_setextendedlistviewstyle = 0x1036, lvm_getextendedlistviewstyle = 0x1037,
                   lvm_insertitemw = 0x104D;
constexpr uint32_t lvn_itemchanging = 0xFFFFFF9C, lvn_deleteallitems = 0xFFFFFF98;
constexpr uint32_t lvif_text = 1, lvif_param = 4, lvif_state = 8, lvis_focused = 1, lvis_selected = 2;
constexpr uint32_t lvs_nosortheader = 0x8000;
constexpr uint32_t parent_base = 0x610000;

struct parent_row_t {
    uint32_t msg, wparam, code, item, subitem, new_state, old_state, changed, x, y, lparam, key_flags;
};
static_assert(sizeof(parent_row_t) == 48);

struct listview : controls_fixture_t {
    void SetUp() override
    {
        controls_fixture_t::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const windows::windows_process_t::reservation_t page = process().reserve_virtual(0x2000, parent_base);
        ASSERT_EQ(page.address, parent_base);
        parent_host = page.host;
        std::memcpy(parent_host, programs::listview_parent, sizeof programs::listview_parent);
        const uint32_t stubs[2] = {process().get_proc_address("user32.dll", "SendMessageA"),
                                   process().get_proc_address("user32.dll", "DefWindowProcA")};
        std::memcpy(parent_host + 0x400, stubs, sizeof stubs);
        parent = create(0, windows::ws_popup | windows::ws_visible, 100, 100, 300, 200);
        *wnd(parent)->long_entry(windows::gwl_wndproc) = parent_base;
        font = files_fixture_t::call("CreateFontA", {8, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, 0}, "gdi32.dll").eax;
    }
    uint32_t make(uint32_t style = 0, int32_t cx = 200, int32_t cy = 100)
    {
        const uint32_t made =
            control("__ListviewWndProc", 0, windows::ws_child | windows::ws_visible | style, parent, cx, cy);
        *wnd(made)->long_entry(windows::gwl_id) = 7;
        send(made, wm_setfont, font, 0);
        clear_parent_log();
        return made;
    }
    // LVM_INSERTITEMA of a text item with the lParam; its index.
    uint32_t insert(uint32_t list, const char* text, uint32_t index = 0xFFFFFFFF, uint32_t param = 0)
    {
        const uint32_t lvitem[10] = {lvif_text | lvif_param, index, 0, 0, 0, put(at(0x980), text), 0, 0, param, 0};
        std::memcpy(host(at(0x900)), lvitem, sizeof lvitem);
        return send(list, lvm_insertitema, 0, at(0x900));
    }
    uint32_t set_state(uint32_t list, uint32_t index, uint32_t state, uint32_t mask)
    {
        const uint32_t lvitem[5] = {lvif_state, index, 0, state, mask};
        std::memcpy(host(at(0x900)), lvitem, sizeof lvitem);
        return send(list, lvm_setitemstate, index, at(0x900));
    }
    uint32_t state_of(uint32_t list, uint32_t index) { return send(list, lvm_getitemstate, index, 0xFFFFFFFF); }
    std::string text_of(uint32_t list, uint32_t index, uint32_t subitem)
    {
        const uint32_t lvitem[7] = {0, 0, subitem, 0, 0, at(0xA00), 64};
        std::memcpy(host(at(0x900)), lvitem, sizeof lvitem);
        std::memset(host(at(0xA00)), '#', 8);
        if (send(list, lvm_getitemtexta, index, at(0x900)) == 0 && *host(at(0xA00)) == '#')
            return "-";
        return reinterpret_cast<const char*>(host(at(0xA00)));
    }
    uint32_t click(uint32_t list, uint32_t msg, int32_t x, int32_t y)
    {
        return send(list, msg, 1, uint32_t(y) << 16 | (uint32_t(x) & 0xFFFF));
    }
    // The parent's rows at 610800h.
    std::vector<parent_row_t> parent_log() const
    {
        uint32_t count;
        std::memcpy(&count, parent_host + 0x408, 4);
        const auto* first = reinterpret_cast<const parent_row_t*>(parent_host + 0x800);
        return std::vector<parent_row_t>(first, first + count);
    }
    void clear_parent_log() { std::memset(parent_host + 0x408, 0, 4); }
    // Rows {code, answer, msg, wParam} for WM_NOTIFY.
    void answer(std::initializer_list<std::array<uint32_t, 4>> rows)
    {
        std::memset(parent_host + 0x420, 0, 0x80);
        std::memcpy(parent_host + 0x420, rows.begin(), rows.size() * 16);
    }
    // What the parent was told, one word a notification ("changing 3 0>3"
    // for item 3's change of state from 0 to 3) and "paint" for each
    // WM_CTLCOLORLISTBOX of a paint.
    std::string told() const
    {
        std::ostringstream out;
        for (const parent_row_t& row : parent_log()) {
            if (row.msg == wm_ctlcolorlistbox)
                out << "paint ";
            if (row.msg != wm_notify)
                continue;
            switch (int32_t(row.code)) {
            case -2: out << "click " << int32_t(row.item) << "." << row.subitem; break;
            case -3: out << "dblclk " << int32_t(row.item); break;
            case -4: out << "return"; break;
            case -5: out << "rclick " << int32_t(row.item); break;
            case -7: out << "setfocus"; break;
            case -8: out << "killfocus"; break;
            case -16: out << "released"; break;
            case -100: out << "changing " << int32_t(row.item) << " " << row.old_state << ">" << row.new_state; break;
            case -101: out << "changed " << int32_t(row.item) << " " << row.old_state << ">" << row.new_state; break;
            case -102: out << "insert " << int32_t(row.item); break;
            case -103: out << "delete " << int32_t(row.item) << "/" << row.lparam; break;
            case -104: out << "deleteall " << int32_t(row.item); break;
            case -155: out << "key " << std::hex << row.item << std::dec; break;
            default: out << "code " << int32_t(row.code); break;
            }
            out << " ";
        }
        std::string text = out.str();
        if (!text.empty())
            text.pop_back();
        return text;
    }
    // The font's row height, header 13 under it with sort buttons.
    int32_t row_height() { return windows::lookup_as<windows::font_t>(*process().handles, font)->height(); }

    uint8_t* parent_host = nullptr;
    uint32_t parent = 0, font = 0;
};

TEST_F(listview, a_new_control_and_its_plain_answers)
{
    const uint32_t list = make();
    EXPECT_EQ(send(list, lvm_getitemcount, 0, 0), 0u);
    EXPECT_EQ(send(list, lvm_getbkcolor, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(send(list, lvm_getnextitem, 0xFFFFFFFF, 0), 0xFFFFFFFFu);
    EXPECT_EQ(send(list, lvm_setbkcolor, 0, 0x00112233), 0xFFFFFFFFu);
    EXPECT_EQ(send(list, lvm_getbkcolor, 0, 0), 0x00112233u);
    EXPECT_EQ(send(list, wm_getdlgcode, 0, 0), 0x81u);
    EXPECT_EQ(send(list, lvm_getextendedlistviewstyle, 0, 0), 0u);
    EXPECT_EQ(send(list, lvm_setextendedlistviewstyle, 0, 0x21), 0u);
    EXPECT_EQ(send(list, lvm_setextendedlistviewstyle, 1, 0), 0x21u);
    EXPECT_EQ(send(list, lvm_getextendedlistviewstyle, 0, 0), 0x20u);
    // Image-list slots keep any value; 4 and up have none.
    EXPECT_EQ(send(list, lvm_setimagelist, 1, 0x1234), 0u);
    EXPECT_EQ(send(list, lvm_setimagelist, 1, 0), 0x1234u);
    EXPECT_EQ(send(list, lvm_setimagelist, 4, 0x55), 0u);
    EXPECT_EQ(send(list, lvm_getimagelist, 4, 0), 0u);
    // With an 8-pixel font: a header of 13, a page of (100 - 13) / 8 rows.
    if (row_height() == 8)
        EXPECT_EQ(send(list, lvm_getcountperpage, 0, 0), 10u);
    EXPECT_EQ(send(list, lvm_getstringwidtha, 0, put(at(0x980), "")), 0u);
    EXPECT_GT(send(list, lvm_getstringwidtha, 0, put(at(0x980), "abc")), 0u);
    // Unnamed numbers go to the default procedure, named ones stop.
    EXPECT_EQ(send(list, 0x1020, 0, 0), 0u);
    EXPECT_EQ(fatal_of("__ListviewWndProc", {list, 0x1030, 0x12, 0xAB}, "user32.dll"),
              "FATAL ERROR: lvm_SORTITEMS 12h, ABh\n");
    EXPECT_EQ(fatal_of("__ListviewWndProc", {list, 0x10D3, 0, 1}, "user32.dll"),
              "FATAL ERROR: lvm_GETNEXTITEMINDEX 0h, 1h\n");
}

TEST_F(listview, items_texts_and_columns)
{
    const uint32_t list = make();
    EXPECT_EQ(insert(list, "a", 0xFFFFFFFF, 10), 0u);
    EXPECT_EQ(insert(list, "b", 99, 11), 1u);
    EXPECT_EQ(insert(list, "c", 0, 12), 0u);
    EXPECT_EQ(told(), "insert 0 paint insert 1 paint insert 0 paint");
    // The wide form reads UTF-16.
    const uint32_t wide[10] = {lvif_text, 1, 0, 0, 0, put(at(0x980), std::u16string(u"w\u00e9")), 0, 0, 0, 0};
    std::memcpy(host(at(0x900)), wide, sizeof wide);
    EXPECT_EQ(send(list, lvm_insertitemw, 0, at(0x900)), 1u);
    EXPECT_EQ(text_of(list, 1, 0), "w\xE9");

    // Subitem 3 of an item with one text: four texts, the middle ones empty.
    const uint32_t set[6] = {0, 0, 3, 0, 0, put(at(0x980), "three")};
    std::memcpy(host(at(0x900)), set, sizeof set);
    EXPECT_EQ(send(list, lvm_setitemtexta, 0, at(0x900)), 1u);
    EXPECT_EQ(send(list, lvm_setitemtexta, 9, at(0x900)), 0u);
    EXPECT_EQ(text_of(list, 0, 3), "three");
    EXPECT_EQ(text_of(list, 0, 2), "");
    EXPECT_EQ(text_of(list, 0, 4), "-");
    EXPECT_EQ(text_of(list, 9, 0), "-");
    // Subitems from 1,024 are refused.
    const uint32_t far_out[6] = {0, 0, 0x7FFFFFFF, 0, 0, at(0x980)};
    std::memcpy(host(at(0x900)), far_out, sizeof far_out);
    EXPECT_EQ(send(list, lvm_setitemtexta, 0, at(0x900)), 1u);
    EXPECT_EQ(text_of(list, 0, 4), "-");

    // LVM_GETITEMA writes the fields the mask asks for; a text subitem
    // outside the texts writes nothing at all.
    const uint32_t get[10] = {lvif_param | lvif_state, 2, 0, 0, 0xFF, 0, 0, 0, 0xDEAD, 0};
    std::memcpy(host(at(0x900)), get, sizeof get);
    EXPECT_EQ(send(list, lvm_getitema, 2, at(0x900)), 1u);
    EXPECT_EQ(word_at(0x920), 10u);
    const uint32_t bad_text[10] = {lvif_text | lvif_param, 2, 5, 0, 0, at(0xA00), 64, 0, 0xDEAD, 0};
    std::memcpy(host(at(0x900)), bad_text, sizeof bad_text);
    EXPECT_EQ(send(list, lvm_getitema, 2, at(0x900)), 0u);
    EXPECT_EQ(word_at(0x920), 0xDEADu);
    // LVM_SETITEMA's lParam; a bad index changes nothing.
    const uint32_t param[10] = {lvif_param, 3, 0, 0, 0, 0, 0, 0, 77, 0};
    std::memcpy(host(at(0x900)), param, sizeof param);
    EXPECT_EQ(send(list, lvm_setitema, 0, at(0x900)), 1u);
    const uint32_t param_bad[10] = {lvif_param, 4, 0, 0, 0, 0, 0, 0, 77, 0};
    std::memcpy(host(at(0x900)), param_bad, sizeof param_bad);
    EXPECT_EQ(send(list, lvm_setitema, 0, at(0x900)), 0u);
    clear_parent_log();
    EXPECT_EQ(send(list, lvm_deleteitem, 3, 0), 1u);
    EXPECT_EQ(send(list, lvm_deleteitem, 3, 0), 0u);
    EXPECT_EQ(told(), "delete 3/77 paint");

    // Columns: position 0 is always left-aligned; -2 fills the client area
    // with the last column.
    const uint32_t column[8] = {4, 1, 100, put(at(0x980), "Name"), 0, 0, 0, 0};
    std::memcpy(host(at(0x900)), column, sizeof column);
    EXPECT_EQ(send(list, lvm_insertcolumna, 0, at(0x900)), 0u);
    EXPECT_EQ(send(list, lvm_insertcolumna, 5, at(0x900)), 1u);
    EXPECT_EQ(send(list, lvm_setcolumnwidth, 1, 0xFFFFFFFE), 1u);
    EXPECT_EQ(send(list, lvm_getcolumnwidth, 1, 0), 100u);
    EXPECT_EQ(send(list, lvm_setcolumnwidth, 0, 40), 1u);
    EXPECT_EQ(send(list, lvm_setcolumnwidth, 1, 0xFFFFFFFE), 1u);
    EXPECT_EQ(send(list, lvm_getcolumnwidth, 1, 0), 160u);
    EXPECT_EQ(send(list, lvm_setcolumnwidth, 2, 10), 0u);
    EXPECT_EQ(send(list, lvm_getcolumnwidth, 2, 0), 0u);
}

TEST_F(listview, state_changes_notify_and_a_veto_keeps_the_state)
{
    const uint32_t list = make();
    for (const char* text : {"a", "b", "c", "d", "e"})
        insert(list, text);
    clear_parent_log();
    EXPECT_EQ(set_state(list, 1, lvis_selected, lvis_selected), 1u);
    EXPECT_EQ(set_state(list, 1, lvis_selected, lvis_selected), 1u);
    EXPECT_EQ(set_state(list, 9, lvis_selected, lvis_selected), 1u);
    EXPECT_EQ(told(), "changing 1 0>2 changed 1 0>2 paint paint paint");
    set_state(list, 3, 0xFFFFFFFF, lvis_selected);
    EXPECT_EQ(send(list, lvm_getselectedcount, 0, 0), 2u);
    EXPECT_EQ(send(list, lvm_getnextitem, 0xFFFFFFFF, lvis_selected), 1u);
    EXPECT_EQ(send(list, lvm_getnextitem, 1, lvis_selected), 3u);
    EXPECT_EQ(send(list, lvm_getnextitem, 3, lvis_selected), 0xFFFFFFFFu);
    EXPECT_EQ(send(list, lvm_getnextitem, 4, 0), 0xFFFFFFFFu);

    // A parent answering 1 to LVN_ITEMCHANGING keeps the state, and no
    // LVN_ITEMCHANGED follows.
    answer({{lvn_itemchanging, 1, 0, 0}});
    clear_parent_log();
    set_state(list, 0, lvis_selected, lvis_selected);
    EXPECT_EQ(state_of(list, 0), 0u);
    EXPECT_EQ(told(), "changing 0 0>2 paint");
    // Index -1 changes every item and tells only the change, once.
    clear_parent_log();
    set_state(list, 0xFFFFFFFF, lvis_focused, lvis_focused | lvis_selected);
    EXPECT_EQ(told(), "changed -1 0>0 paint");
    EXPECT_EQ(send(list, lvm_getselectedcount, 0, 0), 0u);
    EXPECT_EQ(state_of(list, 4), lvis_focused);
}

TEST_F(listview, a_click_moves_the_selection_with_its_notifications)
{
    const uint32_t list = make();
    for (const char* text : {"a", "b", "c", "d", "e"})
        insert(list, text);
    set_state(list, 0, 3, 3);
    clear_parent_log();
    const int32_t row = row_height(), header = row + 5;
    click(list, wm_lbuttondown, 60, header + 3 * row + 1);
    // The focus comes first and repaints; then NM_CLICK, item 0 loses both
    // bits, item 3 gains them, each through LVM_SETITEMSTATE, which
    // repaints, and the click's own repaint.
    EXPECT_EQ(told(), "setfocus paint click 3.0 changing 0 3>0 changed 0 3>0 paint changing 3 0>3 changed 3 0>3 paint "
                      "paint");
    EXPECT_EQ(state_of(list, 3), 3u);
    EXPECT_EQ(state_of(list, 0), 0u);
    clear_parent_log();
    click(list, wm_lbuttonup, 60, header + 3 * row + 1);
    EXPECT_EQ(told(), "released");
    // The item already selected and focused: NM_CLICK alone, no repaint.
    clear_parent_log();
    click(list, wm_lbuttondown, 60, header + 3 * row + 1);
    EXPECT_EQ(told(), "click 3.0");
    // Below the last item: the selection goes; NM_CLICK carries item 0.
    clear_parent_log();
    click(list, wm_lbuttondown, 60, header + 7 * row);
    EXPECT_EQ(told(), "click 0.0 changing 3 3>0 changed 3 3>0 paint paint");
    EXPECT_EQ(send(list, lvm_getselectedcount, 0, 0), 0u);
    // Double and right clicks tell the parent and leave the selection.
    clear_parent_log();
    click(list, wm_lbuttondblclk, 60, header + 1);
    click(list, wm_rbuttondown, 60, header + row + 1);
    EXPECT_EQ(told(), "dblclk 0 rclick 1");
    EXPECT_EQ(send(list, lvm_getselectedcount, 0, 0), 0u);
    // Keys: LVN_KEYDOWN first; Down from no selection selects item 0, End
    // the last, Down there nothing more.
    clear_parent_log();
    for (uint32_t key : {0x28u, 0x23u, 0x28u, 0x0Du})
        send(list, wm_keydown, key, 0);
    EXPECT_EQ(told(), "key 28 changing 0 0>3 changed 0 0>3 paint paint key 23 changing 0 3>0 changed 0 3>0 paint "
                      "changing 4 0>3 changed 4 0>3 paint paint key 28 key d return");
}

TEST_F(listview, delete_all_goes_from_the_last_item_and_repaints_once)
{
    const uint32_t list = make();
    for (uint32_t i = 0; i < 3; ++i)
        insert(list, "x", i, 20 + i);
    clear_parent_log();
    EXPECT_EQ(send(list, lvm_deleteallitems, 0, 0), 1u);
    EXPECT_EQ(told(), "deleteall -1 delete 2/22 delete 1/21 delete 0/20 paint");
    EXPECT_EQ(send(list, lvm_getitemcount, 0, 0), 0u);
    // A parent answering LVN_DELETEALLITEMS takes them without a word each.
    for (uint32_t i = 0; i < 3; ++i)
        insert(list, "x", i, 20 + i);
    answer({{lvn_deleteallitems, 1, 0, 0}});
    clear_parent_log();
    EXPECT_EQ(send(list, lvm_deleteallitems, 0, 0), 1u);
    EXPECT_EQ(told(), "deleteall -1 paint");
    EXPECT_EQ(send(list, lvm_getitemcount, 0, 0), 0u);
}

// The parent empties the list while it is asked about a change: the
// control finds no item any more and stops, on the mouse's path too.
TEST_F(listview, a_parent_deleting_inside_itemchanging)
{
    const uint32_t list = make();
    for (const char* text : {"a", "b", "c"})
        insert(list, text);
    answer({{lvn_itemchanging, 0, lvm_deleteallitems, 0}});
    clear_parent_log();
    set_state(list, 2, lvis_selected, lvis_selected);
    EXPECT_EQ(send(list, lvm_getitemcount, 0, 0), 0u);
    EXPECT_EQ(told(), "changing 2 0>2 deleteall -1 delete 2/0 delete 1/0 delete 0/0 paint paint");

    for (const char* text : {"a", "b", "c"})
        insert(list, text);
    set_state(list, 0, 3, 3);
    answer({{lvn_itemchanging, 0, lvm_deleteallitems, 0}});
    clear_parent_log();
    click(list, wm_lbuttondown, 60, row_height() + 5 + 2 * row_height());
    EXPECT_EQ(send(list, lvm_getitemcount, 0, 0), 0u);
    EXPECT_EQ(told(), "setfocus paint click 2.0 changing 0 3>0 deleteall -1 delete 2/0 delete 1/0 delete 0/0 paint paint "
                      "paint");
}

// The vertical bar shows while the items overflow the page, with the
// range past the last full page; keys and WM_VSCROLL move its thumb.
TEST_F(listview, the_bar_follows_the_items_and_the_top_row)
{
    constexpr uint32_t sbs_vert = 1, sb_vert = 1, sbm_getscrollinfo = 0xEA, wm_windowposchanged = 0x47;
    const uint32_t list = make();
    const uint32_t bar = control("__ScrollbarWndProc", 80, windows::ws_child | sbs_vert, list, 16, 100);
    send(bar, wm_windowposchanged, 0, 0);
    wnd(list)->vscroll = wnd(bar);
    wnd(bar)->nonclient = 1;
    const int32_t page = int32_t(send(list, lvm_getcountperpage, 0, 0));
    ASSERT_GT(page, 0);
    const int32_t n = page + 15;
    for (int32_t i = 0; i < n; ++i)
        insert(list, "x");
    const auto shown = [&] { return (wnd(bar)->style() & windows::ws_visible) != 0; };
    const auto info = [&] {
        const uint32_t empty[7] = {28, 0x17, 0, 0, 0, 0, 0};
        std::memcpy(host(at(0xB00)), empty, sizeof empty);
        send(bar, sbm_getscrollinfo, 0, at(0xB00));
        return std::vector<uint32_t>{word_at(0xB0C), word_at(0xB10), word_at(0xB14)};
    };
    EXPECT_TRUE(shown());
    EXPECT_EQ(info(), (std::vector<uint32_t>{15, uint32_t(page), 0}));
    // Keys keep the selection in view: the item a page past the top puts
    // the top one row down.
    send(list, wm_keydown, 0x24, 0);
    for (int32_t i = 0; i < page; ++i)
        send(list, wm_keydown, 0x28, 0);
    EXPECT_EQ(info()[2], 1u);
    send(list, wm_vscroll, 7, 0);
    EXPECT_EQ(info()[2], 15u);
    send(list, wm_vscroll, 5 | 40 << 16, 0);
    EXPECT_EQ(info()[2], 15u);
    // Deleting the overflow hides the bar; the top row stays until scrolled.
    for (int32_t i = 0; i < 15; ++i)
        send(list, lvm_deleteitem, 0, 0);
    EXPECT_FALSE(shown());
    EXPECT_EQ(info()[0], 0u);
    EXPECT_EQ(call("GetScrollPos", {list, sb_vert}), 15u);
    send(list, wm_vscroll, 0, 0);
    EXPECT_EQ(call("GetScrollPos", {list, sb_vert}), 0u);
    // An item on the page moves nothing; one before the first is not
    // checked against the items, and the rows then start one lower.
    EXPECT_EQ(send(list, 0x1013, 1, 0), 1u);
    EXPECT_EQ(call("GetScrollPos", {list, sb_vert}), 0u);
    EXPECT_EQ(send(list, 0x1013, 0xFFFFFFFF, 0), 1u);
    send(list, windows_test::wm_enable, 1, 0);
    const int32_t point[2] = {60, row_height() + 5 + row_height() + 1};
    std::memcpy(host(at(0xB00)), point, sizeof point);
    EXPECT_EQ(send(list, 0x1012, 0, at(0xB00)), 0u);
}

// A small image list sets the row height and the icon's hit; the control
// destroys a list it owns with its window, and leaves a shared one.
TEST_F(listview, small_images_and_who_destroys_them)
{
    constexpr uint32_t lvs_shareimagelists = 0x40, lvm_hittest = 0x1012, lvht_onitemicon = 2;
    const auto image_list = [&] {
        return files_fixture_t::call("ImageList_Create", {16, 16, 0, 4, 4}, "comctl32.dll").eax;
    };
    const auto alive = [&](uint32_t handle) {
        const live_handle_t<windows::imagelist_t> held =
            windows::lookup_as<windows::imagelist_t>(*process().handles, handle);
        return held && held->ref_count > 0;
    };
    const uint32_t owned = image_list(), shared = image_list();
    const uint32_t list = make(), sharing = make(lvs_shareimagelists);
    EXPECT_EQ(send(list, lvm_setimagelist, 1, owned), 0u);
    EXPECT_EQ(send(sharing, lvm_setimagelist, 1, shared), 0u);
    EXPECT_EQ(send(list, lvm_getimagelist, 1, 0), owned);
    insert(list, "a");
    insert(list, "b");
    const int32_t row = std::max(row_height(), 17);
    EXPECT_EQ(send(list, lvm_getcountperpage, 0, 0), uint32_t((100 - row_height() - 5) / row));
    const int32_t info[5] = {5, row_height() + 5 + row + 1, 0, 0, 0};
    std::memcpy(host(at(0xB00)), info, sizeof info);
    EXPECT_EQ(send(list, lvm_hittest, 0, at(0xB00)), 1u);
    EXPECT_EQ(word_at(0xB08), lvht_onitemicon);
    EXPECT_EQ(word_at(0xB0C), 1u);

    send(list, wm_ncdestroy, 0, 0);
    send(sharing, wm_ncdestroy, 0, 0);
    EXPECT_FALSE(alive(owned));
    EXPECT_TRUE(alive(shared));
    EXPECT_EQ(send(list, lvm_getimagelist, 1, 0), 0u);
}

// An image list far taller than its icon draws the icon scaled into the
// row, cut to the window, with nothing of the icon's own size mistaken for
// the rendering.
TEST_F(listview, a_tall_image_list_scales_its_icon_into_the_row)
{
    constexpr uint32_t lvs_nocolumnheader = 0x4000, ilc_color32 = 0x20, lvif_image = 2;
    const uint32_t planes = at(0xC00);
    std::memset(host(planes), 0, 128);
    std::memset(host(planes + 128), 0, 128);
    // AND 0 and XOR 0: opaque black.
    const uint32_t cursor =
        files_fixture_t::call("CreateCursor", {0, 0, 0, 32, 32, planes, planes + 128}, "user32.dll").eax;
    ASSERT_NE(cursor, 0u);
    const uint32_t images =
        files_fixture_t::call("ImageList_Create", {33, 65568, ilc_color32, 1, 1}, "comctl32.dll").eax;
    ASSERT_EQ(files_fixture_t::call("ImageList_ReplaceIcon", {images, 0xFFFFFFFF, cursor}, "comctl32.dll").eax, 0u);
    const uint32_t list = make(lvs_nocolumnheader, 150, 60);
    send(list, lvm_setimagelist, 1, images);
    const uint32_t column[8] = {4, 0, 100, put(at(0x980), "Name"), 0, 0, 0, 0};
    std::memcpy(host(at(0x900)), column, sizeof column);
    send(list, lvm_insertcolumna, 0, at(0x900));
    const uint32_t item[10] = {lvif_text | lvif_image, 0, 0, 0, 0, put(at(0x980), "ab"), 0, 0, 0, 0};
    std::memcpy(host(at(0x900)), item, sizeof item);
    ASSERT_EQ(send(list, lvm_insertitema, 0, at(0x900)), 0u);
    send(list, windows_test::wm_enable, 1, 0);
    const int32_t x0 = 100, y0 = 100, icon_left = 2;
    for (const int32_t y : {0, 31, 32, 59})
        for (const int32_t x : {0, 16, 32}) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            EXPECT_EQ(pixel(x0 + icon_left + x, y0 + y), 0u);
        }
    EXPECT_EQ(pixel(x0 + icon_left - 1, y0 + 40), windows::control_white);
}

// The header cell with its separator and frame, and the selection behind
// the text of column 0 from C.left - 2 to C.right + 6, in the focused and
// the unfocused colour.
TEST_F(listview, header_and_selection_on_the_screen)
{
    const uint32_t list = make();
    const int32_t h = row_height();
    ASSERT_GT(h, 0);
    const uint32_t column[8] = {4, 0, 100, put(at(0x980), "Name"), 0, 0, 0, 0};
    std::memcpy(host(at(0x900)), column, sizeof column);
    send(list, lvm_insertcolumna, 0, at(0x900));
    insert(list, "ab");
    insert(list, "cd", 1);
    const int32_t text_width = int32_t(send(list, lvm_getstringwidtha, 0, put(at(0x980), "ab")));
    set_state(list, 0, lvis_selected, lvis_selected);
    const int32_t x0 = 100, y0 = 100, hb = h + 2, row = h + 5, mid = row + h / 2;
    const uint32_t face = windows::control_face, white = windows::control_white;
    // The header: the face, the cell's white top left and grey bottom
    // right, the separator line below; the open cell after the column
    // starts white.
    EXPECT_EQ(pixel(x0 + 0, y0 + 0), white);
    EXPECT_EQ(pixel(x0 + 98, y0 + hb - 1), windows::control_shadow);
    EXPECT_EQ(pixel(x0 + 100, y0 + 1), white);
    EXPECT_EQ(pixel(x0 + 99, y0 + 1), face);
    EXPECT_EQ(pixel(x0 + 150, y0 + hb), windows::control_dark_shadow);
    EXPECT_EQ(pixel(x0 + 97, y0 + 2), face);
    EXPECT_EQ(pixel(x0 + 150, y0 + 2), face);
    // Unfocused, the selection is the face colour, text starting at 4.
    const int32_t left = 4 - 2, right = 4 + text_width + 6;
    EXPECT_EQ(pixel(x0 + left - 1, y0 + mid), white);
    EXPECT_EQ(pixel(x0 + left, y0 + mid), face);
    EXPECT_EQ(pixel(x0 + right - 1, y0 + mid), face);
    EXPECT_EQ(pixel(x0 + right, y0 + mid), white);
    EXPECT_EQ(pixel(x0 + left, y0 + mid + h), white);
    // Focused: the highlight, the text in white.
    send(list, windows_test::wm_setfocus, 0, 0);
    const uint32_t highlight = windows::selection_highlight(process().owner->display_mode.bits_per_pixel);
    EXPECT_EQ(pixel(x0 + left - 1, y0 + mid), white);
    EXPECT_EQ(pixel(x0 + right - 2, y0 + mid), highlight);
    EXPECT_EQ(pixel(x0 + right, y0 + mid), white);
    bool white_text = false;
    for (int32_t x = 4; x < 4 + text_width; ++x)
        for (int32_t y = row; y < row + h; ++y)
            white_text |= pixel(x0 + x, y0 + y) == white;
    EXPECT_TRUE(white_text);

    // Without sort buttons no line runs under the header's frame.
    const uint32_t flat = make(lvs_nosortheader, 150, 60);
    send(flat, windows_test::wm_enable, 1, 0);
    EXPECT_EQ(pixel(x0 + 120, y0 + hb - 1), windows::control_shadow);
    EXPECT_EQ(pixel(x0 + 120, y0 + hb), white);

    // Without a header the brush fills everything and row 0 starts at 0.
    constexpr uint32_t lvs_nocolumnheader = 0x4000;
    const uint32_t bare = make(lvs_nocolumnheader, 150, 60);
    std::memcpy(host(at(0x900)), column, sizeof column);
    send(bare, lvm_insertcolumna, 0, at(0x900));
    insert(bare, "ab");
    set_state(bare, 0, lvis_selected, lvis_selected);
    EXPECT_EQ(pixel(x0 + 120, y0 + 1), white);
    EXPECT_EQ(pixel(x0 + left, y0 + h / 2), face);
    EXPECT_EQ(pixel(x0 + right, y0 + h / 2), white);
    EXPECT_EQ(pixel(x0 + left, y0 + h + 1), white);
}

} // namespace
} // namespace windows_test
