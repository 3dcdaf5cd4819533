#pragma once

// A host folder shown as an emulated file system.
//
// DOS names are case-insensitive and the host's may not be, so a DOS path is
// mapped one folder at a time by matching each name against the real host
// entries through the DOS folding table; the matches are cached and the
// cache only grows. A name that is not found passes on in its DOS spelling,
// so a file about to be created keeps it. Changes made on the host by others
// after a folder was read are not seen by the mapping; listings read the
// host directly and do see them.
//
// A local path with a ".." or an empty component is refused before any host
// call, so a guest cannot reach outside the folder; "." components are
// dropped. Symbolic links inside the folder are followed.

#include <filesystem>
#include <map>
#include <string>

#include "fs/filesystem_base.h"

class filesystem_diskpath_t : public filesystem_base_t {
public:
    // The folder is made absolute against the process's current folder.
    explicit filesystem_diskpath_t(const std::filesystem::path& folder);

    zul::string_t<char> name() override;
    bool exists(const dospath_t& path) override;
    std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) override;
    bool remove(const dospath_t& path) override;
    // Replaces a file at the new path, as the host's rename does.
    bool rename(const dospath_t& new_path, const dospath_t& existing_path) override;
    // Files list as 20h, folders as 30h with size FFFFFFFFh; no 8.3 names.
    void list(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) override;
    bool is_directory(const dospath_t& path) override;
    // Makes the missing folders above it too.
    bool make_directory(const dospath_t& path) override;
    bool remove_directory(const dospath_t& path) override;

    const std::filesystem::path& root() const { return root_path; }
    // The host path of a local path, or the empty path when it is refused.
    std::filesystem::path host_path(const dospath_t& path);

private:
    struct folded_less {
        bool operator()(const dospath_t& a, const dospath_t& b) const;
    };
    struct folder_t {
        std::filesystem::path host_path;
        std::map<dospath_t, std::string, folded_less> names;  // DOS name -> host spelling
    };

    void read_names(const dospath_t& key, folder_t& folder);
    bool inside_root(const std::filesystem::path& host) const;

    std::filesystem::path root_path;
    std::map<dospath_t, folder_t, folded_less> folders;
};
