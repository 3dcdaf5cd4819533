#pragma once

// The index of one scan source: every file below the source's current
// folder (ten levels of subfolders at most) by name, by path and by size,
// each folder's files as one range of the records, and the CRC and CD-audio
// signature of a file computed when first asked for and kept.
//
// A folder's subfolders are indexed before its own files, so a folder's
// range [first_file, end_file) covers its whole subtree; the root's range
// also covers the virtual "CDDA.SOU" of each disc with CD audio.

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "game/cdda_signature.h"
#include "lib/dospath.h"

class extended_fscollection_t;
class filesystem_scanner_t;

class source_index_t {
public:
    // The CRC of a game file covers its first 2 MiB; an SZDD file is read
    // up to 100 MiB to expand that much.
    static constexpr uint32_t crc_bytes = 2u << 20;
    static constexpr uint64_t szdd_input_bytes = 100ull << 20;
    static constexpr uint32_t max_depth = 10;

    struct dir_entry_t {
        uint32_t first_file = 0;
        uint32_t end_file = 0;
        bool has_image = false;  // by name; ".exe" counts, the image walk looks closer
        dospath_t path;          // without a file-system prefix
    };

    struct file_entry_t {
        uint32_t index = 0;
        uint32_t directory = 0;
        uint32_t size = 0;       // expanded for SZDD; the audio bytes for a virtual CDDA.SOU
        bool szdd = false;       // stored compressed, under the name with its last character '_'
        uint32_t crc = 0;        // 0: not computed
        uint16_t fsid = 0;
        int8_t cut = -1;         // ends before its listed size; -1: not looked at
        dospath_t path;          // "<fsid>" + full path, with the restored name
        cdda_signature_t signature;  // empty: not computed
    };

    struct path_less {
        bool operator()(const dospath_t& a, const dospath_t& b) const;
    };

    explicit source_index_t(extended_fscollection_t& source) : source(&source) {}

    // Indexes the folder and, while `depth` is below 10, its subfolders.
    void index_directory(const dospath_t& path, filesystem_scanner_t& scanner, uint32_t depth);
    // One record per CD-audio record of the source, at the root.
    void add_cd_audio();

    // Queries. A folder record keeps the answers to its subtree; null keeps
    // the whole source. A name ending in CDDA.SOU is always looked for in the
    // whole source: the disc's audio belongs to its root. A file that a disc
    // image holds cut short is damaged: no query but `find_damaged` finds it.
    std::vector<file_entry_t*> find_by_name(const dospath_t& name, const dir_entry_t* folder);
    bool has_name(const dospath_t& name, const dir_entry_t* folder);
    std::vector<file_entry_t*> find_by_size(uint32_t size, const dir_entry_t* folder);
    bool has_size(uint32_t size, const dir_entry_t* folder);
    std::vector<file_entry_t*> find_by_size_crc(uint32_t size, uint32_t crc, const dir_entry_t* folder);
    bool has_size_crc(uint32_t size, uint32_t crc, const dir_entry_t* folder);
    std::vector<file_entry_t*> find_by_path(const dospath_t& path);
    bool has_path(const dospath_t& path);
    dir_entry_t* find_directory(const dospath_t& path);
    // The first damaged file of that name, or null.
    file_entry_t* find_damaged(const dospath_t& name, const dir_entry_t* folder);
    // The root implied by finding `file` under the relative path.
    dir_entry_t* root_for(const file_entry_t& file, const char* relative);

    // Whether the disc image that holds the file ends before the file does;
    // looked at once, when first asked.
    bool damaged(file_entry_t& file);
    uint32_t file_crc(file_entry_t& file);
    const cdda_signature_t& file_cdda_signature(file_entry_t& file);

    extended_fscollection_t* source;
    std::vector<dir_entry_t> dir_records;
    std::vector<file_entry_t> file_records;
    std::map<dospath_t, uint32_t, path_less> visited;
    // Name and size keys pair with the file's index, so that equal keys stay
    // in index order and a subtree's records are one ordered run of them.
    std::set<std::pair<std::string, uint32_t>> by_name;
    std::multimap<dospath_t, uint32_t, path_less> by_path;
    std::set<std::pair<uint32_t, uint32_t>> by_size;
    // The files found damaged so far, in the order they were found.
    std::vector<uint32_t> damaged_files;

private:
    // A query's test that passes only files that are not damaged.
    template <typename keep_t = bool (*)(file_entry_t&)>
    auto whole(keep_t keep = [](file_entry_t&) { return true; })
    {
        return [this, keep](file_entry_t& file) { return !damaged(file) && keep(file); };
    }
    void add_file(uint32_t directory, const dospath_t& full_path, uint16_t fsid, uint32_t listed_size);
    void add_record(file_entry_t record, const dospath_t& full_path, bool sized);
    const dir_entry_t* subtree_for(const dospath_t& name, const dir_entry_t* folder) const;
    template <typename key_t, typename keep_t>
    std::vector<file_entry_t*> collect(const std::set<std::pair<key_t, uint32_t>>& keys, const key_t& key,
                                       const dir_entry_t* folder, keep_t&& keep, bool first_only);
};

// The upper-cased last component, as the index files names (C toupper).
std::string index_name_key(const dospath_t& path);
