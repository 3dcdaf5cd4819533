// The open/save dialog's procedure: the list of the folder's files, the
// name copied into the edit, OK's checks and the overwrite question, and
// View Folder, the dialog's only reach out of the emulated drives.

#include "windows/controls/open_save_data.h"
#include "windows/core/messages.h"
#include "windows/core/virtual_keys.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/core/guest_stack_string.h"
#include "windows/user/dialog_data.h"

#include "fs/filesystem_collection.h"
#include "game/system_config.h"
#include "host_port/os_interface.h"
#include "lib/utf.h"
#include "board/system.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace windows {

namespace {

constexpr uint32_t lvis_selected = 2;
// These match the ids that open_save_dialog gives its OK and View Folder buttons.
constexpr uint32_t id_ok = 1, id_view_folder = 23;
// 0x134 combines Yes and No buttons (4), the exclamation icon (0x30) and the second button as
// default (0x100), so a bare Enter answers No.
constexpr uint32_t mb_iconhand = 0x10, mb_overwrite_question = 0x134, id_no = 7;

zul::string_t<char16_t> utf16_of(const char* text)
{
    zul::string_t<char16_t> converted;
    zul::utf8_to_utf16(converted, text);
    return converted;
}

// Compared as far as `file_name` reaches, each unit through the C
// library's lower-case mapping.
bool names_match(const zul::string_t<char16_t>& entry, const zul::string_t<char16_t>& file_name)
{
    // Only ASCII goes through tolower, which is not defined for values beyond a byte. Other
    // letters must match exactly, case included.
    const auto lower = [](char16_t unit) { return unit < 0x80 ? char16_t(std::tolower(unit)) : unit; };
    // "slot1" matches "SLOT10.SAV", while an entry shorter than file_name fails. An empty
    // file_name matches every entry.
    for (size_t k = 0; k < file_name.size(); ++k)
        if (k >= entry.size() || lower(entry[k]) != lower(file_name[k]))
            return false;
    return true;
}

} // namespace

// MessageBoxAW takes guest addresses, so both texts are placed on the emulated stack for as long
// as the box is open. The answer is the id of the button pressed.
uint32_t windows_process_t::open_save_message(uint32_t hwnd, const zul::string_t<char16_t>& text, const char16_t* title,
                                              uint32_t style)
{
    const guest_stack_string_t guest_text(*this, text, false);
    const guest_stack_string_t guest_title(*this, title, false);
    return MessageBoxAW<false>(hwnd, guest_text.address(), guest_title.address(), style);
}

// Scans the folder again and rebuilds the list in the order of state.files. Row numbers therefore
// serve as indexes into files, which the selection notice and OK both depend on.
void windows_process_t::open_save_refresh_list(open_save_data_t& state)
{
    state.scan_folder(*machine->config->filesystems);
    const uint32_t list = state.list_view.handle();
    __ListviewWndProc(list, lvm_deleteallitems, 0, 0);
    // One LVITEM (mask LVIF_TEXT | LVIF_STATE) on the stack for each call.
    const auto item = [&](uint32_t msg, uint32_t wparam, uint32_t index, uint32_t subitem, uint32_t state_bits,
                          const zul::string_t<char16_t>& text) {
        const guest_stack_string_t guest_text(*this, text, false);
        uint32_t lvitem[15] = {9, index, subitem, state_bits, 0, guest_text.address()};
        const guest_stack_buffer_t block(*cpu, sizeof lvitem, lvitem, sizeof lvitem, false);
        return __ListviewWndProc(list, msg, wparam, block.address());
    };
    // -1 means no match. When several entries match, the last one is scrolled into view.
    int32_t matched = -1;
    for (size_t i = 0; i < state.files.size(); ++i) {
        const filesystem_base_t::dirent_t& entry = state.files[i];
        const zul::string_t<char16_t> name = utf16_of(entry.name.c_str());
        const bool match = names_match(name, state.file_name);
        if (match)
            matched = int32_t(i);
        // An index beyond the end appends the row, and the answer is the row's real index, needed
        // for the texts of columns 1 and 2.
        const uint32_t n = item(lvm_insertitema, 0, 100000, 0, match ? lvis_selected : 0, name);
        item(lvm_setitemtexta, n, n, 1, 0, utf16_of(open_save_size_text(entry.size).c_str()));
        item(lvm_setitemtexta, n, n, 2, 0, utf16_of(open_save_time_text(entry.time).c_str()));
    }
    if (matched >= 0)
        __ListviewWndProc(list, lvm_ensurevisible, uint32_t(matched), 0);
}

// Answers 1 for a message it completed and 0 otherwise. A refused OK also gives 0 and leaves the
// dialog open.
uint32_t windows_process_t::__OpenSaveDialogProc(uint32_t hwnd, uint32_t msg, uint32_t wParam, uint32_t lParam)
{
    const live_handle_t<wnd_t> dialog = lookup_as<wnd_t>(*handles, hwnd);
    dialog_data_t* const data = dialog_data_of(dialog);
    // Without an open_save_data_t as its owned object, as before open_save_dialog has attached
    // one, the dialog has nothing to work on and the message is answered with 0.
    open_save_data_t* const state = data ? dynamic_cast<open_save_data_t*>(data->owned_object.get()) : nullptr;
    if (!state)
        return 0;
    filesystem_collection_t& drives = *machine->config->filesystems;
    const bool save = bool(state->edit);

    switch (msg) {
    case wm_initdialog: {
        state->image_list = lookup_as<imagelist_t>(*handles, ImageList_Create(16, 16, 0, 0, 0));
        const uint32_t icon = LoadImageAW<false>(0, 200, 1, 16, 16, 0);
        ImageList_ReplaceIcon(state->image_list.handle(), 0, icon);
        // List type 1 is the small-icon list, the one a report view draws beside its rows.
        __ListviewWndProc(state->list_view.handle(), lvm_setimagelist, 1, state->image_list.handle());
        const struct {
            const char16_t* text;
            // Format 1 aligns the sizes to the right. The widths add up to 400, the width given to
            // the list view.
            uint32_t format, width;
        } columns[3] = {{u"Filename", 0, 200}, {u"Size", 1, 60}, {u"Modified", 0, 140}};
        for (uint32_t k = 0; k < 3; ++k) {
            const guest_stack_string_t text(*this, columns[k].text, false);
            // Mask 7 marks format, width and text as the valid fields.
            uint32_t lvcolumn[11] = {7, columns[k].format, columns[k].width, text.address()};
            const guest_stack_buffer_t block(*cpu, sizeof lvcolumn, lvcolumn, sizeof lvcolumn, false);
            __ListviewWndProc(state->list_view.handle(), lvm_insertcolumna, k, block.address());
        }
        // The columns must be there first, as each row sets texts in columns 1 and 2.
        open_save_refresh_list(*state);
        return 1;
    }
    case open_save_refresh:
        open_save_refresh_list(*state);
        return 1;
    case wm_keydown:
        if (wParam == vk_f5)
            open_save_refresh_list(*state);
        return 0;
    case wm_notify: {
        // The notification header is three dwords: the sender's handle, its id and the code.
        uint32_t header[3];
        read_guest(lParam, header, sizeof header);
        const uint32_t code = header[2];
        if (code == lvn_keydown) {
            uint16_t key;
            // The key is the 16-bit word right after the 12-byte header. F5 comes this way when
            // the list has the focus, and as wm_keydown when the dialog itself receives it.
            read_guest(lParam + 12, &key, 2);
            if (key == vk_f5)
                open_save_refresh_list(*state);
        } else if (code == lvn_itemchanged && save) {
            uint32_t notice[11];
            read_guest(lParam, notice, sizeof notice);
            // Dword 3 is the row and dword 5 the new state.
            const uint32_t index = notice[3], new_state = notice[5];
            // Losing the selection also raises this notice and is ignored. As index is unsigned, a
            // row of -1 fails the size test too.
            if ((new_state & lvis_selected) && index < state->files.size()) {
                const guest_stack_string_t text(*this, utf16_of(state->files[index].name.c_str()), false);
                SetWindowTextAW<false>(state->edit.handle(), text.address());
            }
        } else if (code == nm_dblclk) {
            // A double click is passed on as OK, so it goes through the same checks.
            __OpenSaveDialogProc(hwnd, wm_command, id_ok, 0);
        }
        return 0;
    }
    case wm_command:
        break;
    default:
        return 0;
    }

    // Cleared on every command, so that a path is left for open_save_dialog only if this very
    // command accepts one.
    state->chosen_path = dospath_t();
    if (wParam == id_view_folder) {
        // Only a folder that is one on the host is shown: a guest can give
        // its folder the name of a file, which the desktop would open.
        const std::filesystem::path host_folder = drives.host_path(state->folder, false);
        // With an error code the test does not throw; a folder that cannot be examined counts as
        // none.
        std::error_code error;
        if (host_folder.empty() || !std::filesystem::is_directory(host_folder, error))
            return 0;
        os_interface_t* const host = machine->host;
        // The pointer and the path are captured by value, since the task may outlive this call.
        async_run("ViewFolder", [host, host_folder]() -> uint32_t {
            host->open_folder(host_folder);
            return 0;
        });
        return 0;
    }
    if (wParam != id_ok) {
        // Cancel ends the dialog with its own id, 2, which open_save_dialog turns into 0.
        EndDialog(hwnd, wParam);
        return 1;
    }
    if (!save) {
        // The search starts before the first row and looks for a selected one. "None" comes back
        // as -1, which is 0xFFFFFFFF unsigned, so the size test below catches it.
        const uint32_t index = __ListviewWndProc(state->list_view.handle(), lvm_getnextitem, 0xFFFFFFFF, 2);
        if (index >= state->files.size()) {
            open_save_message(hwnd, u"Please select a file.", u"No File Selected", mb_iconhand);
            return 0;
        }
        dospath_t chosen = state->folder;
        chosen.append(state->files[index].name);
        // The list shows the folder as it was last scanned, so the file is looked up again before
        // it is accepted.
        if (!drives.exists(chosen)) {
            open_save_message(hwnd, u"The selected file no longer exists. Please choose another.", u"File Not Found",
                              mb_iconhand);
            open_save_refresh_list(*state);
            return 0;
        }
        state->chosen_path = std::move(chosen);
        EndDialog(hwnd, 1);
        return 1;
    }
    zul::string_t<char16_t> typed = get_window_text<false>(state->edit);
    if (typed.empty()) {
        open_save_message(hwnd, u"Please enter a valid filename.", u"Filename Missing", mb_iconhand);
        return 0;
    }
    // A typed folder is dropped: the dialog's folder stays.
    const size_t last_separator = typed.find_last_of(u"\\/");
    if (last_separator != std::u16string::npos)
        typed = typed.substr(int32_t(last_separator) + 1);
    // Only a name without any dot is extended. The two are joined directly, so default_ext has to
    // bring its own dot.
    if (typed.find(u'.') < 0)
        typed += state->default_ext;
    dospath_t chosen = state->folder;
    chosen.append(typed.c_str());
    // Tested on the completed name, after the extension was added. Answering No keeps the dialog
    // open with the typed text.
    if (drives.exists(chosen)) {
        zul::string_t<char16_t> question = typed;
        question += u" already exists. Do you want to replace it?";
        if (open_save_message(hwnd, question, u"Save As", mb_overwrite_question) == id_no)
            return 0;
    }
    // Set before the dialog ends, because open_save_dialog treats an empty path as a cancel.
    state->chosen_path = std::move(chosen);
    EndDialog(hwnd, 1);
    return 1;
}

} // namespace windows
