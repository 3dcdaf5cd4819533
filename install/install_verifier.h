#pragma once

// The background task that tells which known game copies a host folder
// tree holds and where each belongs. For every variant it walks the tree
// depth first to the first folder that holds every required file (one that
// opens, with a size other than 0 unless it is listed empty, whatever its
// contents), counts the files whose size, CRC or CD-audio signature differ,
// and compares that folder with the copy's install folder. It moves and deletes nothing: the owner acts on
// `found` and `cleanup` once the task has ended without messages.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "game/system_desc_collection.h"
#include "game/variant_ref.h"
#include "install/asynchronous_task.h"

class install_verifier_t : public asynchronous_task_t {
public:
    struct found_t {
        variant_ref_t variant;
        std::string current_path;  // both empty: the copy lies where it belongs
        std::string target_path;
    };
    struct location_t {
        std::string folder;  // empty: not found
        variant_ref_t variant;
        uint32_t good = 0;
        uint32_t bad = 0;
    };
    struct file_info_t {
        bool present = false;  // opened
        uint32_t size = 0;
        uint32_t crc = 0;
    };

    install_verifier_t(os_interface_t& os, const user_folders_t& folders, zul::logger_t& log)
        : asynchronous_task_t(os, folders, log)
    {
    }

    // `include_installers` false leaves out installers and updates;
    // `extra_cleanup`, when not empty, always ends `cleanup`.
    void begin_verify(const std::filesystem::path& folder, const system_desc_collection_t& catalogue,
                      bool include_installers, const std::filesystem::path& extra_cleanup);

    // The steps of a run, on the worker thread.
    bool verify_body(const std::filesystem::path& folder, bool include_installers,
                     const std::filesystem::path& extra_cleanup);
    location_t locate_variant(const std::filesystem::path& folder, const variant_ref_t& ref);

    uint32_t index = 0;  // of a batch, from 1
    uint32_t total = 0;  // 0: no batch
    const system_desc_collection_t* catalogue = nullptr;
    std::vector<found_t> found;
    std::vector<std::string> cleanup;
    std::map<std::filesystem::path, file_info_t> file_cache;

private:
    // How many folders below the one verified a game is looked for: each
    // level of the search is a frame on the worker thread's stack.
    static constexpr size_t search_depth_bound = 32;

    location_t search(const std::filesystem::path& folder, const variant_ref_t& ref,
                      std::vector<std::filesystem::path>& walk);
    // Whether the file passes; `info` as read or cached.
    bool check_file(const std::filesystem::path& path, const file_desc_t& file, file_info_t& info);
};

// Whether `path` is `root` or lies below it, by whole components.
bool path_within(const std::filesystem::path& path, const std::filesystem::path& root);
