#pragma once

#include "lib/string.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

namespace zul {
class safe_buffer_t;
}

// The user's settings, `config.json`: a flat, sorted set of text values under
// '/'-separated keys (section, '/', name), stored on disk as nested objects,
// one per key component. Keys compare without regard to ASCII case; the file
// shows each key as it was last written.
//
// The value operations (get_*, set_*, remove) do not lock: call them only
// while a `config_section_t` of the document is alive. The document
// operations lock by themselves.
class config_file_t {
public:
    using entries_t = std::vector<std::pair<zul::string_t<char>, zul::string_t<char>>>;

    // A new document already holds "global/version" = "4", so that the first
    // file written is accepted at the next start.
    config_file_t();
    // Saves first when changed; a failure there ends the process.
    ~config_file_t();
    config_file_t(const config_file_t&) = delete;
    config_file_t& operator=(const config_file_t&) = delete;

    // The returned text stays valid until the key is changed or removed.
    const char* get_string(const char* section, const char* name, const char* fallback) const;
    int32_t get_int(const char* section, const char* name, int32_t fallback) const;
    uint32_t get_hex(const char* section, const char* name, uint32_t fallback) const;
    bool get_bool(const char* section, const char* name, bool fallback) const;

    // The most characters of one key (section, '/', name), as in the
    // emulated registry, and of all the keys of a file together; the most
    // settings a file holds (its string members, case twins counted); the
    // most bytes of the file, and of the file the settings it holds would
    // save, counted as if no two settings shared an object. All are far
    // beyond what the program's own settings reach: a file past any of them
    // is damaged, and one past the most bytes is not read at all.
    static constexpr size_t longest_key = 4096;
    static constexpr size_t most_key_characters = size_t(16) << 20;
    static constexpr size_t most_values = size_t(1) << 16;
    static constexpr uint64_t most_file_bytes = uint64_t(32) << 20;

    // Setters with a null or empty section, or a change that would take the
    // document past a bound of the file it saves, do nothing: no save
    // writes a file that the next load sets aside.
    void set_string(const char* section, const char* name, const char* value);
    void set_int(const char* section, const char* name, int32_t value);
    void set_hex(const char* section, const char* name, uint32_t value);
    void set_bool(const char* section, const char* name, bool value);
    bool remove(const char* section, const char* name);

    // (key remainder, value) of every key that begins with section, '/', name.
    entries_t enumerate(const char* section, const char* name) const;

    // Reads the file at `path` and remembers the path for `save`. When the
    // file is missing, empty or damaged, the backup "~" + its name that a
    // save of an earlier build kept beside it is read instead; false when
    // neither gives a document. A file that is there but damaged or
    // unreadable is first moved to the first free name of its name + ".bad",
    // ".bad2" to ".bad100" (an older one is never replaced),
    // named by `kept_damaged_copy` until the next load; when it cannot be
    // moved, the document remembers no path, so nothing is saved, and
    // `unsaved_file` names it until the next load. Only the file read is
    // moved: one that has gone from the path meanwhile, kept by another
    // process or saved over, is nothing to keep, and the path stays for
    // saving. What saves of stopped processes left beside the file goes.
    bool load(const char* path);
    const zul::string_t<char>& kept_damaged_copy() const { return damaged_copy; }
    const zul::string_t<char>& unsaved_file() const { return unsaved_path; }
    // Replaces all values with those of a settings text; a damaged text gives
    // the fresh document and false, leaving the changed flag alone. A text of
    // another version, or of none, gives the fresh document and true, marked
    // changed so that the next save writes it.
    bool parse(const zul::safe_buffer_t& bytes);
    void to_json(zul::string_t<char>& output) const;
    // Writes the text to a file of this save's own beside the file ("~" +
    // its name + "." + a stamp of this process), brings it to the disk and
    // renames it over the file: a stop at any instant leaves the old or the
    // new file whole, and of two processes' saves the later rename holds.
    // False (still marked changed) on failure.
    bool save();

    // The configuration ids of the "config" section, in key order; a section
    // whose name is not 8 hexadecimal digits counts as id 0.
    std::vector<uint32_t> config_ids() const;
    bool remove_config(uint32_t config_id);

    bool changed() const { return changed_.load(std::memory_order_acquire); }

private:
    friend class config_section_t;
    // Lower-cased key -> (key as last written, value).
    using values_t = std::map<zul::string_t<char>, std::pair<zul::string_t<char>, zul::string_t<char>>>;

    // What held values take of the bounds of a file, counted as each value
    // comes and goes, so that a change past them is refused before it is
    // made.
    struct extent_t {
        size_t values = 0;
        size_t key_characters = 0;
        // The most bytes the values add to the saved file.
        uint64_t file_bytes = 0;

        void add(std::string_view key, std::string_view value);
        void remove(std::string_view key, std::string_view value);
        bool within() const;
    };

    const zul::string_t<char>* find_value(const char* section, const char* name) const;
    void store(const char* section, const char* name, const char* value);
    // The values of a settings text and what they take of the bounds;
    // `zul::parse_error_t` when it is damaged.
    static void flatten(const zul::safe_buffer_t& bytes, values_t& into, extent_t& extent);
    // Takes parsed values, or the fresh document when their version is not ours.
    void accept(values_t& parsed, const extent_t& parsed_extent);
    void reset_to_fresh();
    void mark_changed() { changed_.store(true, std::memory_order_release); }

    std::atomic<bool> changed_{false};
    zul::string_t<char> file_path;
    zul::string_t<char> damaged_copy;
    zul::string_t<char> unsaved_path;
    mutable std::recursive_mutex lock;
    // Serialises the saves of this process, so that the text renamed last is
    // the one serialised last; setters do not wait for it.
    std::mutex save_lock;
    values_t values;
    extent_t extent;
};

// A locked view of one section of a settings document: the document's lock is
// held from construction to destruction.
class config_section_t {
public:
    // The section "global".
    explicit config_section_t(config_file_t& file);
    // The section "config/<config_id>"; a null or empty id gives the empty
    // section, whose setters change nothing.
    config_section_t(config_file_t& file, const char* config_id);
    ~config_section_t();
    config_section_t(const config_section_t&) = delete;
    config_section_t& operator=(const config_section_t&) = delete;

    config_file_t& file() const { return file_; }
    const char* section() const { return section_.c_str(); }

    const char* get_string(const char* name, const char* fallback) const
    {
        return file_.get_string(section(), name, fallback);
    }
    int32_t get_int(const char* name, int32_t fallback) const { return file_.get_int(section(), name, fallback); }
    uint32_t get_hex(const char* name, uint32_t fallback) const { return file_.get_hex(section(), name, fallback); }
    bool get_bool(const char* name, bool fallback) const { return file_.get_bool(section(), name, fallback); }
    void set_string(const char* name, const char* value) { file_.set_string(section(), name, value); }
    void set_int(const char* name, int32_t value) { file_.set_int(section(), name, value); }
    void set_hex(const char* name, uint32_t value) { file_.set_hex(section(), name, value); }
    void set_bool(const char* name, bool value) { file_.set_bool(section(), name, value); }
    bool remove(const char* name) { return file_.remove(section(), name); }
    config_file_t::entries_t enumerate(const char* name) const { return file_.enumerate(section(), name); }

private:
    config_file_t& file_;
    zul::string_t<char> section_;
};
