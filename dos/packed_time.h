#pragma once

#include <cstdint>

// A host time (seconds since 1970) as DOS packs it, in the host's time zone:
// the date word (years from 1980, month, day) high, the time word (hour,
// minute, seconds / 2) low.
uint32_t dos_packed_time(uint32_t seconds);
