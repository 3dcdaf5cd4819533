#pragma once

// The base of every CD-audio source: the disc's track list in disc order,
// track 1 first and the lead-out last. Entry n-1 is track n, starts ascend,
// and a track's length is the next entry's start minus its own; readers of
// the table of contents use exactly these fields.

#include <cstdint>
#include <filesystem>
#include <vector>

class system_t;

class cdda_backend_t {
public:
    struct track_t {
        uint32_t start = 0;          // first logical sector
        uint64_t offset = 0;         // of the track's first sector in `path`, as the source class reads it
        uint32_t sector_bytes = 0;   // one stored sector in `path`
        std::filesystem::path path;  // empty without audio data (the lead-out)
    };

    virtual ~cdda_backend_t();
    cdda_backend_t(const cdda_backend_t&) = delete;
    cdda_backend_t& operator=(const cdda_backend_t&) = delete;

    std::vector<track_t> tracks;

protected:
    // Null for a source made outside a machine, only to read its track list.
    explicit cdda_backend_t(system_t* machine);

    // Appends the disc's entries to `tracks`; the source class's constructor
    // calls it once its own fields are set.
    virtual void load_track_list() = 0;

    system_t* system;
};
