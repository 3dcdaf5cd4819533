#pragma once

#include <cstdint>

namespace video_test {

// Bytes that differ from their neighbours in every bit pair, so that a
// misplaced line or byte shows.
inline uint8_t pattern(uint32_t offset)
{
    return uint8_t(offset * 37 + (offset >> 7));
}

} // namespace video_test
