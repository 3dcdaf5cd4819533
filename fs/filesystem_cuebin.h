#pragma once

// A disc image described by a CUE sheet: one or more binary files holding
// the disc's sectors, and the tracks in them with their positions, audio
// tracks included. Each INDEX 01 begins a track; the tracks of one file
// lie back to back, and INDEX 00 gaps and PREGAPs place them further along
// the disc.

#include "fs/filesystem_cdrom.h"

class filesystem_cuebin_t : public filesystem_cdrom_t {
public:
    filesystem_cuebin_t(const std::filesystem::path& path, const dospath_t& subpath);

private:
    void read_sheet();
};
