/*
 * Keeps the ordered list of mounts and turns an absolute DOS path into a path local to each mount
 * that covers it. Every lookup depends on the order of that list: mounts added in front are asked
 * first, appended ones later, and placeholder trees last. `add_mount` and `move_mount_points` end
 * by rebuilding those trees, so the parents of a folder mount can be listed from the drive root.
 * The methods take the collection's recursive lock themselves, apart from helpers such as
 * `find_locked`, which rely on the caller to hold it.
 */
#include "fs/filesystem_collection.h"

#include <algorithm>
#include <ctime>
#include <utility>

#include "fs/filesystem_diskpath.h"
#include "fs/filesystem_ramfiles.h"

namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;

// Asks the folding function rather than comparing with '\' directly, so any character that folds
// to '\' counts as a separator too.
bool is_separator(char c) { return dospath_t::fold(c) == '\\'; }

// Rule for a mount point `point` and an absolute path; disabled mounts are
// the caller's business.
bool map_point(const dospath_t& point, const dospath_t& path, bool exact, dospath_t& local) {
    int32_t point_length = point.length();
    if (path.length() < point_length || dospath_t::strnicmp(path.c_str(), point.c_str(), point_length) != 0)
        return false;
    // `m` is the length without a closing separator, so roots and folders share one test. For
    // "C:\" it is 2, and "C:\README.TXT" leaves "README.TXT"; for "C:\GAMES" it is 8.
    int32_t m = point_length;
    if (m > 0 && is_separator(point.c_str()[m - 1]))
        --m;
    // The character after the point must be a separator, otherwise a mount at C:\GAMES would also
    // cover C:\GAMESX.
    if (path.length() > m && is_separator(path.c_str()[m])) {
        local = dospath_t(path.c_str() + m + 1);
        return true;
    }
    // Only folder points get here, such as C:\GAMES asked for as "C:\GAMES". A drive root has `m`
    // = 2, and its own path "C:\" already matched above with an empty local path.
    if (exact && m >= 4 && path.length() == m) {
        local = dospath_t();
        return true;
    }
    return false;
}

bool is_drive(const char* text) { return text[0] != '\0' && text[1] == ':'; }

// "D:" names the drive's root, and "D:GAMES" its folder GAMES: a mount point
// always names a place from the root. Folder points lose trailing '\'.
dospath_t stored_mount_point(const dospath_t& point) {
    const char* text = point.c_str();
    dospath_t stored = point;
    if (is_drive(text) && !is_separator(text[2])) {
        stored = dospath_t(zul::string_t<char>(text, 2).append("\\").c_str());
        stored.append(text + 2);
    }
    // A root such as "D:\" has length 3 and keeps its separator; "C:\GAMES\" is cut to "C:\GAMES".
    if (stored.length() >= 4) {
        zul::string_t<char> trimmed = stored.text();
        while (!trimmed.empty() && is_separator(trimmed.back()))
            trimmed.pop_back();
        stored = dospath_t(trimmed.c_str());
    }
    return stored;
}

// Folder mount points below a drive root get a placeholder tree on that root.
bool needs_placeholder(const dospath_t& point) {
    const char* text = point.c_str();
    return point.length() > 3 && is_drive(text) && is_separator(text[2]) && !is_separator(text[point.length() - 1]);
}

}  // namespace

// A disabled mount covers nothing here. A caller that wants to see it has to call `map_point`
// itself, as `resolve_all` does.
bool filesystem_collection_t::mount_t::map(const dospath_t& path, bool exact, dospath_t& local) const {
    return !(flags & MOUNT_DISABLED) && map_point(mount_point, path, exact, local);
}

filesystem_collection_t::filesystem_collection_t() = default;

// Only the source is locked, since no other thread can know the object under construction. The
// source is left empty but usable: the budget goes along with the folders that count against it,
// and the source gets a fresh one, so `growth` is not null on either side.
filesystem_collection_t::filesystem_collection_t(filesystem_collection_t&& other) {
    lock_t hold(other.lock);
    current = std::move(other.current);
    other.current = dospath_t();
    mounts = std::move(other.mounts);
    other.mounts.clear();
    growth = std::exchange(other.growth, std::make_shared<growth_budget_t>());
}

filesystem_collection_t& filesystem_collection_t::operator=(filesystem_collection_t&& other) {
    if (&other == this)
        return *this;
    lock_t hold_target(lock);
    lock_t hold_source(other.lock);
    current = std::move(other.current);
    other.current = dospath_t();
    mounts.clear();
    mounts = std::move(other.mounts);
    other.mounts.clear();
    growth = std::exchange(other.growth, std::make_shared<growth_budget_t>());
    return *this;
}

// `filesystem` must not be null. Its id is read first, because the pointer is moved into the mount
// right after. The first mount added while there is no current directory also sets it, so relative
// paths have a base.
int16_t filesystem_collection_t::add_mount(const dospath_t& mount_point, std::unique_ptr<filesystem_base_t> filesystem,
                                           uint32_t flags, bool append) {
    lock_t hold(lock);
    uint16_t fsid = filesystem->id();
    mount_t mount{flags, stored_mount_point(mount_point), std::move(filesystem)};
    if (current.empty())
        current = mount.mount_point;
    auto where = mounts.begin();
    // Stops at the first placeholder, or at the end when there is none, which keeps the
    // placeholders in one run at the back.
    if (append)
        where = std::find_if(mounts.begin(), mounts.end(), [](const mount_t& m) { return m.flags & MOUNT_PLACEHOLDER; });
    mounts.insert(where, std::move(mount));
    rebuild_placeholders();
    return int16_t(fsid);
}

// Drops the old placeholders and makes one tree for each folder mount. Popping from the back is
// enough only because no ordinary mount ever stands behind a placeholder.
void filesystem_collection_t::rebuild_placeholders() {
    while (!mounts.empty() && (mounts.back().flags & MOUNT_PLACEHOLDER))
        mounts.pop_back();
    uint32_t now = uint32_t(std::time(nullptr));
    // The count is taken before any tree is added, so the loop does not visit its own
    // placeholders.
    size_t count = mounts.size();
    for (size_t i = 0; i < count; ++i) {
        // This reference dies when the `push_back` below reallocates the vector, so it must not be
        // used after that call.
        const dospath_t& point = mounts[i].mount_point;
        if (!needs_placeholder(point))
            continue;
        dospath_t root = point.root();
        auto tree = std::make_unique<filesystem_ramfiles_t>(root.text());
        // A component ending in ':' makes a folder that is its own parent.
        for (dospath_t folder(point.c_str() + 3), parent; !folder.empty(); folder = parent) {
            // Goes from the deepest folder up to the root: a mount at C:\GAMES\DATA gets entries
            // for both GAMES\DATA and GAMES.
            tree->add_file(folder, ATTRIB_DIRECTORY, now);
            parent = folder.directory();
            if (parent.text() == folder.text())
                break;
        }
        mounts.push_back({MOUNT_PLACEHOLDER | MOUNT_READ_ONLY, std::move(root), std::move(tree)});
    }
}

// Erasing the mount destroys its file system, so pointers obtained earlier for this id dangle
// afterwards. An unknown id changes nothing.
void filesystem_collection_t::unmount(uint16_t fsid) {
    lock_t hold(lock);
    auto it = std::find_if(mounts.begin(), mounts.end(), [&](const mount_t& m) { return m.filesystem->id() == fsid; });
    if (it != mounts.end())
        mounts.erase(it);
}

void filesystem_collection_t::clear() {
    lock_t hold(lock);
    // With this empty, the next `add_mount` chooses the current directory again. The growth budget
    // is kept.
    current = dospath_t();
    mounts.clear();
}

void filesystem_collection_t::move_mount_points(const dospath_t& path, const dospath_t& new_point) {
    lock_t hold(lock);
    for (mount_t& mount : mounts) {
        dospath_t local;
        if ((mount.flags & MOUNT_PLACEHOLDER) || !mount.map(path, true, local))
            continue;
        dospath_t moved = new_point;
        moved.append(local);
        mount.mount_point = std::move(moved);
    }
    rebuild_placeholders();
}

uint32_t filesystem_collection_t::set_disabled(uint16_t fsid, bool disable) {
    lock_t hold(lock);
    mount_t* mount = find_locked(fsid);
    if (!mount)
        return 0;
    uint32_t previous = mount->flags & MOUNT_DISABLED;
    mount->flags = disable ? mount->flags | MOUNT_DISABLED : mount->flags & ~MOUNT_DISABLED;
    return previous;
}

// The caller holds the lock. The result points into the vector, so adding or removing a mount may
// invalidate it.
filesystem_collection_t::mount_t* filesystem_collection_t::find_locked(uint16_t fsid) {
    for (mount_t& mount : mounts)
        if (mount.filesystem->id() == fsid)
            return &mount;
    return nullptr;
}

// The file system lives on the heap, so this pointer survives changes to the mount list until its
// own mount goes; the one from `find_mount` does not.
filesystem_base_t* filesystem_collection_t::find_filesystem(uint16_t fsid) {
    lock_t hold(lock);
    mount_t* mount = find_locked(fsid);
    return mount ? mount->filesystem.get() : nullptr;
}

filesystem_collection_t::mount_t* filesystem_collection_t::find_mount(uint16_t fsid) {
    lock_t hold(lock);
    return find_locked(fsid);
}

uint32_t filesystem_collection_t::mount_flags(uint16_t fsid) {
    lock_t hold(lock);
    mount_t* mount = find_locked(fsid);
    return mount ? mount->flags : 0;
}

dospath_t filesystem_collection_t::mount_point(uint16_t fsid) {
    lock_t hold(lock);
    mount_t* mount = find_locked(fsid);
    return mount ? mount->mount_point : dospath_t();
}

zul::string_t<char> filesystem_collection_t::filesystem_name(uint16_t fsid) {
    lock_t hold(lock);
    mount_t* mount = find_locked(fsid);
    return mount ? mount->filesystem->name() : zul::string_t<char>();
}

bool filesystem_collection_t::is_host_folder(uint16_t fsid) {
    lock_t hold(lock);
    mount_t* mount = find_locked(fsid);
    return mount && dynamic_cast<filesystem_diskpath_t*>(mount->filesystem.get());
}

std::vector<filesystem_collection_t::location_t> filesystem_collection_t::resolve_all(const dospath_t& path,
                                                                                      bool include_disabled) {
    lock_t hold(lock);
    std::vector<location_t> found;
    for (const mount_t& mount : mounts) {
        if (mount.flags & MOUNT_PLACEHOLDER)
            continue;
        location_t location{mount.filesystem->id(), {}};
        // Bypasses `mount_t::map`, which would reject a disabled mount.
        bool covers = include_disabled ? map_point(mount.mount_point, path, true, location.path)
                                       : mount.map(path, true, location.path);
        if (covers)
            found.push_back(std::move(location));
    }
    return found;
}

uint32_t filesystem_collection_t::drive_mask() {
    lock_t hold(lock);
    uint32_t mask = 0;
    for (const mount_t& mount : mounts)
        if (!(mount.flags & MOUNT_DISABLED) && !mount.mount_point.empty())
            mask |= 1u << ((uint8_t(mount.mount_point.c_str()[0]) - 'A') & 31);
    return mask;
}

void filesystem_collection_t::set_current_directory(const dospath_t& path) {
    lock_t hold(lock);
    // Completed against the old current directory, so a relative path moves on from there. Whether
    // the folder exists is not checked.
    dospath_t completed = path;
    completed.make_absolute(current);
    current = std::move(completed);
}

dospath_t filesystem_collection_t::current_directory() {
    lock_t hold(lock);
    return current;
}

zul::string_t<char> filesystem_collection_t::name() { return "Collection"; }
