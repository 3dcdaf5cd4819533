#pragma once

// A run of 2048-byte logical blocks stored in a host image file with any
// sector layout, read as one flat file: position p lies in block
// start + p / 2048, at byte p mod 2048 of that sector's user data.

#include <cstdint>
#include <filesystem>

#include "lib/file.h"

class file_cdrom_chunk_t : public zul::file_interface_t {
public:
    // A length of 0 stands for the whole host file. A file that does not
    // open leaves `is_open` false.
    file_cdrom_chunk_t(const std::filesystem::path& path, uint32_t sector_size, uint32_t header_skip, uint32_t start,
                       uint64_t length);

    bool is_open() const { return host.is_open(); }

    uint64_t size() override { return length; }
    uint32_t read(uint8_t* buffer, uint32_t count) override;
    uint32_t write(const uint8_t*, uint32_t) override { return 0; }
    uint64_t seek(uint64_t offset) override { return position = offset; }
    uint64_t tell() override { return position; }

private:
    zul::input_file_t host;
    uint32_t sector_size;
    uint32_t header_skip;
    uint32_t start;
    uint64_t length;
    uint64_t position = 0;
};
