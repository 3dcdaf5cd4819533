#pragma once

// The background task that puts game files into a host folder. It reads
// from a drive collection and writes plain host files below a target
// folder, expanding files that the source holds only SZDD-compressed
// (under a name whose last character is '_'), building the CD-audio
// container CDDA.SOU from a disc image's audio tracks, and rebuilding files
// from reconstruction data.
//
// It copies exactly what it is given and deletes nothing: after a failure
// the files and folders written so far stay for the owner to remove. A
// target name that would leave the target folder is refused. A run that
// succeeds has its files and folders on the disk, so that its owner may
// rename the copy over what the user has at once.

#include <cstdint>
#include <filesystem>
#include <utility>
#include <vector>

#include "install/asynchronous_task.h"
#include "install/filesystem_scanner.h"
#include "lib/dospath.h"
#include "lib/safe_buffer.h"

class filesystem_copier_t : public asynchronous_task_t {
public:
    using file_pairs_t = std::vector<std::pair<dospath_t, dospath_t>>;

    static constexpr size_t buffer_size = 1 << 20;
    static constexpr uint64_t max_compressed = 100ull << 20;
    static constexpr uint64_t max_piece = 2ull << 20;
    // The tool's LZSS cannot grow data more than this; a header that claims
    // more is damaged.
    static constexpr uint64_t max_expansion = 9;

    struct directory_t {
        dospath_t path;  // relative to the copied root; empty for the root
        std::vector<filesystem_base_t::dirent_t> entries;
    };

    filesystem_copier_t(os_interface_t& os, const user_folders_t& folders, zul::logger_t& log);

    // The whole tree below `root`, without its empty folders.
    void begin_copy(const std::filesystem::path& target, filesystem_collection_t& source, const dospath_t& root);
    // Each pair's source path into the target folder under its second path.
    void begin_copy(const std::filesystem::path& target, filesystem_collection_t& source, const file_pairs_t& files);
    // A scan result's copies, then its rebuilds; the result and its scanner
    // must outlive the run. Messages name a file below `shown` (when given)
    // in place of `target`: the folder the user installs to, when the copy
    // is written beside it.
    void begin_copy(const std::filesystem::path& target, const filesystem_scanner_t::possibility_t& result,
                    const std::filesystem::path& shown = {});

    // The steps of a run, on the worker thread.
    void identify_directories(const dospath_t& root);
    void copy_directory(const dospath_t& root, const directory_t& directory);
    void copy_pairs(const file_pairs_t& files);
    void rebuild_pieces(const filesystem_scanner_t::possibility_t& result);
    uint64_t source_file_size(const dospath_t& path);
    void copy_file(const std::filesystem::path& target_path, const dospath_t& path);
    void expand_compressed_file(const std::filesystem::path& target_path, const dospath_t& path);
    void build_cdda_sou(const std::filesystem::path& target_path, const dospath_t& path);
    void reconstruct_file(const system_variant_t& variant, const zul::safe_buffer_t& pieces, uint32_t crc);

    // The whole byte count written, flushed and closed.
    static bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
    // The host path below `target` of a relative DOS name; throws for a name
    // with a ".." component, a root or a drive.
    std::filesystem::path target_path_of(const dospath_t& name) const;
    // A path below `target` as messages name it.
    std::string shown_path(const std::filesystem::path& path) const;

    filesystem_collection_t* source = nullptr;
    extended_fscollection_t* cdda_source = nullptr;
    std::filesystem::path target;
    std::filesystem::path shown_target;
    // The outermost folder the run makes to reach `target`, or empty.
    std::filesystem::path made_from;
    std::vector<directory_t> directories;
    std::vector<uint8_t> buffer;
    uint64_t bytes_done = 0;
    uint64_t bytes_total = 0;

private:
    void start(const std::filesystem::path& target, const std::filesystem::path& shown, filesystem_collection_t& from,
               extended_fscollection_t* cdda, std::function<bool()> body);
    // The folders of a run's target on the disk, each file having been
    // flushed as it was finished; true when nothing was written.
    bool flush_folders();
    void add_done(uint64_t count);
};
