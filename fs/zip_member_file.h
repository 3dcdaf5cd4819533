#pragma once

// A large stored or deflated ZIP member read as it is asked for, never held
// whole: the archive is read through one 64 KiB piece and the bytes decoded
// last stay in a window of 1 MiB (the member's size when smaller). Reads inside the window cost nothing; a
// seek back before it decodes again from the member's start, a seek ahead
// decodes and passes over what lies between.
//
// The read that decodes the member's last byte compares its CRC-32. A
// mismatch, damaged data or an archive that cannot be read fails that read
// and every later one: they return 0, and copies see a short read.

#include <cstdint>
#include <memory>
#include <vector>

#include "lib/file.h"

struct z_stream_s;

class zip_member_file_t : public zul::file_interface_t {
public:
    // Where a member's bytes lie and what they must decode to.
    struct layout_t {
        uint16_t flags = 0;
        uint16_t method = 0;  // 0 stored or 8 deflated here
        uint32_t crc32 = 0;
        uint32_t compressed_size = 0;
        uint32_t uncompressed_size = 0;
        uint64_t data_offset = 0;
    };

    static constexpr uint32_t window_size = 1 << 20;

    // Reads `archive`, seeking before every read so that others may share
    // it; `owned` (may be null) is kept open as long as the file.
    zip_member_file_t(std::unique_ptr<zul::file_interface_t> owned, zul::file_interface_t& archive,
                      const layout_t& layout);
    ~zip_member_file_t() override;
    zip_member_file_t(const zip_member_file_t&) = delete;
    zip_member_file_t& operator=(const zip_member_file_t&) = delete;

    uint64_t size() override;
    uint32_t read(uint8_t* buffer, uint32_t count) override;
    uint32_t write(const uint8_t*, uint32_t) override { return 0; }
    // Clamps to the size; decodes nothing until the next read.
    uint64_t seek(uint64_t position) override;
    uint64_t tell() override;

private:
    void restart();
    // Decodes the next bytes into the window; false when the member is
    // damaged or cannot be read.
    bool decode_more();
    bool inflate_more(uint8_t* out, uint32_t room, uint32_t& produced);
    // After the last byte: the deflate stream must end there.
    bool inflate_ends();
    bool refill_input();

    std::unique_ptr<zul::file_interface_t> owned;
    zul::file_interface_t& archive;
    const layout_t layout;
    std::unique_ptr<z_stream_s> z;
    bool stream_ended = false;
    std::vector<uint8_t> input;
    std::vector<uint8_t> window;
    uint64_t window_start = 0;  // member offset of window[0]
    uint32_t window_length = 0;
    uint64_t compressed_read = 0;
    uint32_t running_crc = 0;
    bool failed = false;
    uint64_t position = 0;
};
