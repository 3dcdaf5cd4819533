#pragma once

#include <cstdint>

namespace windows {

// A 32-bit sum as the guest's arithmetic wraps it: coordinates, window
// positions and sizes come from programs, 7FFFFFFFh included.
inline int32_t wrap_add(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

} // namespace windows
