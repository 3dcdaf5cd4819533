#pragma once

// A host folder shown as an emulated file system.
//
// DOS names are case-insensitive and the host's may not be, so a DOS path is
// mapped one folder at a time by matching each name against the real host
// entries through the DOS folding table; the matches are cached. A name that
// is not found passes on in its DOS spelling, so a file about to be created
// keeps it. The cache holds at most `cache_budget` bytes: a call that finds
// it full empties it when done, and a folder dropped so is read again from
// the host when next named; a name made here is its own host spelling, so
// it maps as before. Changes made on the host by others
// after a folder was read are not seen by the mapping; listings read the
// host directly and do see them.
//
// A local path with a ".." or an empty component is refused before any host
// call, so a guest cannot reach outside the folder; "." components are
// dropped. Symbolic links inside the folder are followed.
//
// Files opened for writing book their growth with the folder's budget, and
// deletes, truncations and replacing renames give back what they free: a
// file open in any mode when it is removed or replaced gives its size back
// when its last handle closes, for until then the host keeps it. The
// budget is the one the folder is made with: a collection mounting host
// folders makes them all with its own.

#include <filesystem>
#include <map>
#include <string>

#include "fs/filesystem_base.h"
#include "fs/growth_budget.h"

class filesystem_diskpath_t : public filesystem_base_t {
public:
    // The folder is made absolute against the process's current folder.
    // Without a budget the folder has one of its own, at the usual limits.
    explicit filesystem_diskpath_t(const std::filesystem::path& folder,
                                   std::shared_ptr<growth_budget_t> budget = nullptr);

    zul::string_t<char> name() override;
    bool exists(const dospath_t& path) override;
    std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) override;
    bool remove(const dospath_t& path) override;
    // Replaces a file at the new path, as the host's rename does.
    bool rename(const dospath_t& new_path, const dospath_t& existing_path) override;
    bool rename_without_replacing(const dospath_t& new_path, const dospath_t& existing_path) override;
    // Files list as 20h, folders as 30h with size FFFFFFFFh; no 8.3 names.
    void list(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) override;
    bool is_directory(const dospath_t& path) override;
    // Makes the missing folders above it too, but never the root: a write
    // to a folder that is gone fails as on a missing path.
    bool make_directory(const dospath_t& path) override;
    // The host's reason when no folder was made: file_exists when the path
    // was there, invalid_argument for a path refused before any host call.
    bool make_directory(const dospath_t& path, std::error_code& failure) override;
    bool remove_directory(const dospath_t& path) override;

    const std::filesystem::path& root() const { return root_path; }
    // The host path of a local path, or the empty path when it is refused.
    std::filesystem::path host_path(const dospath_t& path);

    static constexpr size_t cache_budget = 16u << 20;
    // What the cache holds, counted as `cache_budget` is.
    size_t cache_size() const { return cached_bytes; }

private:
    struct folded_less {
        bool operator()(const dospath_t& a, const dospath_t& b) const;
    };
    // Strings, not host paths: a path keeps a part for each of its
    // components, which makes a deep one cost the square of its length.
    struct folder_t {
        std::string host_path;
        std::map<dospath_t, std::string, folded_less> names;  // DOS name -> host spelling
    };

    // False when the folder could not be read because it is not there, so
    // nothing below it is either.
    bool read_names(const dospath_t& key, folder_t& folder, bool cached);
    // The entry made for `key`, or null when the cache has no room for it.
    folder_t* enter_folder(const dospath_t& key, const std::string& host);
    // The host spelling now kept for the name.
    const std::string& enter_name(folder_t& folder, const dospath_t& dos_name, const std::string& host_name,
                                  bool cached);
    void reset_cache();
    bool inside_root(const std::filesystem::path& host) const;

    std::filesystem::path root_path;
    std::shared_ptr<growth_budget_t> budget;
    std::map<dospath_t, folder_t, folded_less> folders;
    size_t cached_bytes = 0;
    bool cache_full = false;  // a folder found no room during this call
};
