#pragma once

// The file systems behind the drive letters of one machine: mounts hung at
// DOS mount points (C:\, D:\, C:\GAMES\DATA), asked in order. The collection
// is itself a file system over absolute DOS paths, so the DOS kernel and the
// Windows file functions see one merged view: writable host folders in front
// of read-only archives and images, files copied to the first writable
// layer when opened for writing, and each name listed once.
//
// Paths may be relative to the current directory and may start with a
// file-system id prefix ("<3>C:\README.TXT"), which restricts an operation
// to the mounts of that file system.
//
// The host folders mounted share one growth budget, so what all the writable
// ones may grow by in a run is bounded once, for DOS and Windows alike. A
// folder takes its budget when made: `mount` hands it this one, and a folder
// made elsewhere for `add_mount` is made with `shared_growth_budget()`.
//
// One recursive lock serialises every operation, calls into the mounted file
// systems included, so a mounted file system may call back into its own
// collection (a remap). Files handed out are used without the lock.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "fs/filesystem_base.h"
#include "fs/filesystem_static.h"
#include "fs/growth_budget.h"

class os_interface_t;

// The first min(size, `maximum`) bytes of a host file; empty when it cannot
// be opened.
std::vector<uint8_t> read_file_contents(const std::filesystem::path& path, uint64_t maximum);

class filesystem_collection_t : public filesystem_base_t {
public:
    static constexpr uint32_t MOUNT_DISABLED = 0x1;     // invisible to every lookup
    static constexpr uint32_t MOUNT_PLACEHOLDER = 0x2;  // made by the placeholder pass, always last
    static constexpr uint32_t MOUNT_READ_ONLY = 0x4;    // never written to

    struct mount_t {
        uint32_t flags = 0;
        dospath_t mount_point;
        std::unique_ptr<filesystem_base_t> filesystem;

        // Whether the mount covers the absolute path, and the path inside it.
        // With `exact`, a path naming a folder mount point itself is covered
        // with the empty local path.
        bool map(const dospath_t& path, bool exact, dospath_t& local) const;
    };

    struct location_t {
        uint16_t fsid = 0;
        dospath_t path;
    };

    // Where a file is kept: by the file system of the first layer that has
    // it (seen through remaps) and the path inside it, and by its host path
    // when that file system is a host folder. `filesystem` is null when no
    // layer has the path.
    struct place_t {
        filesystem_base_t* filesystem = nullptr;
        dospath_t local;
        std::filesystem::path host;
    };

    filesystem_collection_t();
    // The new collection takes an id of its own.
    filesystem_collection_t(filesystem_collection_t&& other);
    filesystem_collection_t& operator=(filesystem_collection_t&& other);
    // Takes no lock: no other thread may use a collection being destroyed.
    ~filesystem_collection_t() override = default;

    // Appended mounts go after the others but before the placeholders; the
    // rest go in front of everything. A mount point that is only a drive
    // ("D:") is stored as its root; a folder point loses trailing '\'.
    int16_t add_mount(const dospath_t& mount_point, std::unique_ptr<filesystem_base_t> filesystem, uint32_t flags,
                      bool append);
    // Mounting by type returns the new id, or -1 when nothing was mounted.
    // The host path "ram" mounts an empty RAM drive of its own budget (300
    // MiB, a full disk past it), "remap" a view of this
    // collection at the subpath; otherwise a host folder (rooted at the host
    // path, mounted only when the subpath exists in it), or an image or
    // archive by extension, read-only and showing only its subpath. Damaged
    // images throw and leave the collection unchanged. A ZIP archive calls
    // `stop_check` between its members as it is indexed, which may throw to
    // give the mount up.
    int32_t mount(const dospath_t& mount_point, const std::filesystem::path& host_path, const dospath_t& subpath,
                  uint32_t flags, bool append, const std::function<void()>& stop_check = {});
    // One host file, up to 1 GiB, in a RAM tree of its own.
    int32_t mount_file(const dospath_t& mount_point, const std::filesystem::path& host_path, uint32_t flags,
                       bool append);
    // A read-only view of a folder of `target`.
    int32_t mount_remap(const dospath_t& mount_point, filesystem_collection_t& target, const dospath_t& target_path,
                        uint32_t flags, bool append);
    int32_t mount_remap_self(const dospath_t& mount_point, const dospath_t& target_path, uint32_t flags, bool append);
    int32_t mount_static(const dospath_t& mount_point, const filesystem_static_t::static_entry_t* table,
                         const uint8_t* data, zul::string_t<char> name, uint32_t flags, bool append);
    void unmount(uint16_t fsid);
    void clear();
    // Every mount covering `path` moves below `new_point`, keeping its part
    // below `path`.
    void move_mount_points(const dospath_t& path, const dospath_t& new_point);
    // Returns the previous disabled bit, 0 also for an unknown id.
    uint32_t set_disabled(uint16_t fsid, bool disable);

    // Lookups by id take the first mount of that file system; what they
    // return stays owned by the collection until it is unmounted.
    filesystem_base_t* find_filesystem(uint16_t fsid);
    mount_t* find_mount(uint16_t fsid);
    uint32_t mount_flags(uint16_t fsid);
    dospath_t mount_point(uint16_t fsid);
    zul::string_t<char> filesystem_name(uint16_t fsid);
    bool is_host_folder(uint16_t fsid);
    bool is_cdrom(uint16_t fsid, os_interface_t& host);

    // Every mount (placeholders aside) that covers the path as given: no id
    // prefix, no current directory.
    std::vector<location_t> resolve_all(const dospath_t& path, bool include_disabled);
    // The host path behind a DOS path on a host folder; with
    // `with_image_name`, the name of any other file system holding it
    // (an image's host path). Empty when no mount holds the path.
    std::filesystem::path host_path(const dospath_t& path, bool with_image_name);
    place_t place_of(const dospath_t& path);
    // A file as it is whatever names it has, to tell whether a name still
    // names a file met before: a host file by its device and inode, a RAM
    // tree's file by the store of its bytes, so that one made again under the
    // name is another.
    struct identity_t {
        growth_budget_t::file_id_t host;
        const void* store = nullptr;
        auto operator<=>(const identity_t&) const = default;
    };
    // None when no layer has the path, or the layer that has it is neither a
    // host folder nor a RAM tree, whose files are never removed.
    std::optional<identity_t> identity_of(const dospath_t& path);
    // After a file was made or renamed on a host folder: that folder's
    // entries on the disk, so that the file's name outlives a power cut; for
    // a writer that replaces a file by a rename. Nothing to do on another
    // file system; false when no mount holds the path or the flush failed.
    bool flush_entry_to_disk(const dospath_t& path);
    // For messages: the path inside the file system that holds it and that
    // file system's name, "DATA\GAME.DAT in '/discs/game.iso'"; the path as
    // given when no mount holds it.
    zul::string_t<char> describe(const dospath_t& path);
    // Bit n for every drive n (A: = 0) that a visible mount lies on.
    uint32_t drive_mask();
    // The budget of the host folders mounted here; it moves with the mounts.
    growth_budget_t& growth_budget() { return *growth; }
    const std::shared_ptr<growth_budget_t>& shared_growth_budget() const { return growth; }
    void set_current_directory(const dospath_t& path);
    dospath_t current_directory();

    zul::string_t<char> name() override;
    bool exists(const dospath_t& path) override;
    std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) override;
    std::unique_ptr<zul::file_interface_t> open_once(const dospath_t& path) override;
    // Removes the file from the first writable layer that has it; a copy on a
    // layer behind may show again.
    bool remove(const dospath_t& path) override;
    bool rename(const dospath_t& new_path, const dospath_t& existing_path) override;
    bool rename_without_replacing(const dospath_t& new_path, const dospath_t& existing_path) override;
    // Merged listing: a name that an earlier entry already has is dropped.
    void list(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) override;
    // Every layer's entries, duplicates included.
    void list_all(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style);
    bool is_directory(const dospath_t& path) override;
    bool make_directory(const dospath_t& path) override;
    // The reason when no folder was made: the first writable layer's;
    // read_only_file_system when only layers that are not written to cover
    // the path, no_such_file_or_directory when none does.
    bool make_directory(const dospath_t& path, std::error_code& failure) override;
    bool remove_directory(const dospath_t& path) override;

private:
    enum class layers_t : uint8_t { all, writable };
    enum class match_t : uint8_t { below, exact };

    // A path completed against the current directory, and the id of the only
    // file system to ask (-1: any).
    struct prepared_t {
        int32_t fsid = -1;
        dospath_t path;
    };

    prepared_t prepare(const dospath_t& path);
    // Calls visit(file system, local path) for each covering mount in order
    // until it returns true; the caller holds the lock.
    template <typename visit_t>
    bool walk(const prepared_t& path, layers_t layers, match_t match, visit_t&& visit);
    std::unique_ptr<zul::file_interface_t> open_first(const dospath_t& path, layers_t layers, int mode);
    size_t list_layers(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style);
    mount_t* find_locked(uint16_t fsid);
    void rebuild_placeholders();
    enum class replacing_t : uint8_t { replaces, refuses };
    // `rename` and `rename_without_replacing`.
    bool move(const dospath_t& new_path, const dospath_t& existing_path, replacing_t replacing);

    dospath_t current;
    std::recursive_mutex lock;
    std::vector<mount_t> mounts;
    std::shared_ptr<growth_budget_t> growth = std::make_shared<growth_budget_t>();
};
