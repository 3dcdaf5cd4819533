#include "lib/config_file.h"

#include "lib/ascii.h"
#include "lib/disk_flush.h"
#include "lib/exception.h"
#include "lib/file.h"
#include "lib/json_reader.h"
#include "lib/json_writer.h"
#include "lib/kept_damaged.h"
#include "lib/rename_without_replacing.h"
#include "lib/safe_buffer.h"
#include "lib/temporary_stamp.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

using text_t = zul::string_t<char>;

constexpr const char* version_key = "global/version";
constexpr const char* current_version = "4";

// The C library's lower-casing in the "C" locale: ASCII letters only.
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

text_t lowered(std::string_view key)
{
    text_t result(key);
    for (char& c : result)
        c = lower(c);
    return result;
}

text_t join_key(const char* section, const char* name)
{
    text_t key(section ? section : "");
    key.push_back('/');
    if (name)
        key.append(name);
    return key;
}

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The integer reader of the settings; the default without a digit.
int32_t read_integer(const char* text, int32_t fallback)
{
    const std::optional<uint32_t> value = zul::read_c_integer(text);
    return value ? int32_t(*value) : fallback;
}

// The most bytes the value under `key` adds to the saved file: the lines
// that open and close each object of its key, as if no other value shared
// them, and its own line, each with the separator after it. The file holds
// each object once for the values it shares, so their sum and the top-level
// braces bound its size, whose indentation alone grows with the square of
// a key's depth.
uint64_t written_bytes(std::string_view key, std::string_view value)
{
    uint64_t bytes = 0;
    uint64_t indent = 2;
    for (size_t slash; (slash = key.find('/')) != key.npos; key.remove_prefix(slash + 1), indent += 2) {
        // indent "name": {\n   and, after its members,   \n indent },\n
        bytes += indent + json_escaped_length(key.substr(0, slash)) + 4;
        bytes += 1 + indent + 3;
    }
    // indent "leaf": "value",\n
    return bytes + indent + json_escaped_length(key) + 2 + json_escaped_length(value) + 2;
}

// "{\n" and, after the members, "\n}".
constexpr uint64_t frame_bytes = 4;

// The file that a save of an earlier build kept beside the settings while
// it wrote them in place; a save cut short there leaves only this whole.
std::filesystem::path backup_path(const text_t& file_path)
{
    const std::filesystem::path path(std::string_view{file_path});
    return path.parent_path() / ("~" + path.filename().string());
}

// Where each save writes its text before renaming it over the file: a name
// of its own, so that the saves of two processes never meet in one file.
std::string temporary_prefix(const std::filesystem::path& path) { return "~" + path.filename().string() + "."; }

std::filesystem::path folder_of(const std::filesystem::path& path)
{
    return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

// Held by every process while it sets the file aside and while it renames a
// save over it, so that what a keep finds at the path is what it renames: a
// process keeps only the file it read, never another's newer save. Where
// the folder cannot be locked (a network file system may refuse), the look
// and the rename go on without it.
class folder_lock_t {
public:
    explicit folder_lock_t(const std::filesystem::path& folder)
        : file(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (file >= 0)
            while (flock(file, LOCK_EX) != 0 && errno == EINTR) {
            }
    }
    ~folder_lock_t()
    {
        if (file >= 0)
            close(file);
    }
    folder_lock_t(const folder_lock_t&) = delete;
    folder_lock_t& operator=(const folder_lock_t&) = delete;

private:
    int file;
};

void remove_quietly(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::remove(path, error);
}

// The text of a save that stopped before its rename is not the settings of
// any start: the file beside it still holds the ones that save began from.
// Those of running processes are theirs to finish.
void remove_stopped_saves(const std::filesystem::path& path)
{
    const std::string prefix = temporary_prefix(path);
    std::vector<std::filesystem::path> stopped;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder_of(path), error), end; !error && entry != end;
         entry.increment(error)) {
        const std::string name = entry->path().filename().string();
        if (name.starts_with(prefix) && zul::stamp_of_a_stopped_process(std::string_view(name).substr(prefix.size())))
            stopped.push_back(entry->path());
    }
    for (const std::filesystem::path& file : stopped)
        remove_quietly(file);
}

// Writes the whole text and reports whether it is all on disk. The size is
// checked after closing because a buffered stream only meets a full disk or
// a file-size limit when it flushes. The file is renamed over the settings
// next, so its bytes must reach the disk itself first.
bool write_file(const std::filesystem::path& path, const text_t& text)
{
    {
        zul::output_file_t file(path.string());
        if (!file.is_open())
            return false;
        const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
        size_t left = text.size();
        while (left > 0) {
            const uint32_t piece = uint32_t(std::min<size_t>(left, 1u << 30));
            if (file.write(bytes, piece) != piece)
                return false;
            bytes += piece;
            left -= piece;
        }
        if (!file.flush_to_disk())
            return false;
    }
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    return !error && size == text.size();
}

// The text in place of the file at `path`, through a file of this save's own
// beside it: a stop at any instant leaves the old file or the new one whole,
// and a save of another process at the same time replaces this one's whole
// file or is replaced by it. The folder's entry reaches the disk last; when
// that flush fails, the new file is in place but perhaps not on the disk.
bool replace_file(const std::filesystem::path& path, const text_t& text)
{
    const std::filesystem::path temporary = folder_of(path) / (temporary_prefix(path) + zul::temporary_stamp());
    bool renamed = write_file(temporary, text);
    if (renamed) {
        folder_lock_t hold(folder_of(path));
        renamed = std::rename(temporary.c_str(), path.c_str()) == 0;
    }
    if (!renamed) {
        remove_quietly(temporary);
        return false;
    }
    return zul::flush_to_disk(folder_of(path));
}

// A file as the host knows it, whatever names it has: another file can be
// renamed to its path meanwhile, and the one read stays the one read.
struct found_file_t {
    dev_t device = 0;
    ino_t inode = 0;

    bool operator==(const found_file_t&) const = default;
};

found_file_t found_file(const struct stat& status) { return {status.st_dev, status.st_ino}; }

// The file at `path` now (through links); none when nothing is there.
std::optional<found_file_t> file_at(const std::string& path)
{
    struct stat status;
    if (stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return found_file(status);
}

enum class read_t : uint8_t { missing, read, unreadable };

struct settings_read_t {
    read_t outcome = read_t::missing;
    // What was read, or what is there and could not be read: the one file
    // that a load finding no document may set aside.
    found_file_t file;
};

// Fills `data` from the file's start; a file that ends sooner (cut short
// meanwhile) gives what it holds.
bool read_whole(int file, std::vector<uint8_t>& data)
{
    size_t got = 0;
    while (got < data.size()) {
        const ssize_t step = ::read(file, data.data() + got, data.size() - got);
        if (step < 0 && errno == EINTR)
            continue;
        if (step < 0)
            return false;
        if (step == 0)
            break;
        got += size_t(step);
    }
    data.resize(got);
    return true;
}

// The whole file at `path`, into the bounded buffer `bytes`, and the file
// that was read: a file that gives no document is set aside only while it
// is still the one at the path. Something there that cannot be read (a
// folder of that name, a file past the most bytes) is unreadable.
settings_read_t read_settings(const std::string& path, zul::safe_buffer_t& bytes)
{
    const int file = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (file < 0 || fstat(file, &status) != 0) {
        if (file >= 0)
            close(file);
        const std::optional<found_file_t> there = file_at(path);
        return there ? settings_read_t{read_t::unreadable, *there} : settings_read_t{};
    }
    settings_read_t result{read_t::unreadable, found_file(status)};
    // A file past the most bytes is damaged whatever it holds: it is not
    // read, so that no size of file makes a start hold more than that.
    if (S_ISREG(status.st_mode) && uint64_t(status.st_size) <= config_file_t::most_file_bytes) {
        std::vector<uint8_t> data(size_t(status.st_size));
        if (read_whole(file, data)) {
            bytes = zul::safe_buffer_t(std::move(data));
            result.outcome = read_t::read;
        }
    }
    close(file);
    return result;
}

// Moves `unusable`, the file at `path` that gave no document, to the first
// free name of its kept damaged copies: the name it is kept under. "" when
// it has gone from the path meanwhile (another process that read it kept
// it, and perhaps saved its settings over the path since): nothing of this
// load's is left to keep, and its own save may go ahead. Nothing when the
// file is there and cannot be moved.
std::optional<std::string> keep_aside(const std::string& path, const found_file_t& unusable)
{
    const auto kept_name = [&](uint32_t n) { return path + ".bad" + (n > 1 ? std::to_string(n) : std::string()); };
    uint32_t kept = 0;
    {
        folder_lock_t hold(folder_of(path));
        if (file_at(path) != unusable)
            return std::string();
        bool gone = false;
        kept = zul::keep_under_first_free_name([&](uint32_t n) {
            if (zul::rename_without_replacing(path, kept_name(n)))
                return zul::keep_t::kept;
            gone = errno == ENOENT;
            return errno == EEXIST ? zul::keep_t::taken : zul::keep_t::failed;
        });
        if (kept == 0)
            return gone ? std::optional(std::string()) : std::nullopt;
    }
    // The new name reaches the disk now, not only with the next save, which
    // may never come.
    zul::flush_to_disk(folder_of(path));
    return kept_name(kept);
}

} // namespace

config_file_t::config_file_t() { reset_to_fresh(); }

config_file_t::~config_file_t()
{
    if (changed())
        save();
}

void config_file_t::extent_t::add(std::string_view key, std::string_view value)
{
    ++values;
    key_characters += key.size();
    file_bytes += written_bytes(key, value);
}

void config_file_t::extent_t::remove(std::string_view key, std::string_view value)
{
    --values;
    key_characters -= key.size();
    file_bytes -= written_bytes(key, value);
}

bool config_file_t::extent_t::within() const
{
    return values <= most_values && key_characters <= most_key_characters &&
           file_bytes <= most_file_bytes - frame_bytes;
}

void config_file_t::reset_to_fresh()
{
    values.clear();
    values.emplace(version_key, std::pair(text_t(version_key), text_t(current_version)));
    extent = {};
    extent.add(version_key, current_version);
}

const text_t* config_file_t::find_value(const char* section, const char* name) const
{
    const auto found = values.find(lowered(join_key(section, name)));
    return found == values.end() ? nullptr : &found->second.second;
}

const char* config_file_t::get_string(const char* section, const char* name, const char* fallback) const
{
    const text_t* value = find_value(section, name);
    return value ? value->c_str() : fallback;
}

int32_t config_file_t::get_int(const char* section, const char* name, int32_t fallback) const
{
    const text_t* value = find_value(section, name);
    return value ? read_integer(value->c_str(), fallback) : fallback;
}

uint32_t config_file_t::get_hex(const char* section, const char* name, uint32_t fallback) const
{
    const text_t* value = find_value(section, name);
    if (!value)
        return fallback;
    return uint32_t(read_integer(("0x" + *value).c_str(), int32_t(fallback)));
}

bool config_file_t::get_bool(const char* section, const char* name, bool fallback) const
{
    const text_t* value = find_value(section, name);
    if (value && *value == "true")
        return true;
    if (value && *value == "false")
        return false;
    return fallback;
}

void config_file_t::set_string(const char* section, const char* name, const char* value)
{
    if (!section || !*section)
        return;
    store(section, name, value ? value : "");
}

void config_file_t::store(const char* section, const char* name, const char* value)
{
    text_t key = join_key(section, name);
    // A file holding it would not be read back.
    if (key.size() > longest_key)
        return;
    text_t folded = lowered(key);
    const auto found = values.find(folded);
    extent_t after = extent;
    if (found != values.end())
        after.remove(found->second.first, found->second.second);
    after.add(key, value);
    if (!after.within())
        return;
    auto& entry = found != values.end() ? found->second : values[std::move(folded)];
    entry.first = std::move(key);
    entry.second.assign(value);
    extent = after;
    mark_changed();
}

void config_file_t::set_int(const char* section, const char* name, int32_t value)
{
    set_string(section, name, text_t().format("%u", uint32_t(value)).c_str());
}

void config_file_t::set_hex(const char* section, const char* name, uint32_t value)
{
    set_string(section, name, text_t().format("%08x", value).c_str());
}

void config_file_t::set_bool(const char* section, const char* name, bool value)
{
    set_string(section, name, value ? "true" : "false");
}

bool config_file_t::remove(const char* section, const char* name)
{
    const auto found = values.find(lowered(join_key(section, name)));
    if (found == values.end())
        return false;
    extent.remove(found->second.first, found->second.second);
    values.erase(found);
    mark_changed();
    return true;
}

config_file_t::entries_t config_file_t::enumerate(const char* section, const char* name) const
{
    std::lock_guard guard(lock);
    const text_t prefix = lowered(join_key(section, name));
    entries_t entries;
    for (auto it = values.lower_bound(prefix); it != values.end() && starts_with(it->first, prefix); ++it)
        entries.emplace_back(text_t(std::string_view(it->second.first).substr(prefix.size())), it->second.second);
    return entries;
}

bool config_file_t::load(const char* path)
{
    std::lock_guard guard(lock);
    file_path.assign(path);
    damaged_copy.clear();
    unsaved_path.clear();
    remove_stopped_saves(std::filesystem::path(path));

    zul::safe_buffer_t bytes;
    const settings_read_t read = read_settings(file_path.c_str(), bytes);
    // An empty file holds nothing to keep: what an earlier build's save cut
    // short before its flush leaves. It counts as no file.
    if (read.outcome == read_t::read && bytes.size() > 0 && parse(bytes))
        return true;
    // A file that gives no document goes aside, so that the next save does
    // not replace the user's text. Where it cannot go aside, nothing is
    // saved at all.
    if (read.outcome == read_t::unreadable || (read.outcome == read_t::read && bytes.size() > 0)) {
        const std::optional<std::string> kept = keep_aside(std::string(std::string_view{file_path}), read.file);
        if (!kept) {
            unsaved_path = std::move(file_path);
            file_path.clear();
            return false;
        }
        damaged_copy.assign(*kept);
    }

    // A save of an earlier build that was cut short between moving the file
    // to its backup and writing the new one leaves only the backup, or a
    // damaged or empty file beside it.
    values_t recovered;
    extent_t recovered_extent;
    if (read_settings(backup_path(file_path).string(), bytes).outcome != read_t::read)
        return false;
    try {
        flatten(bytes, recovered, recovered_extent);
    } catch (const zul::parse_error_t&) {
        return false;
    }
    accept(recovered, recovered_extent);
    // Until a save writes it again, the settings live only in the backup.
    mark_changed();
    return true;
}

void config_file_t::flatten(const zul::safe_buffer_t& bytes, values_t& into, extent_t& extent)
{
    json_reader_t reader(reinterpret_cast<const char*>(bytes.data()), size_t(bytes.size()));
    reader.begin_document();
    // Nesting comes from the file, so it is tracked here rather than by
    // recursing: the key prefix and where each open level's part of it starts.
    text_t prefix;
    std::vector<size_t> levels;
    // Each value is held under its whole key, twice (as written and
    // lower-cased), while the file names an object's path once for all its
    // members: bounding the keys, each and together, bounds what a short
    // file of long paths makes the document hold. Each setting read, held
    // or not, costs a key built, and each held one a node of the document:
    // their count is bounded too. And the file that the settings held save
    // must read back, whose objects are written with two blanks a level.
    size_t members = 0;
    extent = {};
    for (;;) {
        switch (reader.type) {
        case json_item_t::end:
            throw zul::parse_error_t(reader, "Unexpected end of data");
        case json_item_t::object_end:
            reader.next();
            if (levels.empty())
                return;
            prefix.resize(levels.back());
            levels.pop_back();
            break;
        case json_item_t::string: {
            if (++members > most_values)
                throw zul::parse_error_t(reader, "More than %u settings", unsigned(most_values));
            if (prefix.size() + reader.name.size() > longest_key)
                throw zul::parse_error_t(reader, "Key longer than %u characters", unsigned(longest_key));
            text_t key = prefix + reader.name;
            text_t folded = lowered(key);
            // Of two members that differ only in case, the first one counts.
            // The value moves into the document: the reader's next string
            // starts afresh.
            const auto [held, inserted] = into.try_emplace(std::move(folded), std::move(key), std::move(reader.text));
            if (inserted) {
                extent.add(held->second.first, held->second.second);
                if (extent.key_characters > most_key_characters)
                    throw zul::parse_error_t(reader, "Keys longer than %u characters together",
                                             unsigned(most_key_characters));
                if (!extent.within())
                    throw zul::parse_error_t(reader, "Settings that save more than %u bytes",
                                             unsigned(most_file_bytes));
            }
            reader.next();
            break;
        }
        case json_item_t::object_begin:
            // Any key inside goes on past the '/' after the object's name.
            if (prefix.size() + reader.name.size() + 1 > longest_key)
                throw zul::parse_error_t(reader, "Key longer than %u characters", unsigned(longest_key));
            levels.push_back(prefix.size());
            prefix += reader.name;
            prefix.push_back('/');
            reader.next();
            break;
        default:
            throw zul::parse_error_t(reader, "Expected %s for item '%s'", "object value", reader.name.c_str());
        }
    }
}

void config_file_t::accept(values_t& parsed, const extent_t& parsed_extent)
{
    values.swap(parsed);
    extent = parsed_extent;
    const auto version = values.find(version_key);
    if (version != values.end() && version->second.second == current_version) {
        changed_.store(false, std::memory_order_release);
        return;
    }
    // Another version, or none: start afresh and let the next save write it.
    reset_to_fresh();
    mark_changed();
}

bool config_file_t::parse(const zul::safe_buffer_t& bytes)
{
    std::lock_guard guard(lock);
    values_t parsed;
    extent_t parsed_extent;
    try {
        flatten(bytes, parsed, parsed_extent);
    } catch (const zul::parse_error_t&) {
        reset_to_fresh();
        return false;
    }
    accept(parsed, parsed_extent);
    return true;
}

void config_file_t::to_json(text_t& output) const
{
    std::lock_guard guard(lock);
    std::vector<const std::pair<text_t, text_t>*> entries;
    entries.reserve(values.size());
    for (const auto& value : values)
        entries.push_back(&value.second);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });

    json_writer_t writer;
    writer.begin_object(nullptr);
    // Every '/'-separated component of a key but the last names an object.
    // The views point into the keys, which outlive the loop.
    std::vector<std::string_view> open, directory;
    for (const auto* entry : entries) {
        std::string_view leaf = entry->first;
        directory.clear();
        for (size_t slash; (slash = leaf.find('/')) != leaf.npos; leaf.remove_prefix(slash + 1))
            directory.push_back(leaf.substr(0, slash));

        size_t shared = 0;
        while (shared < open.size() && shared < directory.size() && open[shared] == directory[shared])
            ++shared;
        for (; open.size() > shared; open.pop_back())
            writer.end_object();
        for (; open.size() < directory.size(); open.push_back(directory[open.size()]))
            writer.begin_object(directory[open.size()]);
        writer.write_item(leaf, std::string_view(entry->second));
    }
    for (; !open.empty(); open.pop_back())
        writer.end_object();
    writer.end_object();
    writer.finish();
    output = std::move(writer.text);
}

bool config_file_t::save()
{
    // The document lock comes first, as for a caller that saves under a
    // view; the file work below runs without it.
    std::unique_lock guard(lock);
    if (file_path.empty())
        return false;
    std::lock_guard saving(save_lock);
    text_t text;
    to_json(text);
    const text_t target = file_path;
    // Cleared while the text is known to match the values: a change made
    // during the file work below marks the document again.
    changed_.store(false, std::memory_order_release);
    guard.unlock();

    if (replace_file(std::filesystem::path(std::string_view{target}), text)) {
        // The settings are whole on the disk: an earlier build's backup holds
        // nothing more.
        remove_quietly(backup_path(target));
        return true;
    }
    mark_changed();
    return false;
}

std::vector<uint32_t> config_file_t::config_ids() const
{
    std::lock_guard guard(lock);
    std::vector<uint32_t> ids;
    uint32_t last = 0;
    for (const auto& value : values) {
        const std::string_view key = value.first;
        if (!starts_with(key, "config")) {
            if (last != 0)
                break; // every "config" key is adjacent in key order
            continue;
        }
        uint32_t id = 0;
        for (size_t i = 7; i < 15; ++i) {
            const int digit = i < key.size() ? zul::hex_digit_value(key[i]) : -1;
            if (digit < 0) {
                id = 0;
                break;
            }
            id = (id << 4) | uint32_t(digit);
        }
        if (id != last) {
            ids.push_back(id);
            last = id;
        }
    }
    return ids;
}

bool config_file_t::remove_config(uint32_t config_id)
{
    std::lock_guard guard(lock);
    // The '/' keeps the sections of longer ids that start with the same digits.
    const text_t prefix = text_t().format("config/%08x/", config_id);
    auto first = values.lower_bound(prefix);
    auto last = first;
    while (last != values.end() && starts_with(last->first, prefix))
        ++last;
    if (first == last)
        return false;
    for (auto it = first; it != last; ++it)
        extent.remove(it->second.first, it->second.second);
    values.erase(first, last);
    mark_changed();
    return true;
}

config_section_t::config_section_t(config_file_t& file) : file_(file), section_("global") { file_.lock.lock(); }

config_section_t::config_section_t(config_file_t& file, const char* config_id) : file_(file)
{
    if (config_id && *config_id)
        section_.append("config/").append(config_id);
    file_.lock.lock();
}

config_section_t::~config_section_t() { file_.lock.unlock(); }
