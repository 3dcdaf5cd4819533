#pragma once

// A folder of a drive collection shown as a file system of its own, so that
// it can be mounted elsewhere: in another collection, or in the same one
// under a second name. Every operation goes to the target with the path
// placed below the base path; the target prepares it as any path (current
// directory, id prefix, its own lock and copy-on-open).
//
// A remap mounted in its own target where it covers its own base would call
// itself without end; while one call is under way, a nested one answers at
// once with the empty result and the target moves on to its next mount.

#include "fs/filesystem_collection.h"

class filesystem_remap_t : public filesystem_base_t {
public:
    // The target is not owned and must outlive the remap.
    filesystem_remap_t(filesystem_collection_t& target, dospath_t base);

    zul::string_t<char> name() override;
    bool exists(const dospath_t& path) override;
    std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) override;
    std::unique_ptr<zul::file_interface_t> open_once(const dospath_t& path) override;
    bool remove(const dospath_t& path) override;
    bool rename(const dospath_t& new_path, const dospath_t& existing_path) override;
    bool rename_without_replacing(const dospath_t& new_path, const dospath_t& existing_path) override;
    void list(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) override;
    bool is_directory(const dospath_t& path) override;
    bool make_directory(const dospath_t& path) override;
    bool remove_directory(const dospath_t& path) override;
    // Where the target keeps the path.
    filesystem_collection_t::place_t place_of(const dospath_t& path);

private:
    dospath_t below_base(const dospath_t& path) const;
    template <typename result_t, typename call_t>
    result_t forward(call_t&& call);

    filesystem_collection_t& target;
    dospath_t base;
    // Only touched under the lock of the collection the remap is mounted in.
    bool busy = false;
};
