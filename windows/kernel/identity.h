#pragma once

// What the emulated Windows says about itself, whatever the host's settings:
// one US-English machine whose ANSI and OEM code page is Windows-1252.

#include <cstdint>

namespace windows::identity {

inline constexpr uint32_t code_page = 1252;
inline constexpr uint32_t locale = 0x0409;
inline constexpr char16_t computer_name[] = u"VELMOX";
inline constexpr char16_t system_directory[] = u"C:\\WINDOWS\\SYSTEM32";
inline constexpr char16_t temp_directory[] = u"C:\\TEMP";

} // namespace windows::identity
