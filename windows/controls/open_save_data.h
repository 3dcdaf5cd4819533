#pragma once

// The built-in open/save dialog's state and the rules it follows that need
// no window: the caption, the default extension and the filters completed
// from it, the layout, the list's size and time texts and the offsets the
// caller gets back.

#include "fs/filesystem_base.h"
#include "windows/user/image_list.h"
#include "windows/user/window.h"

#include "lib/dospath.h"
#include "lib/string.h"

#include <cstdint>
#include <string>
#include <vector>

class filesystem_collection_t;

class open_save_data_t : public windows::wnd_t::extra_t {
public:
    // Every entry that a pattern of `filters` matches in `folder`, each name
    // once, folders left out, sorted by name as DOS compares paths. Fewer
    // than two filter strings list nothing.
    void scan_folder(filesystem_collection_t& drives);

    // Item i of the list view is files[i].
    std::vector<filesystem_base_t::dirent_t> files;
    // Set only by an OK that ends the dialog.
    dospath_t chosen_path;
    dospath_t folder;
    zul::string_t<char16_t> file_name;
    // Description, pattern, description, pattern ...
    std::vector<zul::string_t<char16_t>> filters;
    // With its '.' when not empty.
    zul::string_t<char16_t> default_ext;
    // Empty in open mode: that is how the procedure tells the modes apart.
    windows::live_handle_t<windows::wnd_t> edit;
    windows::live_handle_t<windows::wnd_t> list_view;
    windows::live_handle_t<windows::imagelist_t> image_list;
};

namespace windows {

// The refresh message, private to the dialog's procedure.
constexpr uint32_t open_save_refresh = 0x47B;

// The title trimmed of blanks, or "Save File" / "Open File" when nothing
// is left.
zul::string_t<char16_t> open_save_caption(zul::string_t<char16_t> title, bool save);
// The dialog's extension: the caller's with a '.' put in front, else the
// first pattern's, else the file name's; "" when none of them has one.
zul::string_t<char16_t> open_save_extension(const zul::string_t<char16_t>& default_ext,
                                            const std::vector<zul::string_t<char16_t>>& filters,
                                            const zul::string_t<char16_t>& file_name);
// A list without a pattern gets "*" + extension (and, when empty, the
// description extension + " files").
void open_save_complete_filters(std::vector<zul::string_t<char16_t>>& filters,
                                const zul::string_t<char16_t>& extension);

// The client area is 422 wide and button_row + 34 high.
struct open_save_layout_t {
    int32_t font_height;
    int32_t button_row;
    int32_t width() const { return 422; }
    int32_t height() const { return button_row + 34; }
};
open_save_layout_t open_save_layout(bool save, int32_t font_height);

// "1023 bytes", "2 KB", "1.5 MB", "4.1 GB".
std::string open_save_size_text(uint32_t size);
// The host's local time of the entry, always in the C form
// "12/15/26 06:58:23 AM" whatever the host's locale.
std::string open_save_time_text(uint32_t time);

// nFileOffset (after the last '\') and nFileExtension (after the last '.').
struct open_save_offsets_t {
    uint16_t file;
    uint16_t extension;
};
open_save_offsets_t open_save_offsets(const zul::string_t<char16_t>& path);
// The path and its NUL fit the caller's buffer, which is never taken as
// more than 256 characters; a path that does not is refused, not cut, so
// that no other file is saved than the one chosen.
bool open_save_path_fits(const zul::string_t<char16_t>& path, uint32_t max_file);

} // namespace windows
