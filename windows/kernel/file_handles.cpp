/*
 * Resolves the guest's handle values to file objects and its paths to text or to a place on the
 * drives, for the file calls that build on both. A handle is looked up in the process's table and
 * checked for its type before it is cast; locking repeats that lookup after every yield. For
 * deletions, the protected names are first copied out of the handle table and then compared with
 * the path by place, not by spelling.
 */
#include "windows/kernel/file_handles.h"

#include "windows/core/cp1252.h"
#include "windows/core/handle_table.h"
#include "windows/core/utf16_text.h"
#include "windows/core/windows_process.h"

#include "fs/filesystem_collection.h"
#include "game/system_config.h"
#include "board/system.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace windows {

filesystem_collection_t& drives_of(const windows_process_t& process)
{
    return *process.machine->config->filesystems;
}

live_handle_t<file_t> find_file(const windows_process_t& process, uint32_t handle_value)
{
    handle_base_t* object = process.handles->lookup(handle_value);
    if (!object || object->type != file_t::handle_type)
        return {};
    return {handle_value, static_cast<file_t*>(object)};
}

locked_file_t lock_file(windows_process_t& process, uint32_t handle_value)
{
    for (;;) {
        // `hold` is declared after `file`, so it is destroyed first and the mutex is released
        // while the file object is still referenced.
        locked_file_t locked{find_file(process, handle_value), {}};
        if (!locked.file)
            return locked;
        // Without an emulated caller there is nothing to yield to.
        if (!process.calling_thread) {
            locked.hold = std::unique_lock(locked.file->lock);
            return locked;
        }
        locked.hold = std::unique_lock(locked.file->lock, std::try_to_lock);
        if (locked.hold.owns_lock())
            return locked;
        // Nothing found in this round is kept across the yield, since the guest may close the
        // handle meanwhile; the next round starts from the bare value.
        locked = {};
        process.yield("File busy", 0, 1);
    }
}

zul::string_t<char16_t> utf16_of(const dospath_t& path)
{
    zul::string_t<char16_t> text;
    return append_utf8_as_utf16(text, path.text());
}

zul::string_t<char> ansi_bytes(const dospath_t& path, size_t limit)
{
    const zul::string_t<char16_t> text = utf16_of(path);
    zul::string_t<char> bytes;
    for (size_t k = 0; k < text.size() && bytes.size() < limit; ++k) {
        int32_t code_point = text[k];
        // A surrogate pair is one character and gives one byte: D83Dh DE00h becomes 10000h + F400h
        // + 200h = 1F600h, which has no Windows-1252 byte and turns into a single '?'.
        if (code_point >= 0xD800 && code_point < 0xDC00 && k + 1 < text.size())
            code_point = 0x10000 + ((code_point - 0xD800) << 10) + (text[++k] - 0xDC00);
        bytes += char(unicode_to_cp1252(code_point, '?'));
    }
    return bytes;
}

bool same_file(filesystem_collection_t& drives, const dospath_t& a, const dospath_t& b)
{
    const filesystem_collection_t::place_t x = drives.place_of(a);
    const filesystem_collection_t::place_t y = drives.place_of(b);
    if (!x.filesystem || !y.filesystem)
        return false;
    // Two host folders may show one host file; no other layer holds a host file.
    if (!x.host.empty() || !y.host.empty()) {
        std::error_code error;
        // With an error code passed, a failed comparison answers false and does not throw. A host
        // file against a file of another layer is false as well.
        return !x.host.empty() && !y.host.empty() && std::filesystem::equivalent(x.host, y.host, error);
    }
    // The lengths are compared first because strnicmp looks at that many characters only: "DATA"
    // would otherwise match the start of "DATA2".
    return x.filesystem == y.filesystem && x.local.length() == y.local.length() &&
           dospath_t::strnicmp(x.local.c_str(), y.local.c_str(), x.local.length()) == 0;
}

std::vector<dospath_t> names_denying_delete(const handle_table_t& handles)
{
    std::vector<dospath_t> names;
    // The search starts from 0 and goes on from the last handle found, until 0 comes back. An
    // empty `denies_delete` marks a handle that does not stand in the way.
    for (uint32_t at = handles.find_next(file_t::handle_type, 0, true); at;
         at = handles.find_next(file_t::handle_type, at, true))
        if (const dospath_t& name = static_cast<const file_t*>(handles.lookup(at))->denies_delete; !name.empty())
            names.push_back(name);
    return names;
}

bool held_against_delete(filesystem_collection_t& drives, const std::vector<dospath_t>& names, const dospath_t& path)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const dospath_t& name) { return same_file(drives, name, path); });
}

} // namespace windows
