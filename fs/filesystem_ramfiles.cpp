/*
 * Keeps files as a flat vector of entries, searched from the front by path without regard to case.
 * An entry either points at fixed bytes it does not own or shares a byte vector with the files
 * opened on it, so a write through one open file shows in later listings and opens. Trees with a
 * budget hand it to each such file, and new_bytes ties the return of the space to the vector's
 * lifetime.
 */
#include "fs/filesystem_ramfiles.h"

#include <algorithm>
#include <ctime>

namespace {

// Longest stretch of two paths compared for equality.
constexpr int max_compare = 10000;

bool same_path(const dospath_t& a, const dospath_t& b) {
    return dospath_t::strnicmp(a.c_str(), b.c_str(), max_compare) == 0;
}

}  // namespace

filesystem_ramfiles_t::filesystem_ramfiles_t(zul::string_t<char> name, std::shared_ptr<growth_budget_t> budget)
    : tree_name(std::move(name)), growth(std::move(budget)) {}

zul::string_t<char> filesystem_ramfiles_t::name() { return tree_name; }

std::vector<filesystem_ramfiles_t::entry_t>::iterator filesystem_ramfiles_t::find(const dospath_t& path) {
    return std::find_if(entries.begin(), entries.end(), [&](const entry_t& e) { return same_path(e.path, path); });
}

const filesystem_ramfiles_t::entry_t* filesystem_ramfiles_t::find_entry(const dospath_t& path) const {
    auto it = std::find_if(entries.begin(), entries.end(), [&](const entry_t& e) { return same_path(e.path, path); });
    return it == entries.end() ? nullptr : &*it;
}

uint64_t filesystem_ramfiles_t::file_size(const dospath_t& path) const {
    const entry_t* entry = find_entry(path);
    return entry ? entry->size() : 0;
}

bool filesystem_ramfiles_t::exists(const dospath_t& path) { return find_entry(path) != nullptr; }

bool filesystem_ramfiles_t::is_directory(const dospath_t& path) {
    const entry_t* entry = find_entry(path);
    return entry && (entry->attributes & ATTRIB_DIRECTORY);
}

bool filesystem_ramfiles_t::make_directory(const dospath_t&) { return false; }

bool filesystem_ramfiles_t::remove_directory(const dospath_t&) { return false; }

bool filesystem_ramfiles_t::remove(const dospath_t& path) {
    auto it = find(path);
    if (it == entries.end())
        return false;
    // Takes out the first match only, so a later entry of the same path, if there is one, now
    // becomes visible.
    entries.erase(it);
    return true;
}

// As on a host folder, a file at the new name is replaced: a writer that
// renames a new file over an old one finds no second entry of that name.
bool filesystem_ramfiles_t::rename(const dospath_t& new_path, const dospath_t& existing_path) {
    auto it = find(existing_path);
    if (it == entries.end())
        return false;
    const auto replaced = find(new_path);
    // When both names find the same entry, as in a change of case, nothing is erased and the entry
    // just takes the new spelling.
    if (replaced != entries.end() && replaced != it) {
        entries.erase(replaced);
        // Erasing shifts the entries behind the gap and invalidates iterators to them, so the
        // source is looked up again.
        it = find(existing_path);
    }
    it->path = new_path;
    return true;
}

void filesystem_ramfiles_t::list(const dospath_t& pattern, std::vector<dirent_t>& out, bool fcb_style) {
    for (const entry_t& entry : entries) {
        // The pattern is held against the entry's full path, while the listing reports the last
        // component alone.
        bool match = fcb_style ? entry.path.matches_fcb(pattern) : entry.path.matches_wildcard(pattern);
        if (match)
            out.push_back({uint32_t(entry.size()), entry.time, entry.attributes, id(), entry.path.filename()});
    }
}

// Modes 1 and 2 ask for writing, and any other opens read-only. A file created here has no
// attributes and no fixed data, so it passes the checks below and opens writable.
std::unique_ptr<zul::file_interface_t> filesystem_ramfiles_t::open(const dospath_t& path, int mode) {
    auto it = find(path);
    if (it == entries.end()) {
        if (mode != 2)
            return nullptr;
        entries.push_back({path, 0, uint32_t(std::time(nullptr)), nullptr, 0, new_bytes()});
        it = entries.end() - 1;
    }
    const entry_t& entry = *it;
    if (entry.attributes & ATTRIB_DIRECTORY)
        return nullptr;
    if (entry.fixed_data) {
        if (mode == 1 || mode == 2)
            return nullptr;
        return std::make_unique<zul::ram_file_t>(entry.fixed_data, entry.fixed_size);
    }
    bool writable = mode == 1 || mode == 2;
    if (writable && (entry.attributes & ATTRIB_READ_ONLY))
        return nullptr;
    return std::make_unique<zul::ram_file_t>(entry.data, !writable, growth);
}

// The bytes give their size back to the budget when the last holder of them,
// the entry or an open file, lets go.
zul::ram_bytes_t filesystem_ramfiles_t::new_bytes() const {
    if (!growth)
        return std::make_shared<std::vector<uint8_t>>();
    // The deleter holds its own reference to the budget, which therefore outlives the tree while a
    // file is still open. The size counted is the one at release: a file grown to 1000 bytes and
    // cut to 400 gives back 400 here.
    return zul::ram_bytes_t(new std::vector<uint8_t>(), [budget = growth](std::vector<uint8_t>* bytes) {
        budget->give_back(bytes->size());
        delete bytes;
    });
}

// The returned reference survives later additions, as the vector lives on the heap and not inside
// the entry.
std::vector<uint8_t>& filesystem_ramfiles_t::add_file(const dospath_t& path, uint8_t attributes, uint32_t time) {
    entries.push_back({path, attributes, time, nullptr, 0, std::make_shared<std::vector<uint8_t>>()});
    return *entries.back().data;
}

void filesystem_ramfiles_t::add_file(const dospath_t& path, uint8_t attributes, uint32_t time,
                                     std::vector<uint8_t> bytes) {
    add_file(path, attributes, time) = std::move(bytes);
}

// Keeps the pointer without copying, so the bytes must outlive the tree and its open files. It
// must not be null even for size 0, or the entry would be read through its missing `data`.
void filesystem_ramfiles_t::add_fixed_file(const dospath_t& path, uint8_t attributes, uint32_t time,
                                           const uint8_t* data, uint32_t size) {
    entries.push_back({path, attributes, time, data, size, nullptr});
}
