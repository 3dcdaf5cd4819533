#pragma once

// The 16-bit OPENFILENAME (72 bytes) widened into the 32-bit ANSI one (88
// bytes, the three trailing fields 0).

#include <array>
#include <cstdint>
#include <functional>

namespace windows {

using openfilename16_t = std::array<uint8_t, 72>;
using openfilename32_t = std::array<uint8_t, 88>;

constexpr size_t ofn16_file_offset = 52;
constexpr size_t ofn32_file_offset = 56;

// `module` stands for hInstance; `resolve` makes a far pointer linear. A
// pointer field with bit 31 set is a far pointer; any other value, null
// among them, is passed on as it is, and the hook stays the program's
// 16:16 address.
openfilename32_t widen_openfilename(const openfilename16_t& ofn, uint32_t module,
                                    const std::function<uint32_t(uint32_t)>& resolve);

} // namespace windows
