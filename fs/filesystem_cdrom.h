#pragma once

// What every disc image shares: its track list and the ISO 9660 volume on
// track 1, primary names and Joliet names beside them, read once when the
// image is mounted. The image formats differ only in how they build the
// track list, then call `load_iso9660`.
//
// Construction failures reach the caller as `filesys_exception_t`. Names
// that would climb or split ("", ".", "..", or holding a separator) are
// neither stored nor descended into, and each directory extent is read at
// most once, so crafted loops end.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>

#include "fs/file_cdrom_chunk.h"
#include "fs/filesys_exception.h"
#include "fs/filesystem_base.h"

class filesystem_cdrom_t : public filesystem_base_t {
public:
    static constexpr uint32_t ISO_BLOCK_BYTES = 2048;
    static constexpr uint8_t LEAD_OUT = 255;  // the number of the record that ends every track list

    struct track_t {
        std::filesystem::path file;  // empty in the lead-out record
        uint8_t number = 0;
        uint8_t header_skip = 0;  // 0, 16 (raw Mode 1) or 24 (raw Mode 2 Form 1)
        uint16_t sector_size = 0;
        uint32_t start = 0;        // first sector; the disc's length in the lead-out
        uint64_t file_offset = 0;  // of the track's first sector in its file
        uint64_t length = 0;       // bytes of its stored sectors
    };

    struct entry_t {
        dospath_t name;  // relative to the mounted root
        uint32_t extent = 0;
        uint32_t size = 0;
        uint8_t attributes = 0;  // 21h, or 31h for a directory
        uint32_t time = 0;
    };

    zul::string_t<char> name() override;
    bool exists(const dospath_t& path) override;
    // The mode is ignored: every file is read-only.
    std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) override;
    bool remove(const dospath_t& path) override;
    bool rename(const dospath_t& new_path, const dospath_t& existing_path) override;
    void list(const dospath_t& pattern, std::vector<dirent_t>& entries, bool fcb_style) override;
    bool is_directory(const dospath_t& path) override;
    bool make_directory(const dospath_t& path) override;
    bool remove_directory(const dospath_t& path) override;

    const entry_t* find_entry(const dospath_t& path) const;
    uint32_t entry_size(const dospath_t& path) const;

    std::vector<track_t> tracks;

protected:
    explicit filesystem_cdrom_t(const std::filesystem::path& image);

    // Reads the volume of track 1; the subpath names the folder that
    // becomes the root.
    void load_iso9660(const dospath_t& subpath);
    // The lead-out record that ends every track list.
    void add_lead_out(uint32_t end_sector);
    // The data file beside a descriptor: its own name with `extension`,
    // else the folder's only file with that extension in any case, else the
    // first guess (which then fails to open).
    static std::filesystem::path find_companion_file(const std::filesystem::path& descriptor, const char* extension);

    // Runs a constructor's work so that every error of the family leaves
    // as `filesys_exception_t` with its text.
    template <typename work_t>
    static void as_image_error(work_t&& work);

    std::filesystem::path image_name;

private:
    struct folded_less {
        bool operator()(const dospath_t& a, const dospath_t& b) const;
    };

    // `depth` counts the folders `directory` lies in; one past
    // `image_folder_depth_bound` is a damaged image.
    void read_directory(file_cdrom_chunk_t& reader, bool joliet, uint32_t extent, uint32_t size,
                        const dospath_t& directory, const dospath_t& prefix, uint32_t depth);
    void truncate_overlaps();

    std::filesystem::path data_file;
    uint32_t sector_size = 0;
    uint32_t header_skip = 0;
    std::map<dospath_t, entry_t, folded_less> entries;
    std::set<uint32_t> extents_read;  // while loading only
};

template <typename work_t>
void filesystem_cdrom_t::as_image_error(work_t&& work) {
    try {
        work();
    } catch (const filesys_exception_t&) {
        throw;
    } catch (const zul::string_exception_t& error) {
        throw filesys_exception_t("%s", error.what());
    }
}
