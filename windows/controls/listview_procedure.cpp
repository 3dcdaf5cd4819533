// The "SysListView32" class: a report view of items and columns, its LVM_
// messages and what it tells its parent.

#include "windows/controls/control_colors.h"
#include "windows/controls/control_state.h"
#include "windows/controls/keyed_items.h"
#include "windows/controls/listview_control.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/font.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/image_list.h"
#include "windows/user/window.h"

#include <algorithm>

namespace windows {

using namespace listview;

namespace {

// Bits of the item mask, word 0 of an LVITEM. A set bit says that the matching field takes part in
// the message; fields without their bit are left alone.
constexpr uint32_t lvif_text = 1, lvif_image = 2, lvif_param = 4, lvif_state = 8, lvif_indent = 0x10,
                   lvif_groupid = 0x100, lvif_columns = 0x200, lvif_colfmt = 0x10000;
// With any of the three wider bits in its mask a column structure is read as 44 bytes, otherwise
// as 32.
constexpr uint32_t lvcf_text = 4, lvcf_wider = 0x40 | 0x80 | 0x100;
// The 12-byte header (window, control id, code) and eight words: 12 + 8 * 4 = 44.
constexpr uint32_t nmlistview_size = 44;

// The LVM_ numbers the published headers name that this control does not
// build; each stops the machine.
constexpr named_stop_t stops[] = {
    {0x100A, "lvm_GETCALLBACKMASK %Xh, %Xh"}, {0x100B, "lvm_SETCALLBACKMASK %Xh, %Xh"},
    {0x100D, "lvm_FINDITEMA %Xh, %Xh"}, {0x100E, "lvm_GETITEMRECT %Xh, %Xh"},
    {0x100F, "lvm_SETITEMPOSITION %Xh, %Xh"}, {0x1010, "lvm_GETITEMPOSITION %Xh, %Xh"},
    {0x1014, "lvm_SCROLL %Xh, %Xh"}, {0x1015, "lvm_REDRAWITEMS %Xh, %Xh"},
    {0x1016, "lvm_ARRANGE %Xh, %Xh"}, {0x1017, "lvm_EDITLABELA %Xh, %Xh"},
    {0x1018, "lvm_GETEDITCONTROL %Xh, %Xh"}, {0x1019, "lvm_GETCOLUMNA %Xh, %Xh"},
    {0x101A, "lvm_SETCOLUMNA %Xh, %Xh"}, {0x101C, "lvm_DELETECOLUMN %Xh, %Xh"},
    {0x101F, "lvm_GETHEADER %Xh, %Xh"}, {0x1021, "lvm_CREATEDRAGIMAGE %Xh, %Xh"},
    {0x1022, "lvm_GETVIEWRECT %Xh, %Xh"}, {0x1023, "lvm_GETTEXTCOLOR %Xh, %Xh"},
    {0x1024, "lvm_SETTEXTCOLOR %Xh, %Xh"}, {0x1025, "lvm_GETTEXTBKCOLOR %Xh, %Xh"},
    {0x1026, "lvm_SETTEXTBKCOLOR %Xh, %Xh"}, {0x1027, "lvm_GETTOPINDEX %Xh, %Xh"},
    {0x1029, "lvm_GETORIGIN %Xh, %Xh"}, {0x102A, "lvm_UPDATE %Xh, %Xh"},
    {0x102F, "lvm_SETITEMCOUNT %Xh, %Xh"}, {0x1030, "lvm_SORTITEMS %Xh, %Xh"},
    {0x1031, "lvm_SETITEMPOSITION32 %Xh, %Xh"}, {0x1033, "lvm_GETITEMSPACING %Xh, %Xh"},
    {0x1034, "lvm_GETISEARCHSTRINGA %Xh, %Xh"}, {0x1035, "lvm_SETICONSPACING %Xh, %Xh"},
    {0x1038, "lvm_GETSUBITEMRECT %Xh, %Xh"}, {0x103A, "lvm_SETCOLUMNORDERARRAY %Xh, %Xh"},
    {0x103B, "lvm_GETCOLUMNORDERARRAY %Xh, %Xh"}, {0x103C, "lvm_SETHOTITEM %Xh, %Xh"},
    {0x103D, "lvm_GETHOTITEM %Xh, %Xh"}, {0x103E, "lvm_SETHOTCURSOR %Xh, %Xh"},
    {0x103F, "lvm_GETHOTCURSOR %Xh, %Xh"}, {0x1040, "lvm_APPROXIMATEVIEWRECT %Xh, %Xh"},
    {0x1041, "lvm_SETWORKAREAS %Xh, %Xh"}, {0x1042, "lvm_GETSELECTIONMARK %Xh, %Xh"},
    {0x1043, "lvm_SETSELECTIONMARK %Xh, %Xh"}, {0x1044, "lvm_SETBKIMAGEA %Xh, %Xh"},
    {0x1045, "lvm_GETBKIMAGEA %Xh, %Xh"}, {0x1046, "lvm_GETWORKAREAS %Xh, %Xh"},
    {0x1047, "lvm_SETHOVERTIME %Xh, %Xh"}, {0x1048, "lvm_GETHOVERTIME %Xh, %Xh"},
    {0x1049, "lvm_GETNUMBEROFWORKAREAS %Xh, %Xh"}, {0x104A, "lvm_SETTOOLTIPS %Xh, %Xh"},
    {0x104E, "lvm_GETTOOLTIPS %Xh, %Xh"}, {0x1051, "lvm_SORTITEMSEX %Xh, %Xh"},
    {0x1053, "lvm_FINDITEMW %Xh, %Xh"}, {0x105C, "lvm_GETGROUPSTATE %Xh, %Xh"},
    {0x105D, "lvm_GETFOCUSEDGROUP %Xh, %Xh"}, {0x105F, "lvm_GETCOLUMNW %Xh, %Xh"},
    {0x1060, "lvm_SETCOLUMNW %Xh, %Xh"}, {0x1062, "lvm_GETGROUPRECT %Xh, %Xh"},
    {0x1075, "lvm_GETISEARCHSTRINGW %Xh, %Xh"}, {0x1076, "lvm_EDITLABELW %Xh, %Xh"},
    {0x108A, "lvm_SETBKIMAGEW %Xh, %Xh"}, {0x108B, "lvm_GETBKIMAGEW %Xh, %Xh"},
    {0x108E, "lvm_SETVIEW %Xh, %Xh"}, {0x108F, "lvm_GETVIEW %Xh, %Xh"},
    {0x1091, "lvm_INSERTGROUP %Xh, %Xh"}, {0x1093, "lvm_SETGROUPINFO %Xh, %Xh"},
    {0x1095, "lvm_GETGROUPINFO %Xh, %Xh"}, {0x1096, "lvm_REMOVEGROUP %Xh, %Xh"},
    {0x1097, "lvm_MOVEGROUP %Xh, %Xh"}, {0x1098, "lvm_GETGROUPCOUNT %Xh, %Xh"},
    {0x1099, "lvm_GETGROUPINFOBYINDEX %Xh, %Xh"}, {0x109A, "lvm_MOVEITEMTOGROUP %Xh, %Xh"},
    {0x109B, "lvm_SETGROUPMETRICS %Xh, %Xh"}, {0x109C, "lvm_GETGROUPMETRICS %Xh, %Xh"},
    {0x109D, "lvm_ENABLEGROUPVIEW %Xh, %Xh"}, {0x109E, "lvm_SORTGROUPS %Xh, %Xh"},
    {0x109F, "lvm_INSERTGROUPSORTED %Xh, %Xh"}, {0x10A0, "lvm_REMOVEALLGROUPS %Xh, %Xh"},
    {0x10A1, "lvm_HASGROUP %Xh, %Xh"}, {0x10A2, "lvm_SETTILEVIEWINFO %Xh, %Xh"},
    {0x10A3, "lvm_GETTILEVIEWINFO %Xh, %Xh"}, {0x10A4, "lvm_SETTILEINFO %Xh, %Xh"},
    {0x10A5, "lvm_GETTILEINFO %Xh, %Xh"}, {0x10A6, "lvm_SETINSERTMARK %Xh, %Xh"},
    {0x10A7, "lvm_GETINSERTMARK %Xh, %Xh"}, {0x10A8, "lvm_INSERTMARKHITTEST %Xh, %Xh"},
    {0x10A9, "lvm_GETINSERTMARKRECT %Xh, %Xh"}, {0x10AA, "lvm_SETINSERTMARKCOLOR %Xh, %Xh"},
    {0x10AB, "lvm_GETINSERTMARKCOLOR %Xh, %Xh"}, {0x10AD, "lvm_SETINFOTIP %Xh, %Xh"},
    {0x10AE, "lvm_GETSELECTEDCOLUMN %Xh, %Xh"}, {0x10AF, "lvm_ISGROUPVIEWENABLED %Xh, %Xh"},
    {0x10B0, "lvm_GETOUTLINECOLOR %Xh, %Xh"}, {0x10B1, "lvm_SETOUTLINECOLOR %Xh, %Xh"},
    {0x10B3, "lvm_CANCELEDITLABEL %Xh, %Xh"}, {0x10B4, "lvm_MAPINDEXTOID %Xh, %Xh"},
    {0x10B5, "lvm_MAPIDTOINDEX %Xh, %Xh"}, {0x10B6, "lvm_ISITEMVISIBLE %Xh, %Xh"},
    {0x10CC, "lvm_GETEMPTYTEXT %Xh, %Xh"}, {0x10CD, "lvm_GETFOOTERRECT %Xh, %Xh"},
    {0x10CE, "lvm_GETFOOTERINFO %Xh, %Xh"}, {0x10CF, "lvm_GETFOOTERITEMRECT %Xh, %Xh"},
    {0x10D0, "lvm_GETFOOTERITEM %Xh, %Xh"}, {0x10D1, "lvm_GETITEMINDEXRECT %Xh, %Xh"},
    {0x10D2, "lvm_SETITEMINDEXSTATE %Xh, %Xh"}, {0x10D3, "lvm_GETNEXTITEMINDEX %Xh, %Xh"},
};
// Fails the build when a row is lost or added by accident; a message that gets built leaves the
// table and lowers this number.
static_assert(std::size(stops) == 104);

// Decides whether the text a message points to is UTF-16 or 8-bit. A message not named here counts
// as 8-bit, so a new wide message that carries text must be added or its text is read and written
// in the wrong form.
bool wide_form(uint32_t msg)
{
    switch (msg) {
    case lvm_getitemw:
    case lvm_setitemw:
    case lvm_insertitemw:
    case lvm_getstringwidthw:
    case lvm_insertcolumnw:
    case lvm_getitemtextw:
    case lvm_setitemtextw: return true;
    default: return false;
    }
}

} // namespace

// The way out for messages whose lparam is the address of a 32-bit structure, such as the
// notifications of notify_item(). A 16-bit process takes its own path, because the ordinary send
// would lose the structure.
uint32_t windows_process_t::listview_send(uint32_t hwnd, uint32_t msg, uint32_t wparam, uint32_t lparam)
{
    if (is_16bit)
        return listview_send16(hwnd, msg, wparam, lparam);
    return send_message<false>(hwnd, msg, wparam, lparam);
}

// Handles one message on the window's listview_data_t. Reading and plain changes go straight to
// that state; painting, scrolling, input and notifying the parent go through listview_control_t. A
// notification runs the parent's code, which may change the items or destroy the window before it
// returns, so the branches that notify fetch the state and check the index again afterwards.
uint32_t windows_process_t::__ListviewWndProc(uint32_t hWnd, uint32_t Msg, uint32_t wParam, uint32_t lParam)
{
    const control_call_t<listview_data_t> call = open_control<listview_data_t>(*this, hWnd, Msg, wParam, lParam, stops);
    // The code below uses window and list unchecked, so it must not run for a call that did not
    // open.
    if (!call)
        return control_default(hWnd, Msg, wParam, lParam);
    const live_handle_t<wnd_t>& window = call.window;
    // A plain pointer that keeps nothing alive. It is good until the parent is called; after that,
    // use control.state(), which can be null.
    listview_data_t* const list = call.state;

    listview_control_t control(*this, window);
    const uint32_t style = window->style();
    const bool wide = wide_form(Msg);
    const auto read_text = [&](uint32_t address) {
        return wide ? get_ustring<true>(address, -1) : get_ustring<false>(address, -1);
    };
    const auto write_text = [&](uint32_t address, uint32_t size, const zul::string_t<char16_t>& text) {
        return wide ? put_ustring<true>(address, size, text) : put_ustring<false>(address, size, text);
    };
    // Guest addresses are not host pointers, so words are copied in and out instead of being
    // dereferenced.
    const auto guest_word = [&](uint32_t address) {
        uint32_t value;
        read_guest(address, &value, 4);
        return value;
    };
    const auto put_word = [&](uint32_t address, uint32_t value) { write_guest(address, &value, 4); };
    // The first `size` bytes of a guest structure, the rest 0.
    const auto read_words = [&]<size_t N>(std::array<uint32_t, N>& words, uint32_t size) {
        // Clearing first matters because lvm_insertitem hands the whole array to the list: of a
        // 40-byte structure words 10 to 14 must be 0 and not leftovers of the host's stack.
        words.fill(0);
        read_guest(lParam, words.data(), size);
    };
    // Measures in the font the control has at the moment of the call. column_width() gets this
    // function as a parameter, so the list's data needs no window or font of its own.
    const auto measure = [&](std::u16string_view text) {
        return font_t::string_width(control_font(*window.object()).object(), text, 0x800);
    };

    switch (Msg) {
    case wm_nccreate: return control_default(hWnd, Msg, wParam, lParam);
    case wm_ncdestroy:
        // The control owns its image lists unless the window has lvs_shareimagelists; then the
        // handles belong to the program and must outlive the window. The slot is emptied in both
        // cases, which drops the reference held here.
        for (listview_data_t::image_slot_t& slot : list->image_lists) {
            if (slot.list && !(style & lvs_shareimagelists))
                slot.list->release(slot.list.handle());
            slot = {};
        }
        return 0;
    case wm_nccalcsize: control_calc_size(window, wParam, lParam, 0); return 0;
    case wm_ncpaint:
        control_non_client_paint(window, wParam, [&](dc_t& dc, int32_t* rect) { draw_control_frame(window, dc, rect); });
        return 0;
    case wm_getdlgcode: return 0x81;
    case wm_size: control.scroll_update(false); return 0;
    case wm_setfocus:
    case wm_killfocus:
        // The codes are -7 for gaining and -8 for losing the focus, written as unsigned words.
        control.notify(Msg == wm_setfocus ? 0xFFFFFFF9 : 0xFFFFFFF8);
        // The parent has just been notified and may have destroyed the control, so the flags are
        // changed only if the state is still there.
        if (listview_data_t* now = control.state())
            keep_focus_and_enable(now->flags, Msg, wParam);
        repaint_client_now(window);
        return 0;
    case wm_enable: repaint_client_now(window); return 0;
    case wm_paint: control.paint(); return 0;
    case wm_keydown: return control.key_down(wParam);
    case wm_vscroll: return control.vertical_scroll(wParam);
    case wm_updateuistate:
        // Default handling goes first so that the repaint shows whatever it changed.
        control_default(hWnd, Msg, wParam, lParam);
        repaint_client_now(window);
        return 0;
    case wm_mousemove:
    case wm_lbuttondown:
    case wm_lbuttonup:
    case wm_cancelmode:
    case wm_lbuttondblclk:
    case wm_rbuttondown:
    case wm_rbuttondblclk: return control.mouse(Msg, lParam);

    // The colour is kept with red and blue exchanged and turned back for the caller: a COLORREF of
    // 0x0000FF, pure red, is held as 0xFF0000.
    case lvm_getbkcolor: return swap_red_blue(list->bk_color);
    case lvm_setbkcolor: {
        const uint32_t previous = swap_red_blue(list->bk_color);
        list->bk_color = swap_red_blue(lParam);
        return previous;
    }
    case lvm_getimagelist: return wParam < 4 ? list->image_lists[wParam].value : 0;
    case lvm_setimagelist: {
        uint32_t previous = 0;
        if (wParam < 4) {
            listview_data_t::image_slot_t& slot = list->image_lists[wParam];
            previous = slot.value;
            // The slot keeps the handle as the caller gave it, for lvm_getimagelist and the next
            // exchange, next to the object found for it. The replaced list is not released here:
            // its handle goes back to the caller, who decides about it.
            slot = {lParam, lookup_as<imagelist_t>(*handles, lParam)};
        }
        control.repaint();
        return previous;
    }
    case lvm_getitemcount: return uint32_t(list->count());
    case lvm_getitema:
    case lvm_getitemw: {
        // Seven words reach from the mask to the text's capacity. The later ones are touched only
        // under their mask bits, since a caller with an older, shorter LVITEM has no memory for
        // them.
        std::array<uint32_t, 7> head;
        read_words(head, 28);
        const int32_t index = int32_t(head[1]), subitem = int32_t(head[2]);
        if (!list->valid(index))
            return 0;
        const listview_data_t::item_t& item = list->items[size_t(index)];
        const uint32_t mask = head[0];
        if (mask & lvif_text) {
            // Checked before anything is written, so a request for a text the item lacks returns 0
            // and leaves the caller's structure as it was.
            if (subitem < 0 || size_t(subitem) >= item.texts.size())
                return 0;
            write_text(head[5], head[6], item.texts[size_t(subitem)]);
        }
        // The number is the word's place both in the item's own copy and in the guest structure:
        // lvif_param is word 8, at byte 32. lvif_columns stands for two words, 11 and 12, and so
        // has two rows.
        const std::pair<uint32_t, uint32_t> fields[] = {{lvif_image, 7}, {lvif_param, 8}, {lvif_indent, 9},
                                                        {lvif_groupid, 10}, {lvif_columns, 11}, {lvif_columns, 12},
                                                        {lvif_colfmt, 13}};
        if (mask & lvif_state)
            put_word(lParam + 12, item.state() & head[4]);
        for (const auto& [bit, word] : fields)
            if (mask & bit)
                put_word(lParam + 4 * word, item.lvitem[word]);
        return 1;
    }
    case lvm_setitema:
    case lvm_setitemw: {
        std::array<uint32_t, 7> head;
        read_words(head, 28);
        int32_t index = int32_t(head[1]);
        if (!list->valid(index))
            return 0;
        const uint32_t mask = head[0];
        // set_text() hands back the item's index, which can differ from the one passed in, and the
        // fields below must follow it. A refused text leaves the index alone and the other fields
        // are still set.
        if (mask & lvif_text)
            index = list->set_text(index, int32_t(head[2]), read_text(head[5]), style).value_or(index);
        // Looks the item up anew for each field, because the state change in the middle notifies
        // the parent and may leave no such item or no control.
        const auto apply = [&](uint32_t bit, uint32_t word) {
            if (listview_data_t* now = control.state(); (mask & bit) && now && now->valid(index))
                now->items[size_t(index)].lvitem[word] = guest_word(lParam + 4 * word);
        };
        apply(lvif_image, 7);
        apply(lvif_param, 8);
        // Comes after the image and the param so that the notifications it sends already carry the
        // new param.
        if (mask & lvif_state)
            control.set_item_state(index, guest_word(lParam + 12), guest_word(lParam + 16));
        apply(lvif_indent, 9);
        apply(lvif_groupid, 10);
        apply(lvif_columns, 11);
        apply(lvif_columns, 12);
        apply(lvif_colfmt, 13);
        control.repaint();
        return 1;
    }
    case lvm_insertitema:
    case lvm_insertitemw: {
        std::array<uint32_t, 15> lvitem;
        // The mask is read alone first, as it tells how long the caller's structure is. Reading
        // more than that could run past the end of its memory.
        const uint32_t mask = guest_word(lParam);
        // 60 bytes are all 15 words, 52 end after word 12, the last one lvif_columns needs, and 40
        // end after word 9, the indent.
        read_words(lvitem, (mask & lvif_colfmt) ? 60 : (mask & (lvif_groupid | lvif_columns)) ? 52 : 40);
        const zul::string_t<char16_t> text = (mask & lvif_text) ? read_text(lvitem[5]) : zul::string_t<char16_t>();
        // A null text means that none was given, which the list can tell apart from an empty one.
        const int32_t index = list->insert(lvitem, (mask & lvif_text) ? &text : nullptr, style);
        if (index < 0)
            return uint32_t(index);
        // Sent once the item is in the list, so the parent can already ask for it. The index
        // returned below is the one from the insertion, whatever the parent does meanwhile.
        control.notify_item(lvn_insertitem, {uint32_t(index)}, nmlistview_size);
        if (control.state())
            control.scroll_update(true);
        return uint32_t(index);
    }
    case lvm_deleteitem: {
        if (!list->valid(int32_t(wParam)))
            return 0;
        // Sent before the item goes, so the parent can still read it and free what its param
        // refers to. The param is the eighth word after the header, at byte 12 + 7 * 4 = 40.
        control.notify_item(lvn_deleteitem, {wParam, 0, 0, 0, 0, 0, 0, list->items[wParam].param()},
                            nmlistview_size);
        listview_data_t* now = control.state();
        if (!now)
            return 1;
        // The parent may have deleted items itself while it was notified, so the index is tested
        // again before erasing.
        if (now->valid(int32_t(wParam)))
            now->items.erase(now->items.begin() + ptrdiff_t(wParam));
        control.scroll_update(true);
        return 1;
    }
    case lvm_deleteallitems: {
        // An answer of 0 asks for a lvn_deleteitem per item, so the items go one by one; any other
        // answer drops them at once without further notifications.
        if (control.notify_item(lvn_deleteallitems, {0xFFFFFFFF}, nmlistview_size) == 0) {
            // Goes from the last item to the first, so no remaining item changes its index: three
            // items go as 2, 1, 0. The state is fetched on each round because the parent runs in
            // between.
            for (listview_data_t* now = control.state(); now && now->count() > 0; now = control.state()) {
                // While this is set repaint() does nothing, which saves a redraw per item.
                now->deleting_all = 1;
                __ListviewWndProc(hWnd, lvm_deleteitem, uint32_t(now->count() - 1), 0);
            }
        } else if (listview_data_t* now = control.state())
            now->items.clear();
        listview_data_t* now = control.state();
        if (!now)
            return 1;
        // Must be cleared before the final update, or repaint() would stay switched off for the
        // rest of the control's life.
        now->deleting_all = 0;
        control.scroll_update(true);
        return 1;
    }
    case lvm_getnextitem: return uint32_t(list->next_item(int32_t(wParam), lParam));
    case lvm_getstringwidtha:
    case lvm_getstringwidthw: return uint32_t(measure(read_text(lParam)));
    case lvm_hittest:
    case lvm_subitemhittest: return control.hit_test(lParam, Msg == lvm_subitemhittest);
    case lvm_ensurevisible: control.ensure_visible(int32_t(wParam)); return 1;
    case lvm_insertcolumna:
    case lvm_insertcolumnw: {
        std::array<uint32_t, 11> lvcolumn;
        const uint32_t mask = guest_word(lParam);
        // As for items, the mask decides the length: 11 words with one of the wider fields,
        // otherwise 8.
        read_words(lvcolumn, (mask & lvcf_wider) ? 44 : 32);
        const zul::string_t<char16_t> text = (mask & lvcf_text) ? read_text(lvcolumn[3]) : zul::string_t<char16_t>();
        const int32_t index = list->insert_column(wParam, lvcolumn, text);
        if (index < 0)
            return uint32_t(index);
        control.scroll_update(true);
        return uint32_t(index);
    }
    // Word 2 of the column's structure is its width. A column that does not exist has width 0.
    case lvm_getcolumnwidth: return wParam < list->columns.size() ? list->columns[wParam].lvcolumn[2] : 0;
    case lvm_setcolumnwidth:
        if (wParam >= list->columns.size())
            return 0;
        // The request is signed because LVM_SETCOLUMNWIDTH uses -1 and -2 for automatic widths.
        // The client width and the text measure are passed along for working those out; what is
        // stored is the resulting width.
        list->columns[wParam].lvcolumn[2] =
            uint32_t(list->column_width(wParam, int32_t(lParam), window->client_area().right, measure));
        control.repaint();
        return 1;
    case lvm_getcountperpage: return uint32_t(control.metrics().count_per_page);
    case lvm_setitemstate: {
        // Only words 3 and 4, state and state mask, are used; the item comes from wParam and not
        // from the structure.
        std::array<uint32_t, 5> head;
        read_words(head, 20);
        control.set_item_state(int32_t(wParam), head[3], head[4]);
        control.repaint();
        return 1;
    }
    case lvm_getitemstate: return list->valid(int32_t(wParam)) ? list->items[wParam].state() & lParam : 0;
    case lvm_getitemtexta:
    case lvm_getitemtextw: {
        std::array<uint32_t, 7> head;
        read_words(head, 28);
        const int32_t subitem = int32_t(head[2]);
        // The item is tested first, since its texts can be looked at only when it exists. A
        // missing text returns 0 and leaves the caller's buffer untouched.
        if (!list->valid(int32_t(wParam)) || subitem < 0 || size_t(subitem) >= list->items[wParam].texts.size())
            return 0;
        return write_text(head[5], head[6], list->items[wParam].texts[size_t(subitem)]);
    }
    case lvm_setitemtexta:
    case lvm_setitemtextw: {
        std::array<uint32_t, 6> head;
        read_words(head, 24);
        // Also guards the text: for an item that does not exist the caller's string is not even
        // read.
        const bool valid = list->valid(int32_t(wParam));
        const int32_t subitem = int32_t(head[2]);
        // A text the window texts' budget has no room for is refused; a bad
        // subitem is ignored.
        const bool refused = valid && subitem >= 0 && subitem < listview::subitem_limit &&
                             !list->set_text(int32_t(wParam), subitem, read_text(head[5]), style);
        control.repaint();
        // Subitem -1 of an existing item changes nothing and still returns 1; a missing item or a
        // refused text returns 0.
        return valid && !refused ? 1 : 0;
    }
    case lvm_getselectedcount: return uint32_t(list->selected_count());
    case lvm_setextendedlistviewstyle: {
        const uint32_t previous = list->extended_style;
        // A mask of 0 stands for all bits, so the style is replaced as a whole. Otherwise bits
        // outside the mask survive: 0x21 with mask 0x20 and value 0 becomes 0x01.
        const uint32_t mask = wParam ? wParam : 0xFFFFFFFF;
        list->extended_style = (previous & ~mask) | (lParam & mask);
        control.scroll_update(true);
        return previous;
    }
    case lvm_getextendedlistviewstyle: return list->extended_style;
    default: return control_default(hWnd, Msg, wParam, lParam);
    }
}

// Builds the notification in host memory, puts it on the guest's stack, where the parent's code
// can read it, and returns the parent's answer. Words not given are 0. `size` may be at most 48
// bytes, the length of the block.
uint32_t listview_control_t::notify_item(uint32_t code, std::initializer_list<uint32_t> words, uint32_t size)
{
    uint32_t block[12] = {hwnd, window->get_long(gwl_id), code};
    std::copy_n(words.begin(), std::min<size_t>(words.size(), 9), block + 3);
    guest_stack_buffer_t buffer(*process.cpu, size, block, size, false);
    return process.listview_send(window->parent_handle(), wm_notify, 0, buffer.address());
}

// For notifications that are just the header, with no item words.
uint32_t listview_control_t::notify(uint32_t code)
{
    return process.send_wm_notify(window->parent(), hwnd, window->get_long(gwl_id), code);
}

// Does nothing once the control is gone, so callers may use it right after a notification, and
// nothing while lvm_deleteallitems is at work.
void listview_control_t::repaint()
{
    if (const listview_data_t* list = state(); list && !list->deleting_all)
        process.repaint_client_now(window);
}

// Changes the state bits chosen by `mask` and tells the parent: lvn_itemchanging before, which can
// forbid the change, and lvn_itemchanged after. The control may be gone on return.
void listview_control_t::set_item_state(int32_t index, uint32_t new_state, uint32_t mask)
{
    constexpr uint32_t lvif_state_changed = 8;
    listview_data_t* list = state();
    if (!list)
        return;
    // Index -1 means every item. The parent is not asked beforehand and gets a single
    // lvn_itemchanged with item -1.
    if (index == -1) {
        list->set_all_states(new_state, mask);
        notify_item(lvn_itemchanged, {0xFFFFFFFF}, nmlistview_size);
        return;
    }
    // No value means there is nothing to change, and the parent hears nothing. The item is used
    // unchecked right below, so a bad index has to end here too.
    const std::optional<uint32_t> changed = list->state_change(index, new_state, mask);
    if (!changed)
        return;
    const uint32_t old = list->items[size_t(index)].state();
    // In the order of NMLISTVIEW: item, subitem, new state, old state, what changed, a point of
    // two words, param. The values are taken before the parent runs, so both notifications report
    // the same change.
    const std::initializer_list<uint32_t> words = {
        uint32_t(index), 0, *changed, old, lvif_state_changed, 0, 0, list->items[size_t(index)].param()};
    // With lvs_ownerdata the question is left out and the change is made at once. Otherwise any
    // answer but 0 forbids it.
    if (!(style() & lvs_ownerdata)) {
        if (notify_item(lvn_itemchanging, words, nmlistview_size) != 0)
            return;
        list = state();
        if (!list || !list->valid(index))
            return;
    }
    // Stored before lvn_itemchanged, so a parent that asks for the state while handling it gets
    // the new one. Nothing of the list is touched after that call.
    list->items[size_t(index)].state() = *changed;
    notify_item(lvn_itemchanged, words, nmlistview_size);
}

} // namespace windows
