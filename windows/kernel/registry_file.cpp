// C:\REGISTRY.REG: UTF-16LE text with a byte-order mark in the REGEDIT4
// export form,
//
//   FEFFh "REGEDIT4" CR LF
//   CR LF "[HKEY_CURRENT_USER\Software\Game]" CR LF
//   "\"Name\"=\"text\"" CR LF       a string, with C escapes
//   "\"Count\"=dword:0000000a" CR LF
//   "\"Blob\"=hex:00,01,...,0f,\" LF "  10" CR LF   16 bytes a line
//
// rewritten whole after each change through a temporary file of the
// registry's own, C:\REGISTRY.<stamp>.TMP, renamed over it. The reader
// takes what it can: reading stops at the first thing it does not know, and
// a copy of the file is then kept as C:\REGISTRY.BAD (REGISTR2.BAD and on
// when that is taken) before the save that follows writes over it, so that
// the rest is not silently dropped.

#include "windows/kernel/registry.h"

#include "fs/filesystem_collection.h"
#include "lib/file.h"
#include "lib/kept_damaged.h"
#include "lib/temporary_stamp.h"
#include "lib/utf.h"
#include "windows/kernel/registry_value_text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

namespace windows {

const dospath_t registry_t::file_path("C:\\REGISTRY.REG");
const dospath_t registry_t::temp_path("C:\\REGISTRY.TMP");

namespace {

constexpr std::string_view own_temp_prefix = "REGISTRY.", own_temp_suffix = ".TMP";

static_assert(std::endian::native == std::endian::little, "the file's units are the host's");

using text_t = registry_t::text_t;
using cursor_t = zul::parse_buffer_t<char16_t>;

constexpr char16_t byte_order_mark = 0xFEFF;

zul::string_t<char> utf8(const text_t& text)
{
    zul::string_t<char> out;
    zul::utf16_to_utf8(out, text);
    return out;
}

bool match_header(cursor_t& text, const char16_t* header)
{
    const size_t length = std::char_traits<char16_t>::length(header);
    if (text.remaining() < length || std::char_traits<char16_t>::compare(text.cursor(), header, length) != 0)
        return false;
    for (size_t k = 0; k < length; ++k)
        text.advance();
    return true;
}

// Why a file could not be read at all; null when it could.
struct file_text_t {
    text_t text;
    const char* failure = nullptr;
};

// "]" would end a path early, and a double quote or a NUL a name: the rest
// of the file would not read back.
bool writable_path(const text_t& path) { return path.find(u']') < 0; }
bool writable_name(const text_t& name) { return name.find(u'"') < 0 && name.find(char16_t(0)) < 0; }

// Damaged files are copied and compared a piece at a time.
constexpr uint32_t keep_piece = 1 << 20;

// Hands the whole file, from its start, to `use(bytes, count)` a piece at a
// time: false when a read comes up short or `use` answers false.
template <class Use>
bool each_piece(zul::file_interface_t& file, Use&& use)
{
    const uint64_t size = file.size();
    std::vector<uint8_t> piece(size_t(std::min<uint64_t>(size, keep_piece)));
    file.seek(0);
    for (uint64_t left = size; left > 0;) {
        const uint32_t count = uint32_t(std::min<uint64_t>(left, keep_piece));
        if (file.read(piece.data(), count) != count || !use(piece.data(), count))
            return false;
        left -= count;
    }
    return true;
}

bool same_bytes(zul::file_interface_t& file, zul::file_interface_t& other)
{
    if (file.size() != other.size())
        return false;
    std::vector<uint8_t> theirs(size_t(std::min<uint64_t>(other.size(), keep_piece)));
    other.seek(0);
    return each_piece(file, [&](const uint8_t* bytes, uint32_t count) {
        return other.read(theirs.data(), count) == count && std::memcmp(bytes, theirs.data(), count) == 0;
    });
}

file_text_t read_file(zul::file_interface_t& file)
{
    file_text_t result;
    const uint64_t size = file.size();
    if (size > registry_t::max_file_size) {
        result.failure = "larger than 64 MiB";
        return result;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    if (file.read(bytes.data(), uint32_t(size)) != size) {
        result.failure = "short read";
        return result;
    }
    result.text.resize(bytes.size() / 2);
    if (!result.text.empty())
        std::memcpy(result.text.data(), bytes.data(), result.text.size() * 2);
    return result;
}

} // namespace

registry_t::registry_t()
    : own_temp_path(zul::string_t<char>("C:\\")
                        .append(own_temp_prefix)
                        .append(zul::temporary_stamp())
                        .append(own_temp_suffix)
                        .c_str())
{
}

void registry_t::remove_stopped_saves(filesystem_collection_t& drives)
{
    std::vector<filesystem_base_t::dirent_t> entries;
    drives.list(dospath_t("C:\\REGISTRY.*"), entries, false);
    for (const filesystem_base_t::dirent_t& entry : entries) {
        const std::string_view name(entry.name.c_str());
        if (name.size() <= own_temp_prefix.size() + own_temp_suffix.size() ||
            dospath_t::strnicmp(name.data(), own_temp_prefix.data(), int(own_temp_prefix.size())) != 0 ||
            dospath_t::strnicmp(name.data() + name.size() - own_temp_suffix.size(), own_temp_suffix.data(),
                                int(own_temp_suffix.size())) != 0)
            continue;
        const std::string_view stamp =
            name.substr(own_temp_prefix.size(), name.size() - own_temp_prefix.size() - own_temp_suffix.size());
        if (zul::stamp_of_a_stopped_process(stamp))
            drives.remove(dospath_t(zul::string_t<char>("C:\\").append(name).c_str()));
    }
}

void registry_t::load(filesystem_collection_t& drives)
{
    remove_stopped_saves(drives);
    {
        std::lock_guard lock(tree_lock);
        cursor = {};
        keys.clear();
    }
    dospath_t source = file_path;
    file_text_t file;
    // Open until the file is judged: a damaged one is kept as it was read,
    // whatever its path holds by then.
    std::unique_ptr<zul::file_interface_t> stream;
    {
        std::lock_guard lock(file_lock);
        stream = drives.open(file_path, 0);
        if (!stream) {
            source = temp_path;
            stream = drives.open(temp_path, 0);
        }
        if (!stream)
            return;
        file = read_file(*stream);
    }

    cursor_t text(file.text.data(), file.text.size());
    if (!file.failure && !match_header(text, u"\uFEFFREGEDIT4") &&
        !match_header(text, u"\uFEFFWindows Registry Editor Version 5.00"))
        file.failure = "not a REGEDIT4 text";
    if (file.failure) {
        warn(zul::string_t<char>().format("The registry file %s cannot be read (%s); the registry starts empty, %s",
                                          source.text().c_str(), file.failure,
                                          keep_damaged_file(drives, *stream).c_str()));
        return;
    }

    std::unique_lock lock(tree_lock);
    uint32_t values_read = 0;
    // The line of the damage: where reading stopped, or where the value
    // that could not be read began.
    uint32_t damaged_line = 0;
    while (damaged_line == 0) {
        skip_registry_blanks(text);
        if (text.at_end())
            break;
        if (!text.is_char(u'[', true)) {
            damaged_line = text.line();
            break;
        }
        const text_t path = text.read_until(u']', false).text();
        // Made with the key's first value, and kept for the ones after it.
        value_map_t* values = nullptr;
        for (;;) {
            skip_registry_blanks(text);
            const uint32_t line = text.line();
            if (!text.is_char(u'"', true))
                break;
            text_t name;
            while (!text.at_end() && text.peek() != u'"' && text.peek() != 0)
                name.push_back(text.next());
            text.is_char(u'"', true);
            skip_registry_blanks(text);
            // A name without "=" is dropped, and reading goes on from the unit
            // after it.
            if (!text.is_char(u'=', true))
                continue;
            value_t value;
            if (parse_value_text(value, text) != value_text_t::read) {
                damaged_line = line;
                break;
            }
            if (!values)
                values = &keys.try_emplace(path).first->second;
            store(*values, name, value);
            ++values_read;
        }
    }
    lock.unlock();
    if (damaged_line == 0)
        return;
    warn(zul::string_t<char>().format("The registry file %s is damaged at line %u; %u values before it were read, %s",
                                      source.text().c_str(), damaged_line, values_read,
                                      keep_damaged_file(drives, *stream).c_str()));
}

dospath_t registry_t::damaged_path(uint32_t n)
{
    if (n == 1)
        return dospath_t("C:\\REGISTRY.BAD");
    // The number takes the place of the name's last letters.
    const int digits = int(std::to_string(n).size());
    return dospath_t(zul::string_t<char>().format("C:\\%.*s%u.BAD", 8 - digits, "REGISTRY", n).c_str());
}

// The copy, not the file at the path: by now another run may have saved a
// good file there, or kept this damaged one and saved over it. Its bytes
// reach the disk before it takes a free name, and a kept file of the same
// bytes is this one kept already, by another run or by an earlier start
// whose save never came. The damaged file stays for the save that follows
// to write over, or, on a layer nothing is written to, to hide: the next
// start reads the saved file, and keeps nothing again.
zul::string_t<char> registry_t::keep_damaged_file(filesystem_collection_t& drives, zul::file_interface_t& damaged)
{
    std::lock_guard lock(file_lock);
    // What a name holds already: none when nothing can be read there.
    const auto held_at = [&](const dospath_t& name) -> std::optional<zul::keep_t> {
        const std::unique_ptr<zul::file_interface_t> other = drives.open(name, 0);
        if (!other)
            return std::nullopt;
        return same_bytes(damaged, *other) ? zul::keep_t::kept : zul::keep_t::taken;
    };
    uint32_t kept = 0;
    if (write_copy(drives, damaged))
        kept = zul::keep_under_first_free_name([&](uint32_t n) {
            const dospath_t name = damaged_path(n);
            if (const std::optional<zul::keep_t> held = held_at(name))
                return *held;
            if (drives.rename_without_replacing(name, own_temp_path))
                return zul::keep_t::kept;
            // Another run may have kept this file under the name since the
            // look: the lock is this process's only.
            if (const std::optional<zul::keep_t> held = held_at(name))
                return *held;
            return drives.exists(name) ? zul::keep_t::taken : zul::keep_t::failed;
        });
    // Still there when the copy was not renamed.
    drives.remove(own_temp_path);
    if (kept == 0) {
        saves_blocked = true;
        return zul::string_t<char>().format("and it could not be kept under a free name of %s to %s, so this run "
                                            "writes no registry file",
                                            damaged_path(1).text().c_str(),
                                            damaged_path(zul::most_kept_damaged).text().c_str());
    }
    // The new name reaches the disk now, not only with the next save.
    drives.flush_entry_to_disk(damaged_path(kept));
    changed = 1;
    return zul::string_t<char>().format("and the file is kept as %s", damaged_path(kept).text().c_str());
}

bool registry_t::write_copy(filesystem_collection_t& drives, zul::file_interface_t& damaged)
{
    std::unique_ptr<zul::file_interface_t> copy = drives.open(own_temp_path, 2);
    const auto write = [&](const uint8_t* bytes, uint32_t count) { return copy->write(bytes, count) == count; };
    return copy && each_piece(damaged, write) && copy->flush_to_disk();
}

void registry_t::write_text(text_out_t& out, unwritable_t unwritable)
{
    const bool left_out = unwritable == unwritable_t::left_out;
    out.push_back(byte_order_mark);
    out.append(u"REGEDIT4\r\n");
    for (const auto& [path, values] : keys) {
        if (left_out && !writable_path(path)) {
            if (unwritable_names.insert(path).second)
                warn(zul::string_t<char>().format(
                    "The registry key %s holds \"]\" and is kept for this run only, not in the registry file",
                    utf8(path).c_str()));
            continue;
        }
        out.append(u"\r\n[").append(path).append(u"]\r\n");
        for (const auto& [name, value] : values) {
            if (left_out && !writable_name(name)) {
                text_t full = path + u"\\" + name;
                if (unwritable_names.insert(full).second)
                    warn(zul::string_t<char>().format("The registry value %s of %s holds a double quote or a NUL "
                                                      "and is kept for this run only, not in the registry file",
                                                      utf8(name).c_str(), utf8(path).c_str()));
                continue;
            }
            out.append(u"\"").append(name).append(u"\"=");
            format_value(value, out);
            out.append(u"\r\n");
        }
    }
}

// The file's size with the value in place is counted before anything is
// stored, so that a refusal has nothing to undo.
bool registry_t::set_value_within_file(const text_t& path, const text_t& name, const value_t& value)
{
    std::lock_guard lock(tree_lock);
    // Every data byte takes at least one byte of the file.
    if (value.data.size() > max_file_size)
        return false;
    // Names the file cannot hold count as if it held them, so that what
    // the tree keeps for this run only is bounded alike.
    text_out_t count;
    write_text(count, unwritable_t::counted);
    // The quoted name, "=", the value text and CR LF.
    const auto line = [&](const value_t& of) { return name.size() + 5 + value_text_units(of); };
    uint64_t units = count.units + line(value);
    const auto key = ustring_nocase_map_find(keys, path);
    if (key == keys.end()) {
        // CR LF, the path in brackets, CR LF.
        units += path.size() + 6;
    } else if (const auto old = ustring_nocase_map_find(key->second, name); old != key->second.end()) {
        units -= line(old->second);
    }
    if (units * 2 > max_file_size)
        return false;
    set_value(path, name, value);
    return true;
}

void registry_t::save(filesystem_collection_t& drives)
{
    if (!changed)
        return;
    std::lock_guard file(file_lock);
    if (saves_blocked)
        return;
    text_t text;
    {
        std::lock_guard tree(tree_lock);
        if (!changed)
            return;
        text_out_t out(text);
        write_text(out, unwritable_t::left_out);
        // A store after this point sets it again and saves after this save.
        changed = 0;
    }
    const bool readable = text.size() * 2 <= max_file_size;
    if (readable && write_file(drives, text))
        return;
    changed = 1;
    if (!save_failure_warned) {
        save_failure_warned = true;
        warn(readable ? "The registry file C:\\REGISTRY.REG could not be written; registry changes are kept for this "
                        "run only"
                      : "The registry file C:\\REGISTRY.REG would be larger than 64 MiB, which the next start could "
                        "not read; registry changes are kept for this run only");
    }
}

bool registry_t::write_file(filesystem_collection_t& drives, const text_t& text)
{
    // A save of an earlier build stopped between its remove and its rename:
    // its temporary file is the only complete copy, so it becomes the
    // registry file first.
    if (!drives.exists(file_path) && drives.exists(temp_path) &&
        !(drives.rename(file_path, temp_path) && drives.flush_entry_to_disk(file_path)))
        return false;
    std::unique_ptr<zul::file_interface_t> stream = drives.open(own_temp_path, 2);
    if (!stream)
        return false;
    const uint32_t size = uint32_t(text.size() * 2);
    const bool complete =
        stream->write(reinterpret_cast<const uint8_t*>(text.data()), size) == size && stream->flush_to_disk();
    stream.reset();
    // The temporary file replaces the registry file in one rename, so its
    // bytes and its name must be on the disk itself first, and the renamed
    // one after it: a power cut then leaves one of them whole. Another run's
    // save may rename its own file over the registry file meanwhile; each
    // rename puts a whole file in place.
    if (!complete || !drives.flush_entry_to_disk(own_temp_path) || !drives.rename(file_path, own_temp_path)) {
        drives.remove(own_temp_path);
        return false;
    }
    return drives.flush_entry_to_disk(file_path);
}

} // namespace windows
