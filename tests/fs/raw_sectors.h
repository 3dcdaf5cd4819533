#pragma once

// Raw 2352-byte sectors for disc-image fixtures: data sectors made from
// 2048-byte blocks (sync, BCD header, mode, user data, zero error codes)
// and audio sectors of a recognisable pattern.

#include <cstdint>
#include <string>
#include <vector>

namespace fs_test {

inline uint8_t bcd(uint32_t value) { return uint8_t(value / 10 << 4 | value % 10); }

// Mode 1 puts the user data at 16, mode 2 form 1 at 24 (after its subheader).
inline std::string raw_data_sectors(const std::vector<uint8_t>& blocks, int mode, uint32_t sectors) {
    std::string raw(size_t(sectors) * 2352, '\0');
    for (uint32_t lba = 0; lba < sectors; ++lba) {
        char* sector = raw.data() + size_t(lba) * 2352;
        for (int i = 1; i <= 10; ++i)
            sector[i] = char(0xFF);
        uint32_t address = lba + 150;
        sector[12] = char(bcd(address / 4500)), sector[13] = char(bcd(address / 75 % 60)), sector[14] = char(bcd(address % 75));
        sector[15] = char(mode);
        size_t skip = mode == 1 ? 16 : 24;
        for (size_t i = 0; i < 2048 && size_t(lba) * 2048 + i < blocks.size(); ++i)
            sector[skip + i] = char(blocks[size_t(lba) * 2048 + i]);
    }
    return raw;
}

inline std::string audio_sectors(uint32_t sectors, uint8_t seed) {
    std::string raw(size_t(sectors) * 2352, '\0');
    for (size_t i = 0; i < raw.size(); ++i)
        raw[i] = char(seed + i % 251);
    return raw;
}

}  // namespace fs_test
