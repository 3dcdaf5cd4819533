// Dialogs from templates: the font and its base units, dialog units to
// pixels, the dialog window and one control per item, the default push
// button and the first focus; and the CreateDialog and DialogBox bodies
// that find the template and run the dialog.

#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/core/resource.h"
#include "windows/gdi/font.h"
#include "windows/core/guest_stack_string.h"
#include "windows/user/dialog_data.h"
#include "windows/user/dialog_template.h"

namespace windows {

namespace {

constexpr uint32_t rt_dialog = 5;
constexpr uint32_t ds_absalign = 0x1, ds_fixedsys = 0x8, ds_nofailcreate = 0x10, ds_modalframe = 0x80,
                   ds_control = 0x400, ds_center = 0x800, ds_centermouse = 0x1000, ds_contexthelp = 0x2000;
constexpr uint32_t ws_tabstop = 0x10000;
constexpr uint32_t dlgc_defpushbutton = 0x10, dlgc_undefpushbutton = 0x20, dlgc_radiobutton = 0x40;
constexpr uint32_t system_font = 13, system_fixed_font = 16;

int32_t floor_div(int64_t value, int64_t by) { return int32_t(value >= 0 ? value / by : -((-value + by - 1) / by)); }

// The window style a template asks for, always hidden.
uint32_t dialog_window_style(uint32_t style, bool page)
{
    if (page)
        return (style & 0xAF370000) | ws_child;
    return style & ((style & ds_control) ? 0xEF370000 : 0xEFFF0000);
}

uint32_t dialog_extended_style(uint32_t style, uint32_t exstyle)
{
    return exstyle | ((style & ds_modalframe) ? 0x101 : 0) | ((style & ds_control) ? 0x10000 : 0) |
           ((style & ds_contexthelp) ? 0x400 : 0);
}

} // namespace

uint32_t windows_process_t::create_dialog_font(const zul::string_t<char16_t>& face, uint16_t point_size,
                                               uint16_t weight, uint8_t italic)
{
    const live_handle_t<font_t> font = make_font(*handles, std::u16string_view(face.data(), face.size()), point_size,
                                                 weight, italic != 0);
    return font ? font.handle() : 0;
}

live_handle_t<wnd_t> windows_process_t::create_dialog(uint32_t instance, uint32_t template_address, uint32_t parent,
                                                      uint32_t dialog_procedure, uint32_t parameter, uint8_t page,
                                                      bool modal)
{
    // Read whole first: a template on an unmapped page faults before any
    // window exists.
    const dialog_template_t form = read_dialog_template(template_address);
    const uint32_t style = dialog_window_style(form.style, page != 0);
    const uint32_t exstyle = dialog_extended_style(form.style, form.exstyle);

    live_handle_t<wnd_t> owner_window = lookup_as<wnd_t>(*handles, parent);
    if (owner_window && owner_window.base() == handles->desktop_window.base()) {
        owner_window = {};
        parent = 0;
    }

    uint32_t font_handle = handles->stock_object((form.style & ds_fixedsys) ? system_fixed_font : system_font).handle();
    if (page && owner_window) {
        if (lookup_as<font_t>(*handles, owner_window->font))
            font_handle = owner_window->font;
    } else if (form.point_size) {
        if (const uint32_t made = create_dialog_font(form.face, form.point_size, form.weight, form.italic))
            font_handle = made;
    }
    const live_handle_t<font_t> font = lookup_as<font_t>(*handles, font_handle);
    static constexpr char16_t letters[] = u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    const int64_t bx = font ? font->text_width(letters, 52, false) / 52 : 0;
    const int64_t by = font ? int16_t(font->height()) : 0;

    const int32_t px = floor_div(form.x * bx + 2, 4), py = floor_div(form.y * by + 4, 8);
    const int32_t pw = int32_t((form.cx * bx + 2) / 4), ph = int32_t((form.cy * by + 4) / 8);
    const int32_t f = frame_width(style, is_16bit != 0);
    const int32_t caption = (style & ws_caption) == ws_caption ? 19 : 0;
    // Placed in 64 bits: a child dialog is placed from its parent's screen
    // origin, so a nesting a program makes deep enough takes the edges past
    // 32 bits. The window gets them as the guest's 32-bit arithmetic wraps
    // them, as every window edge is.
    struct {
        int64_t left, top, right, bottom;
    } r{px - f, py - f - caption, int64_t(px) + pw + f, int64_t(py) + ph + f};
    const auto shift = [&r](int64_t dx, int64_t dy) { r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; };
    const bool centred = form.style & (ds_center | ds_centermouse);
    if (!owner_window) {
        const int64_t w = owner->display_mode.width, h = owner->display_mode.height;
        if (centred) {
            shift((w - (r.right - r.left)) / 2, (h - (r.bottom - r.top)) / 2);
        } else {
            shift(r.right > w ? w - r.right : 0, r.bottom > h ? h - r.bottom : 0);
            shift(r.left < 0 ? -r.left : 0, r.top < 0 ? -r.top : 0);
        }
    } else {
        if (!(form.style & ds_absalign)) {
            const wintypes::point_t o = owner_window->client_origin();
            shift(o.x, o.y);
            shift(r.left < o.x ? o.x - r.left : 0, r.top < o.y ? o.y - r.top : 0);
        }
        if (centred)
            shift((owner_window->rect[2] - (r.right - r.left)) / 2, (owner_window->rect[3] - (r.bottom - r.top)) / 2);
    }

    live_handle_t<wnd_t> dialog;
    {
        const guest_stack_string_t class_name(*this, form.class_name, true);
        dialog = create_window<false>(style, exstyle, class_name.address(), form.title, int32_t(r.left),
                                      int32_t(r.top), int32_t(r.right - r.left), int32_t(r.bottom - r.top), parent,
                                      0, instance, 0);
    }
    if (!dialog) {
        handles->close(font_handle);
        return {};
    }
    if (uint32_t* entry = dialog->long_entry(dwl_dlgproc))
        *entry = dialog_procedure;
    if (!dialog->extra)
        dialog->extra = std::make_unique<dialog_data_t>();
    if (dialog_data_t* data = dialog_data_of(dialog)) {
        data->font = font_handle;
        data->box_starting = modal;
    } else
        handles->close(font_handle);
    send_message<false>(dialog.handle(), wm_setfont, font_handle, 0);

    bool default_chosen = false;
    live_handle_t<wnd_t> candidate;
    for (const dialog_item_template_t& item : form.items) {
        live_handle_t<wnd_t> control;
        {
            const guest_stack_string_t class_name(*this, item.class_name, true);
            control = create_window<false>(item.style, item.exstyle | ws_ex_noparentnotify, class_name.address(),
                                           item.title, floor_div(item.x * bx + 2, 4), floor_div(item.y * by + 4, 8),
                                           int32_t(uint16_t((item.cx * bx + 2) / 4)),
                                           int32_t(uint16_t((item.cy * by + 4) / 8)), dialog.handle(), item.id,
                                           instance, 0);
        }
        if (!control) {
            if (form.style & ds_nofailcreate)
                continue;
            DestroyWindow(dialog.handle());
            return {};
        }
        const uint32_t code = send_message<false>(control.handle(), wm_getdlgcode, 0, 0);
        if (code == dlgc_defpushbutton || code == dlgc_undefpushbutton) {
            if (!default_chosen || (item.style & 0xF) == 1) {
                if (dialog_data_t* data = dialog_data_of(dialog))
                    data->default_id = item.id;
                default_chosen = true;
            }
            // Every push button is a plain one once built; the focus gives
            // the default look.
            if (uint32_t* entry = control->long_entry(gwl_style))
                *entry &= ~0xFu;
            control->invalidate_visible_regions(false);
        }
        send_message<false>(control.handle(), wm_setfont, font_handle, 0);
        const uint32_t second = send_message<false>(control.handle(), wm_getdlgcode, 0, 0);
        if (!candidate && (item.style & (ws_visible | ws_disabled)) == ws_visible &&
            (second == dlgc_radiobutton || (item.style & ws_tabstop)))
            candidate = control;
    }

    if (dialog_data_t* data = dialog_data_of(dialog))
        data->focus_control = candidate.handle();
    const uint32_t dialog_handle = dialog.handle();
    if (send_message<false>(dialog_handle, wm_initdialog, candidate.handle(), parameter)) {
        const live_handle_t<wnd_t> now = lookup_as<wnd_t>(*handles, candidate.handle());
        uint32_t target = candidate.handle();
        if (candidate && !(now && (now->style() & ws_tabstop)))
            target = GetNextDlgTabItem(dialog_handle, candidate.handle(), 0);
        if (!dialog_set_focus(dialog, target))
            dialog_set_focus(dialog, GetNextDlgTabItem(dialog_handle, target, 0));
    }
    send_message<false>(dialog_handle, wm_changeuistate, 0x30003, 0);
    if (form.style & ws_visible)
        ShowWindow(dialog_handle, 5);
    return dialog;
}

template <bool wide>
uint32_t windows_process_t::find_dialog_template(uint32_t instance, uint32_t name)
{
    const live_handle_t<resource_t> resource =
        find_resource<wide>(instance ? instance : main_module, rt_dialog, name, 0);
    return resource ? uint32_t(resource->module->resource_entry(resource->data_entry_offset)) : 0;
}

template <bool wide>
uint32_t windows_process_t::CreateDialogParamAW(uint32_t hInstance, uint32_t lpTemplateName, uint32_t hWndParent,
                                                uint32_t lpDialogFunc, uint32_t dwInitParam)
{
    const uint32_t address = find_dialog_template<wide>(hInstance, lpTemplateName);
    if (!address)
        return 0;
    return create_dialog(hInstance ? hInstance : main_module, address, hWndParent, lpDialogFunc, dwInitParam, 0)
        .handle();
}

template <bool wide>
uint32_t windows_process_t::CreateDialogIndirectParamAW(uint32_t hInstance, uint32_t lpTemplate, uint32_t hWndParent,
                                                        uint32_t lpDialogFunc, uint32_t dwInitParam)
{
    return create_dialog(hInstance, lpTemplate, hWndParent, lpDialogFunc, dwInitParam, 0).handle();
}

template <bool wide>
uint32_t windows_process_t::DialogBoxAW(uint32_t hInstance, uint32_t lpTemplateName, uint32_t hWndParent,
                                        uint32_t lpDialogFunc)
{
    return DialogBoxParamAW<wide>(hInstance, lpTemplateName, hWndParent, lpDialogFunc, 0);
}

template <bool wide>
uint32_t windows_process_t::DialogBoxParamAW(uint32_t hInstance, uint32_t lpTemplateName, uint32_t hWndParent,
                                             uint32_t lpDialogFunc, uint32_t dwInitParam)
{
    const uint32_t address = find_dialog_template<wide>(hInstance, lpTemplateName);
    if (!address)
        return 0;
    return DialogBoxIndirectParamAW<wide>(hInstance ? hInstance : main_module, address, hWndParent, lpDialogFunc,
                                          dwInitParam);
}

live_handle_t<wnd_t> windows_process_t::disable_owner(uint32_t parent, bool& reenable)
{
    reenable = false;
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, parent);
    const live_handle_t<wnd_t> owner_window = window ? window->top_level_window() : live_handle_t<wnd_t>();
    if (owner_window && !(owner_window->style() & ws_disabled)) {
        EnableWindow(owner_window.handle(), 0);
        reenable = true;
    }
    return owner_window;
}

template <bool wide>
uint32_t windows_process_t::DialogBoxIndirectParamAW(uint32_t hInstance, uint32_t lpTemplate, uint32_t hWndParent,
                                                     uint32_t lpDialogFunc, uint32_t dwInitParam)
{
    bool reenable = false;
    const live_handle_t<wnd_t> owner_window = disable_owner(hWndParent, reenable);
    const uint32_t parent = owner_window ? owner_window.handle() : hWndParent;
    const live_handle_t<wnd_t> dialog = create_dialog(hInstance, lpTemplate, parent, lpDialogFunc, dwInitParam, 0, true);
    if (!dialog) {
        // No loop will run to give the owner back.
        if (reenable)
            EnableWindow(owner_window.handle(), 1);
        return 0;
    }
    ShowWindow(dialog.handle(), 5);
    return dialog_modal_loop(dialog, reenable);
}

#define VELMOX_DIALOG_BOX_FORMS(W)                                                                                     \
    template uint32_t windows_process_t::find_dialog_template<W>(uint32_t, uint32_t);                                  \
    template uint32_t windows_process_t::CreateDialogParamAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);     \
    template uint32_t windows_process_t::CreateDialogIndirectParamAW<W>(uint32_t, uint32_t, uint32_t, uint32_t,        \
                                                                        uint32_t);                                     \
    template uint32_t windows_process_t::DialogBoxAW<W>(uint32_t, uint32_t, uint32_t, uint32_t);                       \
    template uint32_t windows_process_t::DialogBoxParamAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);        \
    template uint32_t windows_process_t::DialogBoxIndirectParamAW<W>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);
VELMOX_DIALOG_BOX_FORMS(false)
VELMOX_DIALOG_BOX_FORMS(true)
#undef VELMOX_DIALOG_BOX_FORMS

} // namespace windows
