// The file operations of the drive collection: each walks the mounts in
// order under the lock and takes the first layer that answers.

#include <algorithm>
#include <string>
#include <unordered_set>

#include "fs/filesystem_collection.h"
#include "fs/filesystem_diskpath.h"
#include "fs/filesystem_ramfiles.h"
#include "fs/filesystem_remap.h"
#include "lib/disk_flush.h"

namespace {

using lock_t = std::lock_guard<std::recursive_mutex>;

// Copies move through a buffer of at most this size.
constexpr uint32_t copy_piece = 1 << 20;

// Names compare through the folding table over at most this many characters.
constexpr size_t max_compare = 10000;

// Copies the whole source into the target; false when a read or a write
// comes up short.
bool copy_contents(zul::file_interface_t& source, zul::file_interface_t& target) {
    // The size is read once and sets how much must be copied; both files are expected to stand at
    // their start. A file of 2.5 MiB moves as 1, 1 and 0.5 MiB, and an empty one succeeds without
    // a read.
    uint64_t remaining = source.size();
    std::vector<uint8_t> buffer(std::min<uint64_t>(remaining, copy_piece));
    while (remaining > 0) {
        uint32_t piece = uint32_t(std::min<uint64_t>(remaining, copy_piece));
        if (source.read(buffer.data(), piece) != piece || target.write(buffer.data(), piece) != piece)
            return false;
        remaining -= piece;
    }
    return true;
}

// The key under which `list` recognises duplicates: names that differ only in characters folding
// alike give the same string.
std::string folded_name(const dospath_t& name) {
    std::string key(name.c_str(), std::min<size_t>(name.length(), max_compare));
    for (char& c : key)
        c = char(dospath_t::fold(c));
    return key;
}

}  // namespace

// Splits off an id prefix, then completes the rest: "<3>C:\README.TXT" gives id 3 and
// C:\README.TXT. The prefix has to go first, since `make_absolute` and the mount matching work on
// a plain path.
filesystem_collection_t::prepared_t filesystem_collection_t::prepare(const dospath_t& path) {
    prepared_t prepared;
    const char* text = path.c_str();
    if (text[0] == '<' && text[1] >= '0' && text[1] <= '9') {
        uint32_t value = 0;
        for (const char* digit = text + 1; *digit >= '0' && *digit <= '9'; ++digit)
            value = value * 10 + uint32_t(*digit - '0');
        // Ids from 32768 up turn negative in 16 bits, and `walk` takes any negative id as no
        // restriction.
        prepared.fsid = int16_t(uint16_t(value));  // FFFFh reads as -1: no restriction
        prepared.path = path.strip_fsid();
    } else {
        prepared.path = path;
    }
    // Guards `current`. Callers that hold the lock already may still call this because the mutex
    // is recursive.
    lock_t hold(lock);
    prepared.path.make_absolute(current);
    return prepared;
}

// The one loop behind the path operations here. A visitor returning false passes the path on to
// the next layer, and one returning true ends the search, so mount order decides who answers.
// Placeholders take part as the last, read-only layers. With `below`, a path naming a folder mount
// point itself is not offered to that mount; with `exact` it arrives as an empty local path.
template <typename visit_t>
bool filesystem_collection_t::walk(const prepared_t& path, layers_t layers, match_t match, visit_t&& visit) {
    // By index and through a raw pointer: a visited file system may call back
    // into the collection.
    for (size_t i = 0; i < mounts.size(); ++i) {
        const mount_t& mount = mounts[i];
        if (path.fsid >= 0 && mount.filesystem->id() != uint16_t(path.fsid))
            continue;
        if (layers == layers_t::writable && (mount.flags & MOUNT_READ_ONLY))
            continue;
        dospath_t local;
        if (!mount.map(path.path, match == match_t::exact, local))
            continue;
        // Taken before the visit, because a callback that changes the mounts may move the vector
        // and leave `mount` dangling. Nothing may use `mount` after `visit`.
        filesystem_base_t* filesystem = mount.filesystem.get();
        if (visit(*filesystem, local))
            return true;
    }
    return false;
}

std::filesystem::path filesystem_collection_t::host_path(const dospath_t& path, bool with_image_name) {
    lock_t hold(lock);
    prepared_t prepared = prepare(path);
    std::filesystem::path result;
    walk(prepared, layers_t::all, match_t::exact, [&](filesystem_base_t& filesystem, const dospath_t& local) {
        // An empty local path is the root of the mount, which counts as present without asking the
        // file system.
        if (!local.empty() && !filesystem.exists(local))
            return false;
        // The folder's own mapping gives the host's spelling of every name.
        if (auto* folder = dynamic_cast<filesystem_diskpath_t*>(&filesystem))
            result = folder->host_path(local);
        else if (with_image_name)
            result = std::filesystem::path(filesystem.name());
        // The first layer holding the path ends the search even when it gives no result: a file in
        // an image in front of a host folder yields an empty path unless `with_image_name` is set.
        return true;
    });
    return result;
}

// Finds the first layer that holds the path, as `exists` does, but reports who it is. The returned
// pointer is owned by a mount, so it lasts only as long as that mount.
filesystem_collection_t::place_t filesystem_collection_t::place_of(const dospath_t& path) {
    lock_t hold(lock);
    place_t place;
    walk(prepare(path), layers_t::all, match_t::exact, [&](filesystem_base_t& filesystem, const dospath_t& local) {
        if (!local.empty() && !filesystem.exists(local))
            return false;
        // A remap is only a view, so the question is passed on and the answer names the file
        // system behind it.
        if (auto* remap = dynamic_cast<filesystem_remap_t*>(&filesystem))
            place = remap->place_of(local);
        else if (auto* folder = dynamic_cast<filesystem_diskpath_t*>(&filesystem))
            place = {&filesystem, local, folder->host_path(local)};
        else
            place = {&filesystem, local, {}};
        return true;
    });
    return place;
}

std::optional<filesystem_collection_t::identity_t> filesystem_collection_t::identity_of(const dospath_t& path) {
    // Held across both steps, so the file system found by `place_of` cannot be unmounted by
    // another thread before its entry is read.
    lock_t hold(lock);
    const place_t place = place_of(path);
    if (!place.host.empty()) {
        const auto host = growth_budget_t::id_of(place.host);
        return host ? std::optional(identity_t{*host, nullptr}) : std::nullopt;
    }
    // The cast gives null both for other kinds of file system and for a null `filesystem`, so a
    // path that no layer holds ends in the same empty result.
    const auto* tree = dynamic_cast<const filesystem_ramfiles_t*>(place.filesystem);
    const filesystem_ramfiles_t::entry_t* entry = tree ? tree->find_entry(place.local) : nullptr;
    if (!entry)
        return std::nullopt;
    // The address of the bytes is the identity, not their contents: two files with equal contents
    // remain distinct.
    return identity_t{{}, entry->fixed_data ? static_cast<const void*>(entry->fixed_data) : entry->data.get()};
}

bool filesystem_collection_t::flush_entry_to_disk(const dospath_t& path) {
    const place_t place = place_of(path);
    // The parent is flushed because a file's name is stored in its directory, not in the file.
    // `place_of` has released its own lock by now, so a slow disk does not hold up other threads
    // through it.
    return place.filesystem && (place.host.empty() || zul::flush_to_disk(place.host.parent_path()));
}

zul::string_t<char> filesystem_collection_t::describe(const dospath_t& path) {
    const place_t place = place_of(path);
    if (!place.filesystem)
        return path.text();
    zul::string_t<char> text = place.local.text();
    text.append_format(" in '%s'", place.filesystem->name().c_str());
    return text;
}

bool filesystem_collection_t::exists(const dospath_t& path) {
    lock_t hold(lock);
    return walk(prepare(path), layers_t::all, match_t::exact, [](filesystem_base_t& filesystem, const dospath_t& local) {
        return local.empty() || filesystem.exists(local);
    });
}

// One layer saying yes is enough, so a plain file of that name in front does not hide a folder
// behind it. For a mount at C:\GAMES\DATA, C:\GAMES is a directory through the placeholder.
bool filesystem_collection_t::is_directory(const dospath_t& path) {
    lock_t hold(lock);
    return walk(prepare(path), layers_t::all, match_t::exact, [](filesystem_base_t& filesystem, const dospath_t& local) {
        return local.empty() || filesystem.is_directory(local);
    });
}

bool filesystem_collection_t::make_directory(const dospath_t& path) {
    std::error_code failure;
    return make_directory(path, failure);
}

// Tries the writable layers in order until one makes the folder, so a refusal by the first does
// not end the attempt. `refused` records that at least one was asked, which separates a real
// refusal from having no writable layer at all.
bool filesystem_collection_t::make_directory(const dospath_t& path, std::error_code& failure) {
    lock_t hold(lock);
    const prepared_t prepared = prepare(path);
    bool refused = false;
    const bool made = walk(prepared, layers_t::writable, match_t::exact,
                           [&](filesystem_base_t& filesystem, const dospath_t& local) {
                               // The path is the mount point itself, which exists already: this
                               // counts as success and nothing is made.
                               if (local.empty())
                                   return true;
                               std::error_code reason;
                               if (filesystem.make_directory(local, reason))
                                   return true;
                               // The first layer's reason counts: the one the folder would be made in.
                               if (!refused)
                                   failure = reason;
                               refused = true;
                               return false;
                           });
    if (made) {
        // A layer in front may have left its reason here before a later one succeeded.
        failure.clear();
    } else if (!refused) {
        // Walks again with the read-only layers included, just to choose the error. Placeholders
        // count as cover: with a single mount at C:\GAMES, making C:\NEW reports a read-only file
        // system.
        const bool covered = walk(prepared, layers_t::all, match_t::exact,
                                  [](filesystem_base_t&, const dospath_t&) { return true; });
        failure = std::make_error_code(covered ? std::errc::read_only_file_system
                                               : std::errc::no_such_file_or_directory);
    }
    return made;
}

bool filesystem_collection_t::remove_directory(const dospath_t& path) {
    lock_t hold(lock);
    return walk(prepare(path), layers_t::writable, match_t::exact,
                [](filesystem_base_t& filesystem, const dospath_t& local) {
                    // For the mount point itself this reports success and leaves the mount in
                    // place.
                    return local.empty() || filesystem.remove_directory(local);
                });
}

bool filesystem_collection_t::remove(const dospath_t& path) {
    lock_t hold(lock);
    // A layer that cannot remove the file passes it on to the next writable one, so the result is
    // false only when all of them fail.
    return walk(prepare(path), layers_t::writable, match_t::below,
                [](filesystem_base_t& filesystem, const dospath_t& local) { return filesystem.remove(local); });
}

// Returns the file of the first layer that can open it, or null. The lock covers the search only,
// and the caller then uses the file without it.
std::unique_ptr<zul::file_interface_t> filesystem_collection_t::open_first(const dospath_t& path, layers_t layers,
                                                                           int mode) {
    lock_t hold(lock);
    std::unique_ptr<zul::file_interface_t> file;
    walk(prepare(path), layers, match_t::below, [&](filesystem_base_t& filesystem, const dospath_t& local) {
        file = filesystem.open(local, mode);
        return file != nullptr;
    });
    return file;
}

// Differs from `open_first` with mode 0 in calling each layer's own `open_once`, so the layer
// decides how such a file is served.
std::unique_ptr<zul::file_interface_t> filesystem_collection_t::open_once(const dospath_t& path) {
    lock_t hold(lock);
    std::unique_ptr<zul::file_interface_t> file;
    walk(prepare(path), layers_t::all, match_t::below, [&](filesystem_base_t& filesystem, const dospath_t& local) {
        file = filesystem.open_once(local);
        return file != nullptr;
    });
    return file;
}

// Mode 0 reads from any layer, while other modes reach only writable ones. When mode 1 finds
// nothing there, the file is copied forward: with a writable folder in front of an archive,
// DATA.CFG from the archive is created in the folder, filled, closed and opened again for writing.
// Mode 2 creates the file, so its failure is final.
std::unique_ptr<zul::file_interface_t> filesystem_collection_t::open(const dospath_t& path, int mode) {
    auto file = open_first(path, mode == 0 ? layers_t::all : layers_t::writable, mode);
    if (file || mode != 1)
        return file;

    // Opening for reading and writing a file that only a read-only layer
    // has: copy it to the first writable layer that can create it. Each
    // step holds the lock for its own walk only.
    auto source = open_first(path, layers_t::all, 0);
    // Mode 1 needs an existing file: if no layer has it, nothing is created.
    if (!source)
        return nullptr;
    bool copied = false;
    if (auto copy = open_first(path, layers_t::writable, 2)) {
        copied = copy_contents(*source, *copy);
        // Closed before the copy is either removed or opened again under the same name.
        copy.reset();
        // A partial copy would hide the original: take it away again.
        if (!copied)
            remove(path);
    }
    source.reset();
    // Without a copy the caller gets the file for reading only.
    return copied ? open_first(path, layers_t::writable, 1) : open_first(path, layers_t::all, 0);
}

bool filesystem_collection_t::rename(const dospath_t& new_path, const dospath_t& existing_path) {
    return move(new_path, existing_path, replacing_t::replaces);
}

bool filesystem_collection_t::rename_without_replacing(const dospath_t& new_path, const dospath_t& existing_path) {
    return move(new_path, existing_path, replacing_t::refuses);
}

// Within one file system the rename is left to that file system, and only there does `replacing`
// make a difference. Otherwise the file is copied and the old one removed, which is not one atomic
// step.
bool filesystem_collection_t::move(const dospath_t& new_path, const dospath_t& existing_path, replacing_t replacing) {
    filesystem_base_t* source = nullptr;
    filesystem_base_t* target = nullptr;
    dospath_t old_local, new_local;
    {
        // The lock covers the choice of layers and a rename inside one of them. It is released
        // before the copy, so a large file does not block the other operations meanwhile.
        lock_t hold(lock);
        walk(prepare(existing_path), layers_t::all, match_t::below,
             [&](filesystem_base_t& filesystem, const dospath_t& local) {
                 if (!filesystem.exists(local))
                     return false;
                 source = &filesystem;
                 old_local = local;
                 return true;
             });
        if (!source)
            return false;
        // Takes the first writable layer covering the new path, whether or not it has such a file.
        // Read-only mounts are skipped, so a source on one differs from the target and is copied.
        // If there is no writable layer, `target` stays null and creating the new file fails
        // below.
        walk(prepare(new_path), layers_t::writable, match_t::below,
             [&](filesystem_base_t& filesystem, const dospath_t& local) {
                 target = &filesystem;
                 new_local = local;
                 return true;
             });
        if (target == source)
            return replacing == replacing_t::replaces ? source->rename(new_local, old_local)
                                                      : source->rename_without_replacing(new_local, old_local);
    }

    // Across file systems, which never replaces: copy to the new name, then
    // take the old one away.
    auto from = open(existing_path, 0);
    // Opening the new name for reading is the test that it is free; a file on any layer, read-only
    // ones included, stops the move.
    if (!from || open(new_path, 0))
        return false;
    auto to = open(new_path, 2);
    if (!to)
        return false;
    bool copied = copy_contents(*from, *to);
    // Both files are closed before anything is removed, so neither name is still held open by this
    // function.
    to.reset();
    from.reset();
    if (!copied) {
        remove(new_path);
        return false;
    }
    // A file on a read-only layer stays, as read-only layers do everywhere.
    remove(existing_path);
    return true;
}

// Appends the entries of every covering layer and returns the index where merging began. With
// three entries from a folder and two from an archive, that is 3. Zero means that at most one
// layer added anything to a vector that was empty at the start.
size_t filesystem_collection_t::list_layers(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) {
    lock_t hold(lock);
    size_t first_merge = 0;
    bool merged = false;
    walk(prepare(pattern), layers_t::all, match_t::below, [&](filesystem_base_t& filesystem, const dospath_t& local) {
        size_t before = entries.size();
        filesystem.list(local, entries, fcb_style);
        // Only a layer that adds entries behind existing ones starts a merge. Entries the caller
        // had in the vector beforehand count as existing ones.
        if (!merged && before > 0 && entries.size() > before) {
            first_merge = before;
            merged = true;
        }
        // Returning false keeps the walk going, since every layer has to be listed.
        return false;
    });
    return first_merge;
}

void filesystem_collection_t::list_all(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) {
    list_layers(pattern, entries, fcb_style);
}

void filesystem_collection_t::list(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) {
    // With a single contributing layer this is 0, so the loop below then checks the whole listing
    // for duplicates.
    size_t first_merge = list_layers(pattern, entries, fcb_style);
    // Entries before the first merge stay as listed, duplicates among them
    // included; every later name that an earlier entry has goes.
    std::unordered_set<std::string> seen;
    for (size_t i = 0; i < first_merge; ++i)
        seen.insert(folded_name(entries[i].name));
    // Closes the gaps in place, with `kept` as the next free slot. For A, B, C followed by B, D
    // and a first merge at 3, the second B is dropped, D moves from index 4 to 3, and the vector
    // shrinks to 4 entries. The earlier entry wins, so a front layer's size and date are the ones
    // shown.
    size_t kept = first_merge;
    for (size_t i = first_merge; i < entries.size(); ++i) {
        if (!seen.insert(folded_name(entries[i].name)).second)
            continue;
        // Until the first duplicate both indexes are equal, and the test avoids moving an entry
        // onto itself.
        if (kept != i)
            entries[kept] = std::move(entries[i]);
        ++kept;
    }
    entries.resize(kept);
}
