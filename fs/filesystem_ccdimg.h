#pragma once

// A CloneCD disc image: a text descriptor (.CCD) of [Entry N] sections, one
// per table-of-contents entry, and a data file (.IMG) of raw 2352-byte
// sectors. Only session 1 is read.

#include "fs/filesystem_cdrom.h"

class filesystem_ccdimg_t : public filesystem_cdrom_t {
public:
    filesystem_ccdimg_t(const std::filesystem::path& path, const dospath_t& subpath);

private:
    void read_descriptor();
};
