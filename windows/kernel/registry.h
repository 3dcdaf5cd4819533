#pragma once

// The registry of one emulated machine: a flat tree of keys named by their
// full paths ("HKEY_LOCAL_MACHINE\SOFTWARE\..."), each with its values, held
// in memory and written whole to C:\REGISTRY.REG after each change. Paths and
// value names compare with A-Z folded, so the tree's order is also the
// file's: all keys that begin with a path follow the key of that path.
//
// Guest threads read the tree on the emulation thread while host jobs store
// and save: `tree_lock` guards the tree, `file_lock` the file. A save takes
// `file_lock`, then `tree_lock`; nothing takes them the other way round.

#include "lib/dospath.h"
#include "lib/parse_buffer.h"
#include "lib/string.h"
#include "windows/core/ustring.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

class filesystem_collection_t;
class os_interface_t;
namespace zul {
class file_interface_t;
}
struct system_config_t;

namespace windows {

class registry_t {
public:
    using text_t = zul::string_t<char16_t>;

    // Registry types that the file and the API treat apart.
    static constexpr uint32_t reg_none = 0, reg_sz = 1, reg_expand_sz = 2, reg_binary = 3, reg_dword = 4,
                              reg_multi_sz = 7;

    struct value_t {
        // 0 also stands for "no value".
        uint32_t type = reg_none;
        // String types hold UTF-16LE units, normally ending in one NUL unit.
        std::vector<uint8_t> data;

        value_t() = default;
        value_t(uint32_t type, std::vector<uint8_t> data) : type(type), data(std::move(data)) {}
        // REG_SZ: the units and one NUL unit.
        explicit value_t(const text_t& text);

        bool exists() const { return type != reg_none; }
        bool is_string() const { return type == reg_sz || type == reg_expand_sz || type == reg_multi_sz; }
        // The data as units (an odd last byte dropped) without one final NUL
        // unit, whatever the type.
        text_t to_string() const;
        bool operator==(const value_t&) const = default;

        // One value text of the file or of a game definition at the cursor:
        // a quoted string, "dword:" and hex digits, "hex:" or "hex(n):" and a
        // byte list. False when the text is refused; the type and data then
        // hold what was read.
        template <typename C>
        bool parse(zul::parse_buffer_t<C>& text);
    };

    struct key_info_t {
        uint32_t subkeys = 0;
        // Full paths, in units.
        uint32_t max_subkey_length = 0;
        uint32_t values = 0;
        uint32_t max_value_name_length = 0;
        // Bytes.
        uint32_t max_value_data_length = 0;
    };

    // Where value texts and the file text go: a text, which the host
    // memory guard sees grow a piece at a time as a copy of guest memory,
    // or, without one, only the count of the units it would have, so that
    // a size is known without building what it measures.
    struct text_out_t {
        text_t* const text = nullptr;
        uint64_t units = 0;

        text_out_t() = default;
        explicit text_out_t(text_t& text) : text(&text) {}
        text_out_t& append(const char16_t* piece, size_t count)
        {
            units += count;
            if (text) {
                text->append(piece, count);
                grown();
            }
            return *this;
        }
        text_out_t& append(const char16_t* piece) { return append(piece, std::char_traits<char16_t>::length(piece)); }
        text_out_t& append(const text_t& piece) { return append(piece.data(), piece.size()); }
        void push_back(char16_t unit)
        {
            ++units;
            if (text) {
                text->push_back(unit);
                grown();
            }
        }

    private:
        // The guard is told of the growth once it reaches this many units,
        // so that small texts pay nothing.
        static constexpr uint64_t note_units = 4096;
        // The units the guard has been told of.
        uint64_t noted = 0;

        void grown()
        {
            if (units - noted >= note_units)
                note();
        }
        void note();
    };

    using value_map_t = std::map<text_t, value_t, ustring_nocase_less_t>;
    using key_map_t = std::map<text_t, value_map_t, ustring_nocase_less_t>;

    static const dospath_t file_path;
    // The temporary file of saves before each run had its own: a save cut
    // short may have left the only whole copy under this name.
    static const dospath_t temp_path;
    // The n-th name (from 1) a damaged registry file is kept under:
    // C:\REGISTRY.BAD, then C:\REGISTR2.BAD to C:\REGIS100.BAD, names of
    // eight and three characters, which every DOS and Windows program sees
    // as they are.
    static dospath_t damaged_path(uint32_t n);
    // A larger file is taken as damaged, not read.
    static constexpr uint64_t max_file_size = uint64_t(64) << 20;

    registry_t();
    registry_t(const registry_t&) = delete;
    registry_t& operator=(const registry_t&) = delete;

    bool key_exists(const text_t& path);
    // Type 0 and no data when the key or the value is missing.
    value_t get_value(const text_t& path, const text_t& name);
    // The index-th value in the key's order; an empty name and type 0 past
    // the end or for a missing key. Walks from the nearest of the first
    // value, the last one and where the call before stopped, so that a
    // guest enumerating a key in either direction walks its values once.
    std::pair<text_t, value_t> get_value_at(const text_t& path, uint32_t index);
    // Creates the key and the value when missing, spelled as handed in; a
    // store of what is there already leaves `changed` alone.
    void set_value(const text_t& path, const text_t& name, const value_t& value);
    // `set_value` when the registry file then stays within max_file_size,
    // so that the next start reads it; otherwise false, and the tree stays
    // as it was. Names the file cannot hold count as if it held them.
    bool set_value_within_file(const text_t& path, const text_t& name, const value_t& value);
    // The key and its values; the keys below it stay.
    void delete_key(const text_t& path);
    // False, with `info` untouched, when the key is missing.
    bool get_key_info(const text_t& path, key_info_t& info);
    // The full paths of the keys below the path, at every depth, in tree
    // order: every key that begins with the path's text (A\BX is below
    // A\B). Also when the path's own key is missing, so that the sections of
    // an INI file are found without a value on the file itself.
    std::vector<text_t> list_subkeys(const text_t& path);
    std::vector<text_t> list_value_names(const text_t& path);

    // Empties the tree and reads the registry file (the temporary file when
    // the registry file is missing). A damaged file keeps what was read
    // before the damage and is kept, with a warning, under the first free
    // one of the `damaged_path` names, none replaced, or under the one that
    // holds it already.
    // The own temporary files that saves of stopped processes left go.
    void load(filesystem_collection_t& drives);
    // When `changed` is set, writes the whole tree to this registry's own
    // temporary file and renames that over the registry file, so that two
    // runs of a game saving at once each write a whole file and the later
    // rename holds. A failure, or a tree whose file would be larger than
    // max_file_size, keeps the old file and leaves `changed` set, with one
    // warning per run.
    void save(filesystem_collection_t& drives);
    // Lays the game definition's entries over the tree, then saves.
    void apply_game_entries(const system_config_t& config);
    // Appends the value text of the file form.
    static void format_value(const value_t& value, text_out_t& out);
    // The units of the value text, counted without it.
    static uint64_t value_text_units(const value_t& value);

    std::recursive_mutex tree_lock;
    std::recursive_mutex file_lock;
    // The tree holds something the file does not.
    std::atomic<uint8_t> changed{0};
    // Changed only through the operations above, which keep `get_value_at`'s
    // place in step with it.
    key_map_t keys;
    // Where warnings go; none when null.
    os_interface_t* host = nullptr;
    // C:\REGISTRY.<stamp>.TMP: this registry's own temporary file, its
    // stamp telling the process that writes it.
    const dospath_t own_temp_path;

private:
    // Where the last `get_value_at` stopped: that value of `values` and its
    // index, which a value added before it moves on; a removed key takes
    // its map, and the cursor with it. Guarded by `tree_lock`.
    struct value_cursor_t {
        const value_map_t* values = nullptr;
        value_map_t::const_iterator at;
        uint32_t index = 0;
    };
    value_cursor_t cursor;

    // `set_value` into a key's values; `tree_lock` is held.
    void store(value_map_t& values, const text_t& name, const value_t& value);
    // The end of the keys below `first`'s run of `path`.
    key_map_t::iterator end_of_subkeys(key_map_t::iterator first, const text_t& path);
    void warn(const zul::string_t<char>& text);
    enum class unwritable_t : uint8_t { left_out, counted };
    // The file text into `out`, a text or a count of its units. Names that
    // cannot be written are left out, each warned about once, or counted
    // as if they were written. `tree_lock` is held, and with `left_out`
    // also `file_lock`.
    void write_text(text_out_t& out, unwritable_t unwritable);
    // Writes `text` over the registry file; false when a step failed.
    bool write_file(filesystem_collection_t& drives, const text_t& text);
    // Copies the file that was read, as it was read, to the first free
    // `damaged_path` (or finds it there already), sets `changed` so that
    // the save that follows writes over it, and gives the end of the
    // warning: the name it is kept under, or that this run writes no
    // registry file since nothing may be written over it.
    zul::string_t<char> keep_damaged_file(filesystem_collection_t& drives, zul::file_interface_t& damaged);
    // The whole damaged file into `own_temp_path`, its bytes on the disk.
    bool write_copy(filesystem_collection_t& drives, zul::file_interface_t& damaged);
    // Removes the own temporary files of processes that have stopped.
    void remove_stopped_saves(filesystem_collection_t& drives);

    // Names already warned about as unwritable; guarded by `file_lock`.
    std::set<text_t> unwritable_names;
    // Guarded by `file_lock`.
    bool save_failure_warned = false;
    // A damaged file that could not be kept aside: this run writes nothing
    // over it.
    bool saves_blocked = false;
};

} // namespace windows
