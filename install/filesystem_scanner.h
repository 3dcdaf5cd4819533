#pragma once

// The background task that finds games to install. It turns host paths
// (folders, disc, floppy and archive images, executables) into sources, each
// a drive collection with every path mounted at Z:\, indexes each source,
// matches every variant of every definition of the catalogue against it,
// and leaves the results, best first, in `results`.
//
// A result points into the scanner's sources: the scanner must outlive
// every copier that works from one of its results. One scanner serves one
// scan; owners create a new one for the next.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/system_desc_collection.h"
#include "game/variant_ref.h"
#include "install/asynchronous_task.h"
#include "install/extended_fscollection.h"
#include "install/source_index.h"
#include "lib/dospath.h"

class filesystem_scanner_t : public asynchronous_task_t {
public:
    // A result that met a file of its variant cut short is damaged, whatever
    // else it found: it is never installed.
    enum status_t : int32_t { complete = 1, differing = 2, missing_executable = 3, damaged_image = 4 };

    // A plain executable larger than this is no game file on its own.
    static constexpr uint64_t max_plain_executable = 64ull << 20;

    struct possibility_t {
        struct recon_piece_t {
            uint32_t crc = 0;  // of the file to rebuild
            dospath_t path;    // one of its sources, file-system qualified
        };

        variant_ref_t variant;        // the copy tag sums the CRCs of differing files
        variant_ref_t update_target;  // an update's installed game, once bound
        extended_fscollection_t* source = nullptr;
        int32_t status = complete;
        dospath_t root;
        dospath_t missing_exe;
        uint32_t located = 0;
        bool installed = false;
        std::vector<std::pair<dospath_t, dospath_t>> copies;  // from (qualified), to (relative)
        std::vector<recon_piece_t> recon_pieces;  // one rebuild's pieces are consecutive
        std::string differing_json;               // definition-style lines of differing files
        dospath_t damaged_file;    // the first of the variant's files met cut short (qualified)
        std::string damaged_image; // the host image that holds it
    };

    struct variant_location_t {
        variant_ref_t variant;
        source_index_t::dir_entry_t* root = nullptr;
    };

    filesystem_scanner_t(os_interface_t& os, const user_folders_t& folders, zul::logger_t& log)
        : asynchronous_task_t(os, folders, log)
    {
    }
    // Only while the task is not running. The index goes first, then the
    // sources, then the results that point into them.
    ~filesystem_scanner_t() = default;

    void begin_scan(const std::vector<std::filesystem::path>& paths, const system_desc_collection_t& catalogue);

    // Pairs the result at `index` of an update with the installed copies
    // (catalogue keys) it applies to; each further match is inserted as a copy
    // right after it. True when the last of them is bound.
    bool bind_updater(uint32_t index, const std::vector<zul::string_t<char>>& installed);

    // The steps of a scan, on the worker thread.
    bool scan(std::vector<std::filesystem::path> paths);
    void add_source(std::vector<std::filesystem::path>& paths, bool report);
    void add_folder_images(const dospath_t& directory);
    void scan_source(extended_fscollection_t* source);
    void locate_variant(std::vector<variant_location_t>& locations, const variant_ref_t& variant);
    void assemble_possibility(std::vector<possibility_t>& directory_results, const variant_location_t& location);
    bool assign_reconstruction(possibility_t& result, const file_desc_t& file);
    bool reconstruction_available(const reconstruction_desc_t& reconstruction);

    std::vector<possibility_t> results;
    // Host images that hold files cut short, each once, as they were met.
    std::vector<std::string> damaged_images;
    std::vector<std::unique_ptr<extended_fscollection_t>> sources;
    const system_desc_collection_t* catalogue = nullptr;
    std::unique_ptr<source_index_t> index;

private:
    void remove_nested_and_repeated();
};

// The scan's order: full games before demos, games before updates, by
// status, new before installed, by icon, the most located first.
bool possibility_less(const filesystem_scanner_t::possibility_t& a, const filesystem_scanner_t::possibility_t& b);

// recon\ + the rebuilt file's CRC, "_" and each source's CRC, ".bin".
dospath_t reconstruction_data_name(const reconstruction_desc_t& reconstruction);

// Disc, floppy and archive images by extension, and executables that end in
// a ZIP directory. Never throws: an unreadable end is no archive.
bool is_image_file(const std::filesystem::path& path);
// The index's cheaper test by name alone: an executable may be an image.
bool may_be_image_file(const std::filesystem::path& name);
