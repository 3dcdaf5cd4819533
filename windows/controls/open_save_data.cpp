// The open/save dialog's rules that need no window, and its folder scan.

#include "windows/controls/open_save_data.h"

#include "fs/filesystem_collection.h"
#include "lib/utf.h"
#include "windows/core/ustring.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string_view>

// Gathers the matches of all patterns in `files`, then removes folders and sorts. Item numbers of
// a list view filled earlier no longer fit afterwards, so it must be filled again.
void open_save_data_t::scan_folder(filesystem_collection_t& drives)
{
    // Emptied before the test, so that too few filters give an empty list and not the previous
    // folder's files.
    files.clear();
    if (filters.size() < 2)
        return;
    // Patterns are the odd entries: of five strings, 1 and 3 are used and the last description,
    // without a pattern, is passed over.
    for (size_t pattern = 1; pattern < filters.size(); pattern += 2) {
        std::u16string_view rest(filters[pattern].data(), filters[pattern].size());
        // Every piece between ';', empty ones too.
        for (;;) {
            // In "*.txt;*.doc" this is 5. Without a ';' it is npos: substr then takes the whole
            // rest, and the loop must end before end + 1 wraps to 0.
            const size_t end = rest.find(u';');
            zul::string_t<char> piece;
            zul::utf16_to_utf8(piece, zul::string_t<char16_t>(rest.substr(0, end)));
            piece.trim(" \t\r\n");
            // A copy, since append() would otherwise change the dialog's folder for the next
            // piece.
            dospath_t full = folder;
            full.append(piece.c_str());
            drives.list(full, files, false);
            if (end == std::u16string_view::npos)
                break;
            rest.remove_prefix(end + 1);
        }
    }
    std::erase_if(files, [](const filesystem_base_t::dirent_t& entry) {
        return entry.attributes & filesystem_base_t::ATTRIB_DIRECTORY;
    });
    std::sort(files.begin(), files.end(), [](const filesystem_base_t::dirent_t& a, const filesystem_base_t::dirent_t& b) {
        return dospath_t::strnicmp(a.name.c_str(), b.name.c_str(), 10000) < 0;
    });
}

namespace windows {

zul::string_t<char16_t> open_save_caption(zul::string_t<char16_t> title, bool save)
{
    // The title came by value, so the caller's own string keeps its blanks.
    ustring_trim_blanks(title);
    if (title.empty())
        return save ? u"Save File" : u"Open File";
    return title;
}

zul::string_t<char16_t> open_save_extension(const zul::string_t<char16_t>& default_ext,
                                            const std::vector<zul::string_t<char16_t>>& filters,
                                            const zul::string_t<char16_t>& file_name)
{
    // ".txt" stays as it is and "txt" becomes ".txt".
    if (!default_ext.empty())
        return default_ext[0] == u'.' ? default_ext : zul::string_t<char16_t>(u"." + default_ext);
    if (filters.size() >= 2) {
        const zul::string_t<char16_t>& pattern = filters[1];
        const int32_t dot = pattern.find(u'.');
        if (dot >= 0) {
            const int32_t semicolon = pattern.find(u';');
            // "*.txt;*.doc" has its dot at 1 and its semicolon at 5, which gives the 4 characters
            // ".txt". With no semicolon after the dot, -1 takes the rest.
            return pattern.substr(dot, semicolon > dot ? semicolon - dot : -1);
        }
    }
    const size_t dot = file_name.rfind(u'.');
    return dot == std::u16string::npos ? zul::string_t<char16_t>() : file_name.substr(int32_t(dot));
}

void open_save_complete_filters(std::vector<zul::string_t<char16_t>>& filters,
                                const zul::string_t<char16_t>& extension)
{
    if (filters.size() >= 2 || extension.empty())
        return;
    // A lone description is kept and only gets its pattern. An empty list with ".txt" becomes
    // ".txt files", "*.txt".
    if (filters.empty())
        filters.push_back(extension + u" files");
    filters.push_back(u"*" + extension);
}

open_save_layout_t open_save_layout(bool save, int32_t font_height)
{
    // Save mode is one font height and 18 pixels taller: for a height of 16 the row is at 263
    // instead of 229.
    return {font_height, save ? 3 * font_height + 215 : 2 * font_height + 197};
}

// KB are rounded up, so 1025 bytes are "2 KB". The GB sum is made in 64 bits because sizes close
// to 4 GB would overflow 32.
std::string open_save_size_text(uint32_t size)
{
    char text[100];
    if (size < 1024)
        std::snprintf(text, sizeof text, "%u bytes", size);
    else if (size < 0x100000)
        std::snprintf(text, sizeof text, "%u KB", (size + 1023) / 1024);
    else if (size < 0x40000000)
        // A tenth of the unit, cut, goes on before "%.1f" rounds.
        std::snprintf(text, sizeof text, "%.1f MB", double(size + 104857) / 1048576);
    else
        std::snprintf(text, sizeof text, "%.1f GB", double(uint64_t(size) + 107374182) / 1073741824);
    return text;
}

std::string open_save_time_text(uint32_t time)
{
    // localtime_r leaves the shared buffer of localtime alone, and the
    // numeric form keeps the text the same in every host locale.
    const time_t seconds = time_t(time);
    tm local{};
    // A time that cannot be converted gives an empty text.
    if (!localtime_r(&seconds, &local))
        return {};
    char text[100];
    // Hours 0 and 12 both show as 12, and 13 shows as 1.
    const int hour = local.tm_hour % 12 == 0 ? 12 : local.tm_hour % 12;
    std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d:%02d %s", local.tm_mon + 1, local.tm_mday,
                  local.tm_year % 100, hour, local.tm_min, local.tm_sec, local.tm_hour < 12 ? "AM" : "PM");
    return text;
}

open_save_offsets_t open_save_offsets(const zul::string_t<char16_t>& path)
{
    const size_t slash = path.rfind(u'\\');
    const size_t dot = path.rfind(u'.');
    // For "C:\dir\a.txt" the offsets are 7 and 9; a missing separator gives 0. Paths that
    // open_save_path_fits() accepts are short enough for 16 bits.
    return {uint16_t(slash == std::u16string::npos ? 0 : slash + 1), uint16_t(dot == std::u16string::npos ? 0 : dot + 1)};
}

bool open_save_path_fits(const zul::string_t<char16_t>& path, uint32_t max_file)
{
    // 255 characters and the NUL just fit. A max_file of 0 accepts nothing, not even an empty
    // path.
    return path.size() + 1 <= std::min<uint32_t>(max_file, 256);
}

} // namespace windows
