#include "fs/filesystem_diskpath.h"

#include "fs/budgeted_file.h"
#include "lib/rename_without_replacing.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>

namespace stdfs = std::filesystem;

namespace {

constexpr int max_compare = 10000;

// The components of a local path that may be handed to the host: false for
// a ".." or an empty component. One trailing '\' and every "." go.
bool split_local_path(const dospath_t& path, std::vector<std::string_view>& components) {
    std::string_view text(path.c_str());
    if (!text.empty() && text.back() == '\\')
        text.remove_suffix(1);
    if (text.empty())
        return true;
    for (;;) {
        size_t end = text.find('\\');
        std::string_view component = text.substr(0, end);
        if (component.empty() || component == "..")
            return false;
        if (component != ".")
            components.push_back(component);
        if (end == std::string_view::npos)
            return true;
        text.remove_prefix(end + 1);
    }
}

bool status_exists(stdfs::file_type type) { return type != stdfs::file_type::none && type != stdfs::file_type::not_found; }

// What an entry or a name costs the cache beyond its texts: the map node and
// the string objects.
constexpr size_t entry_overhead = 128;

// A host name appended to a host folder as the host's path join would,
// without parsing the folder's components.
std::string join(const std::string& folder, const std::string& name) {
    if (stdfs::path(name).has_root_path())
        return (stdfs::path(folder) / name).string();
    std::string joined = folder;
    if (!joined.empty() && joined.back() != '/' && joined.back() != char(stdfs::path::preferred_separator))
        joined += '/';
    return joined += name;
}

// What a host file holds, which its removal or truncation frees; 0 for
// anything else.
uint64_t file_bytes(const stdfs::path& host) {
    std::error_code error;
    if (!stdfs::is_regular_file(host, error))
        return 0;
    const uintmax_t size = stdfs::file_size(host, error);
    return error ? 0 : uint64_t(size);
}

// Makes `folder` and the missing folders above it up to the root, never the
// root itself: a root that is gone (a game's copy that was removed) is not
// made again by a guest's write, which then fails as on a missing path.
// True when `folder` itself was made.
bool make_folders_below(const stdfs::path& root, const stdfs::path& folder, std::error_code& failure) {
    failure.clear();
    bool made = false;
    stdfs::path path = root;
    const stdfs::path below = folder.lexically_relative(root);
    for (auto part = below.begin(); part != below.end(); ++part) {
        path /= *part;
        made = stdfs::create_directory(path, failure);
        // A file in the way of a folder above gives the next step's reason.
        if (failure && !(failure == std::errc::file_exists && std::next(part) != below.end()))
            return false;
    }
    return made;
}

bool is_missing(const std::error_code& error) {
    return error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory ||
           error == std::errc::filename_too_long;
}

}  // namespace

// Keys of one deep folder share long beginnings; equal bytes fold equally,
// so the folding compare starts where the bytes first differ.
bool filesystem_diskpath_t::folded_less::operator()(const dospath_t& a, const dospath_t& b) const {
    const char *x = a.c_str(), *y = b.c_str();
    const size_t limit = size_t(std::min({a.length(), b.length(), int32_t(max_compare)}));
    size_t same = 0;
    while (same + 64 <= limit && std::memcmp(x + same, y + same, 64) == 0)
        same += 64;
    while (same < limit && x[same] == y[same])
        ++same;
    return dospath_t::strnicmp(x + same, y + same, max_compare - int(same)) < 0;
}

filesystem_diskpath_t::filesystem_diskpath_t(const stdfs::path& folder, std::shared_ptr<growth_budget_t> budget)
    : root_path(stdfs::absolute(folder).lexically_normal()),
      budget(budget ? std::move(budget) : std::make_shared<growth_budget_t>()) {
    if (root_path.filename().empty() && root_path.has_relative_path())
        root_path = root_path.parent_path();
    reset_cache();
}

void filesystem_diskpath_t::reset_cache() {
    folders.clear();
    folders.emplace(dospath_t(), folder_t{root_path.string(), {}});
    cached_bytes = entry_overhead + root_path.native().size();
    cache_full = false;
}

filesystem_diskpath_t::folder_t* filesystem_diskpath_t::enter_folder(const dospath_t& key, const std::string& host) {
    if (auto found = folders.find(key); found != folders.end())
        return &found->second;
    const size_t cost = entry_overhead + key.length() + host.size();
    if (cached_bytes + cost > cache_budget) {
        cache_full = true;
        return nullptr;
    }
    cached_bytes += cost;
    return &folders.emplace(key, folder_t{host, {}}).first->second;
}

const std::string& filesystem_diskpath_t::enter_name(folder_t& folder, const dospath_t& dos_name,
                                                     const std::string& host_name, bool cached) {
    auto [name, added] = folder.names.insert_or_assign(dos_name, host_name);
    if (added && cached)
        cached_bytes += entry_overhead + dos_name.length() + host_name.size();
    return name->second;
}

zul::string_t<char> filesystem_diskpath_t::name() { return zul::string_t<char>(root_path.c_str()); }

bool filesystem_diskpath_t::read_names(const dospath_t& key, folder_t& folder, bool cached) {
    std::error_code error;
    stdfs::directory_iterator it(stdfs::path(folder.host_path), error);
    if (error)
        return !is_missing(error);
    for (const stdfs::directory_entry& entry : it) {
        std::string host_name = entry.path().filename().string();
        dospath_t dos_name(host_name.c_str());
        enter_name(folder, dos_name, host_name, cached);
        if (entry.is_directory(error)) {
            dospath_t child = key;
            child.append(dos_name);
            enter_folder(child, entry.path().string());
        }
    }
    return true;
}

bool filesystem_diskpath_t::inside_root(const stdfs::path& host) const {
    stdfs::path normal = host.lexically_normal();
    auto it = normal.begin();
    for (const stdfs::path& part : root_path) {
        if (it == normal.end() || *it != part)
            return false;
        ++it;
    }
    for (; it != normal.end(); ++it)
        if (*it == "..")
            return false;
    return true;
}

stdfs::path filesystem_diskpath_t::host_path(const dospath_t& path) {
    std::vector<std::string_view> components;
    if (!split_local_path(path, components))
        return {};
    // A folder the full cache has no room for lives for this call only.
    folder_t passing;
    folder_t* folder = &folders.find(dospath_t())->second;
    bool cached = true, present = true;
    dospath_t key;
    std::string host = folder->host_path;
    for (size_t i = 0; i < components.size(); ++i) {
        std::string component(components[i]);
        dospath_t dos_name(component.c_str());
        if (folder->names.empty() && present)
            present = read_names(key, *folder, cached);
        auto found = folder->names.find(dos_name);
        host = join(folder->host_path,
                    found != folder->names.end() ? found->second : enter_name(*folder, dos_name, component, cached));
        if (i + 1 == components.size())
            break;
        key.append(dos_name);
        // A folder costs more than the one above it, and nothing leaves the
        // cache during a call: below one that found no room none finds any.
        folder = cached ? enter_folder(key, host) : nullptr;
        cached = folder != nullptr;
        if (!cached) {
            passing = folder_t{host, {}};
            folder = &passing;
        }
    }
    if (cache_full || cached_bytes > cache_budget)
        reset_cache();
    stdfs::path result(host);
    return inside_root(result) ? result : stdfs::path();
}

bool filesystem_diskpath_t::exists(const dospath_t& path) {
    stdfs::path host = host_path(path);
    std::error_code error;
    return !host.empty() && status_exists(stdfs::status(host, error).type());
}

bool filesystem_diskpath_t::is_directory(const dospath_t& path) {
    stdfs::path host = host_path(path);
    std::error_code error;
    return !host.empty() && stdfs::is_directory(host, error);
}

std::unique_ptr<zul::file_interface_t> filesystem_diskpath_t::open(const dospath_t& path, int mode) {
    stdfs::path host = host_path(path);
    if (host.empty())
        return nullptr;
    std::error_code error;
    // Some hosts let a folder be opened for reading; a guest must not get one as a file.
    if (stdfs::is_directory(host, error))
        return nullptr;
    if (mode == 2) {
        stdfs::path parent = host.parent_path();
        if (!status_exists(stdfs::status(parent, error).type()))
            make_folders_below(root_path, parent, error);
    }
    using file_mode_t = zul::file_t::mode_t;
    file_mode_t how = mode == 2 ? file_mode_t::create : mode == 1 ? file_mode_t::read_write : file_mode_t::read;
    const uint64_t emptied = mode == 2 ? file_bytes(host) : 0;
    auto file = std::make_unique<budgeted_file_t>(host, how, budget, root_path);
    if (!file->is_open())
        return nullptr;
    budget->give_back(emptied);
    return file;
}

bool filesystem_diskpath_t::remove(const dospath_t& path) {
    stdfs::path host = host_path(path);
    if (host.empty())
        return false;
    const uint64_t freed = file_bytes(host);
    const auto file = growth_budget_t::id_of(host);
    std::error_code error;
    if (!stdfs::remove(host, error))
        return false;
    budget->removed(file, freed);
    return true;
}

bool filesystem_diskpath_t::remove_directory(const dospath_t& path) { return remove(path); }

bool filesystem_diskpath_t::rename(const dospath_t& new_path, const dospath_t& existing_path) {
    stdfs::path from = host_path(existing_path);
    stdfs::path to = host_path(new_path);
    if (from.empty() || to.empty())
        return false;
    std::error_code error, same_error;
    // A rename onto itself replaces nothing.
    const bool same = stdfs::equivalent(from, to, same_error);
    const uint64_t replaced = same ? 0 : file_bytes(to);
    const auto file = same ? std::nullopt : growth_budget_t::id_of(to);
    stdfs::rename(from, to, error);
    if (error)
        return false;
    budget->removed(file, replaced);
    return true;
}

bool filesystem_diskpath_t::rename_without_replacing(const dospath_t& new_path, const dospath_t& existing_path) {
    const stdfs::path from = host_path(existing_path);
    const stdfs::path to = host_path(new_path);
    return !from.empty() && !to.empty() && zul::rename_without_replacing(from, to);
}

bool filesystem_diskpath_t::make_directory(const dospath_t& path) {
    std::error_code failure;
    return make_directory(path, failure);
}

bool filesystem_diskpath_t::make_directory(const dospath_t& path, std::error_code& failure) {
    stdfs::path host = host_path(path);
    if (host.empty()) {
        failure = std::make_error_code(std::errc::invalid_argument);
        return false;
    }
    if (make_folders_below(root_path, host, failure))
        return true;
    // A file in the way is there as well as a folder would be.
    std::error_code error;
    if (!failure || status_exists(stdfs::status(host, error).type()))
        failure = std::make_error_code(std::errc::file_exists);
    return false;
}

void filesystem_diskpath_t::list(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) {
    stdfs::path folder = host_path(pattern.directory());
    if (folder.empty())
        return;
    dospath_t name_pattern = pattern.filename();

    using namespace std::chrono;
    auto clock_offset = system_clock::now().time_since_epoch() -
                        duration_cast<system_clock::duration>(stdfs::file_time_type::clock::now().time_since_epoch());

    std::error_code error;
    stdfs::directory_iterator it(folder, error);
    if (error)
        return;
    for (const stdfs::directory_entry& entry : it) {
        dospath_t name(entry.path().filename().c_str());
        if (!(fcb_style ? name.matches_fcb(name_pattern) : name.matches_wildcard(name_pattern)))
            continue;
        dirent_t dirent;
        dirent.size = uint32_t(entry.file_size(error));  // a folder has none: the error value, FFFFFFFFh
        stdfs::file_time_type written = entry.last_write_time(error);
        if (!error) {
            auto since_epoch = duration_cast<system_clock::duration>(written.time_since_epoch()) + clock_offset;
            dirent.time = uint32_t(duration_cast<seconds>(since_epoch).count());
        }
        dirent.attributes = ATTRIB_ARCHIVE | (entry.is_directory(error) ? ATTRIB_DIRECTORY : 0);
        dirent.fsid = id();
        dirent.name = std::move(name);
        entries.push_back(std::move(dirent));
    }
}
