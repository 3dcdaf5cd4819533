#pragma once

#include <cstdint>

#include "lib/string.h"

// Program versions as 64-bit keys that order by plain integer comparison:
// major, minor and patch (8 bits each), the type letter ('a', 'b', or 'r'
// for a release) and the type number (32 bits), from the top down.
inline constexpr uint64_t version_key(uint8_t major, uint8_t minor, uint8_t patch, char type, uint32_t number)
{
    return (uint64_t(major) << 56) | (uint64_t(minor) << 48) | (uint64_t(patch) << 40) |
           (uint64_t(uint8_t(type)) << 32) | number;
}

inline constexpr uint64_t version_zero = version_key(0, 0, 0, 'r', 0);

inline constexpr char version_type(uint64_t key) { return char((key >> 32) & 0xFF); }

// Numbers wrap at their field width; text after the last number other than
// "a" or "b" is ignored, and a text that starts with neither a digit nor "."
// gives 0.0.0.
uint64_t parse_version(const char* text);
// "2.1", "2.1.1", "2.2b1": the patch only when not 0, the type unless 'r'.
zul::string_t<char> format_version(uint64_t key);
