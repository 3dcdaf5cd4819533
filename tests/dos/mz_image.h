#pragma once

// MZ executables built in the test: a header of at least two paragraphs
// with its relocation table at 1Ch, then the load module.

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace dos_test {

struct mz_image_t {
    std::vector<uint8_t> module = {0xEB, 0xFE};
    std::vector<std::pair<uint16_t, uint16_t>> relocations;  // offset, segment
    uint16_t min_alloc = 0x10, max_alloc = 0x10;
    uint16_t ss = 0, sp = 0x100, cs = 0, ip = 0;

    std::vector<uint8_t> bytes() const
    {
        const uint32_t table_end = 0x1C + 4 * uint32_t(relocations.size());
        const uint32_t paragraphs = std::max<uint32_t>(2, (table_end + 15) / 16);
        std::vector<uint8_t> file(paragraphs * 16, 0);
        file.insert(file.end(), module.begin(), module.end());
        const uint32_t total = uint32_t(file.size());
        auto put = [&file](uint32_t at, uint32_t value) {
            file[at] = uint8_t(value);
            file[at + 1] = uint8_t(value >> 8);
        };
        file[0] = 'M';
        file[1] = 'Z';
        put(0x02, total % 512);
        put(0x04, (total + 511) / 512);
        put(0x06, uint32_t(relocations.size()));
        put(0x08, paragraphs);
        put(0x0A, min_alloc);
        put(0x0C, max_alloc);
        put(0x0E, ss);
        put(0x10, sp);
        put(0x14, ip);
        put(0x16, cs);
        put(0x18, 0x1C);
        for (size_t k = 0; k < relocations.size(); ++k) {
            put(uint32_t(0x1C + 4 * k), relocations[k].first);
            put(uint32_t(0x1E + 4 * k), relocations[k].second);
        }
        return file;
    }
};

// The smallest program: a jump to itself.
inline std::vector<uint8_t> tiny_mz() { return mz_image_t{}.bytes(); }

} // namespace dos_test
