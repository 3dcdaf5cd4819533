#pragma once

// "CDDA.SOU" container headers written by the tests themselves.

#include "audio/cdda_sou_backend.h"

#include <cstdint>
#include <vector>

namespace cdda_test {

inline void put32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<uint8_t>(value >> (8 * k));
}

// A header with `starts` (sector numbers) for tracks 2 and up, the last one
// being the lead-out; track t's data at the offset 800 + 1000 * (t - 2).
inline std::vector<uint8_t> sou_container(uint32_t magic, uint32_t version, std::vector<uint32_t> starts)
{
    std::vector<uint8_t> bytes(cdda_sou_backend_t::header_bytes, 0);
    put32(bytes, 0, magic);
    put32(bytes, 4, version);
    for (size_t k = 0; k < starts.size(); ++k) {
        const size_t t = k + 2;
        put32(bytes, 8 * t, static_cast<uint32_t>(800 + 1000 * k));
        put32(bytes, 8 * t + 4, starts[k] + 150);
    }
    return bytes;
}

// An installer's container of raw sectors: track 2 at 22,500 and the
// lead-out 100 sectors on.
inline std::vector<uint8_t> sou_one_track() { return sou_container(cdda_sou_backend_t::magic, 1, {22500, 22600}); }

} // namespace cdda_test
