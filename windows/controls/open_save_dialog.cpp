// GetOpenFileName and GetSaveFileName: a dialog of this system's own, built
// in code, listing one folder of the emulated drives. The accepted name is
// remembered in the registry per default extension.

#include "windows/controls/open_save_data.h"
#include "windows/core/messages.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/font.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/core/guest_stack_string.h"
#include "windows/user/dialog_data.h"

#include "fs/filesystem_collection.h"
#include "lib/utf.h"
#include "game/system_config.h"
#include "board/system.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace {

constexpr uint32_t hkey_local_machine = 0x80000002;
// Both values go to adjust_rect_for_style as well as create_window, so the rectangle is computed
// for the window that is really created.
constexpr uint32_t dialog_style = 0x84C801C5, dialog_exstyle = 0x00010101;

// The OPENFILENAME fields the dialog uses, by their byte offsets.
struct ofn_t {
    // The bytes start at zero, so a field that lies past the size the caller declared reads as 0,
    // as if it had been left out.
    uint8_t bytes[88] = {};
    uint32_t dword(uint32_t offset) const
    {
        // Copied byte by byte, since the array carries no alignment or type a direct uint32_t read
        // could rely on.
        uint32_t value;
        std::memcpy(&value, bytes + offset, 4);
        return value;
    }
};
constexpr uint32_t ofn_owner = 4, ofn_filter = 12, ofn_file = 28, ofn_max_file = 32, ofn_initial_dir = 44,
                   ofn_title = 48, ofn_file_offset = 56, ofn_def_ext = 60;

// A UTF-16 text with its NUL on the emulated stack, for the wide registry
// bodies.
class wide_stack_text_t {
public:
    // The count includes the NUL and each unit takes two bytes, so a text of 8 units needs an
    // 18-byte block.
    wide_stack_text_t(windows_process_t& process, const zul::string_t<char16_t>& text)
        : block(*process.cpu, uint32_t(text.size() + 1) * 2, nullptr, 0, false)
    {
        process.put_ustring<true>(block.address(), uint32_t(text.size() + 1), text);
    }
    uint32_t address() const { return block.address(); }

private:
    // The block lives as long as this object. The address handed out must not be used after the
    // object's scope has ended.
    guest_stack_buffer_t block;
};

} // namespace

template <bool wide>
uint32_t windows_process_t::GetOpenFileNameAW(uint32_t lpofn)
{
    return open_save_dialog<wide>(lpofn, false);
}

template <bool wide>
uint32_t windows_process_t::GetSaveFileNameAW(uint32_t lpofn)
{
    return open_save_dialog<wide>(lpofn, true);
}

// Answers an empty text when the key or its value cannot be read; open_save_dialog then keeps the
// name the caller gave.
zul::string_t<char16_t> windows_process_t::open_save_remembered_name(const zul::string_t<char16_t>& key_text)
{
    uint32_t key = 0;
    {
        const wide_stack_text_t path(*this, key_text);
        // The scope around this buffer closes before key is tested, because the handle written on
        // the emulated stack reaches key when the buffer goes.
        guest_stack_buffer_t handle(*cpu, 4, &key, 4, true);
        if (RegOpenKeyExAW<true>(hkey_local_machine, path.address(), 0, 0, handle.address()) != 0)
            return {};
    }
    if (!key)
        return {};
    zul::string_t<char16_t> name;
    {
        const wide_stack_text_t value_name(*this, u"Filename");
        // The size is in bytes: 512 bytes hold the 256 units that get_ustring reads below.
        uint32_t size = 512;
        guest_stack_buffer_t data(*cpu, 512, nullptr, 0, false);
        guest_stack_buffer_t data_size(*cpu, 4, &size, 4, false);
        if (registry_query_value<true>(key, 0, value_name.address(), 0, data.address(), data_size.address()) == 0) {
            name = get_ustring<true>(data.address(), 256);
            // The read covers a fixed 256 units, so the name is cut at its first NUL to drop
            // whatever follows it.
            if (const int32_t end = name.find(u'\0'); end >= 0)
                name.resize(size_t(end));
        }
    }
    RegCloseKey(key);
    return name;
}

// Stores the name under the key that open_save_remembered_name reads, creating the key if needed.
// A failure is silent, so it never changes the dialog's answer.
void windows_process_t::open_save_remember_name(const zul::string_t<char16_t>& key_text,
                                                const zul::string_t<char16_t>& name)
{
    uint32_t key = 0;
    {
        const wide_stack_text_t path(*this, key_text);
        guest_stack_buffer_t handle(*cpu, 4, &key, 4, true);
        if (RegCreateKeyExAW<true>(hkey_local_machine, path.address(), 0, 0, 0, 0, 0, handle.address(), 0) != 0)
            return;
    }
    if (!key)
        return;
    {
        const wide_stack_text_t value_name(*this, u"Filename");
        const wide_stack_text_t data(*this, name);
        // Type 1 is REG_SZ, whose byte count takes in the NUL: "A.SAV" has 5 units and is stored
        // as 12 bytes.
        registry_set_value<true>(key, 0, value_name.address(), 1, data.address(), uint32_t(name.size() + 1) * 2);
    }
    RegCloseKey(key);
}

// Prepares the folder, name and filters, builds the window and its children, runs the modal loop
// and copies the accepted path back. It answers 1 only when a path was chosen and fits the
// caller's buffer; Cancel, a window that could not be made and a path that is too long all give 0.
template <bool wide>
uint32_t windows_process_t::open_save_dialog(uint32_t lpofn, bool save)
{
    ofn_t ofn;
    uint32_t struct_size = 0;
    // The size is read alone first, because it limits the second read. A 76-byte structure gives
    // 76 bytes and leaves the last 12 at zero.
    read_guest(lpofn, &struct_size, 4);
    read_guest(lpofn, ofn.bytes, std::min<uint32_t>(struct_size, sizeof ofn.bytes));

    auto state = std::make_unique<open_save_data_t>();
    const zul::string_t<char16_t> caption = open_save_caption(get_ustring<wide>(ofn.dword(ofn_title), -1), save);
    zul::string_t<char16_t> folder_text = get_ustring<wide>(ofn.dword(ofn_initial_dir), -1);
    state->file_name = get_ustring<wide>(ofn.dword(ofn_file), -1);
    state->filters = get_ustring_list<wide>(ofn.dword(ofn_filter));
    // A folder inside the file name wins over the initial directory: "C:\GAME\A.SAV" gives the
    // folder "C:\GAME" and the name "A.SAV".
    const size_t slash = state->file_name.rfind(u'\\');
    if (slash != std::u16string::npos) {
        folder_text = state->file_name.substr(0, int32_t(slash));
        state->file_name = state->file_name.substr(int32_t(slash) + 1);
    }
    if (folder_text.empty())
        folder_text = u"C:\\SAVE";
    // full_dospath never climbs above a drive, so the dialog stays on the
    // emulated drives whatever the caller names.
    state->folder = full_dospath(folder_text);
    // The extension is worked out from the name without its folder, so this must come after the
    // split above. The filters are then completed with the result.
    state->default_ext =
        open_save_extension(get_ustring<wide>(ofn.dword(ofn_def_ext), -1), state->filters, state->file_name);
    open_save_complete_filters(state->filters, state->default_ext);
    log(log_api, "   Initial Dir = %s\n", state->folder.c_str());
    log(log_api, "   Default Extension = %ls\n", state->default_ext);

    // Each default extension has its own subkey, so games with different extensions do not replace
    // each other's name. The remembered name takes precedence over the caller's; the folder is not
    // remembered.
    const zul::string_t<char16_t> key_text = u"Software\\VELMOX\\SaveOpen\\" + state->default_ext;
    if (zul::string_t<char16_t> remembered = open_save_remembered_name(key_text); !remembered.empty())
        state->file_name = std::move(remembered);

    filesystem_collection_t& drives = *machine->config->filesystems;
    // A missing folder is created before the dialog opens, so that the list has something to scan
    // and a save has somewhere to go.
    if (!drives.is_directory(state->folder))
        drives.make_directory(state->folder);

    bool reenable = false;
    const live_handle_t<wnd_t> owner_window = disable_owner(ofn.dword(ofn_owner), reenable);
    const live_handle_t<font_t> font = handles->ui_font;
    // The font's height decides where the rows lie, with 13 standing in when there is no font.
    const open_save_layout_t layout = open_save_layout(save, font ? font->height() : 13);
    // Centred and 422 wide, which is the 400 of the list plus 11 on either side. On a 640-pixel
    // display it runs from 109 to 531. Top and bottom wait for the layout's height.
    int32_t rect[4] = {int32_t(owner->display_mode.width >> 1) - 211, 0, int32_t(owner->display_mode.width >> 1) + 211,
                       0};
    rect[1] = int32_t(owner->display_mode.height >> 1) - layout.height() / 2;
    rect[3] = rect[1] + layout.height();
    adjust_rect_for_style(rect, dialog_style, dialog_exstyle, false, is_16bit);
    const live_handle_t<wnd_t> dialog =
        create_window<false>(dialog_style, dialog_exstyle, 0x8002, caption, rect[0], rect[1], rect[2] - rect[0],
                             rect[3] - rect[1], owner_window ? owner_window.handle() : ofn.dword(ofn_owner), 0,
                             main_module, 0);
    dialog_data_t* const data = dialog_data_of(dialog);
    if (!dialog || !data) {
        // The modal loop that would take over reenable is not reached on this path, so the owner
        // has to be enabled here or it would stay disabled.
        if (reenable)
            EnableWindow(owner_window.handle(), 1);
        if (dialog)
            DestroyWindow(dialog.handle());
        return 0;
    }
    if (uint32_t* entry = dialog->long_entry(dwl_dlgproc))
        *entry = is_16bit ? get_proc_address("USER.EXE", "__OPENSAVEDIALOGPROC")
                          : get_proc_address("user32.dll", "__OpenSaveDialogProc");
    // The reference is taken before state is moved into the dialog's data. It is used again after
    // the modal loop, so that data must still exist then.
    open_save_data_t& shown = *state;
    data->font = font.handle();
    // 1 is the id of the OK button below.
    data->default_id = 1;
    data->owned_object = std::move(state);
    send_message<false>(dialog.handle(), wm_setfont, font.handle(), 0);

    // Makes one child of the dialog and gives it the dialog's font. The class name has to lie on
    // the emulated stack for the length of the call.
    const auto control = [&](const char16_t* class_name, uint32_t id, const zul::string_t<char16_t>& text,
                             uint32_t style, int32_t x, int32_t y, int32_t width, int32_t height) {
        const guest_stack_string_t guest_class(*this, class_name, false);
        live_handle_t<wnd_t> made = create_window<false>(style, ws_ex_noparentnotify, guest_class.address(), text, x,
                                                         y, width, height, dialog.handle(), id, system16_module, 0);
        if (made)
            send_message<false>(made.handle(), wm_setfont, font.handle(), 0);
        return made;
    };
    const int32_t fh = layout.font_height, row = layout.button_row;
    const live_handle_t<wnd_t> label =
        control(u"Static", 20, save ? u"Type a filename or select a file to overwrite:" : u"Select a file to load:",
                0x50000080, 11, 11, 400, fh);
    shown.list_view = control(u"SysListView32", 21, u"", 0x50818005, 11, fh + 22, 400, fh + 164);
    // The edit exists only when saving, and __OpenSaveDialogProc tells the two dialogs apart by
    // its presence.
    if (save)
        shown.edit = control(u"Edit", 22, shown.file_name, 0x50810000, 11, 2 * fh + 197, 400, fh + 7);
    // The ids 1 and 2 of OK and Cancel are also the values the dialog ends with.
    const live_handle_t<wnd_t> buttons[3] = {control(u"Button", 23, u"View Folder", 0x50010000, 11, row, 100, 23),
                                             control(u"Button", 2, u"Cancel", 0x50010000, 250, row, 75, 23),
                                             control(u"Button", 1, u"OK", 0x50010000, 336, row, 75, 23)};
    // Sent only after all children exist and are stored in the state, because the handler fills
    // the list view at once.
    send_message<false>(dialog.handle(), wm_initdialog, 0, 0);
    dialog_set_focus(dialog, (save ? shown.edit : shown.list_view).handle());
    ShowWindow(dialog.handle(), 5);
    const uint32_t ended = dialog_modal_loop(dialog, reenable);

    // Every end value but Cancel accepts, though only OK sets a path.
    if (ended == 2 || shown.chosen_path.empty())
        return 0;
    zul::string_t<char16_t> path;
    zul::utf8_to_utf16(path, shown.chosen_path.c_str());
    const uint32_t max_file = ofn.dword(ofn_max_file);
    if (!open_save_path_fits(path, max_file)) {
        // 122 is ERROR_INSUFFICIENT_BUFFER. The caller's buffer is left as it was and the name is
        // not remembered.
        set_last_error(122, 0);
        return 0;
    }
    put_ustring<wide>(ofn.dword(ofn_file), std::min<uint32_t>(max_file, 256), path);
    // The two 16-bit offsets occupy bytes 56 to 59, so a structure shorter than 60 bytes has no
    // room for them.
    if (struct_size >= 60) {
        const open_save_offsets_t offsets = open_save_offsets(path);
        write_guest(lpofn + ofn_file_offset, &offsets, 4);
    }
    zul::string_t<char16_t> name;
    zul::utf8_to_utf16(name, shown.chosen_path.filename().c_str());
    open_save_remember_name(key_text, name);
    return 1;
}

// The template bodies are in this source file, so both character widths are instantiated here for
// callers elsewhere to link to.
template uint32_t windows_process_t::GetOpenFileNameAW<false>(uint32_t);
template uint32_t windows_process_t::GetOpenFileNameAW<true>(uint32_t);
template uint32_t windows_process_t::GetSaveFileNameAW<false>(uint32_t);
template uint32_t windows_process_t::GetSaveFileNameAW<true>(uint32_t);

} // namespace windows
