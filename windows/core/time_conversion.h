#pragma once

#include <cstdint>

namespace windows {

// The guest's SYSTEMTIME, eight u16 fields in this order.
struct systemtime_t {
    uint16_t year;
    uint16_t month;        // 1-12
    uint16_t day_of_week;  // 0 = Sunday
    uint16_t day;
    uint16_t hour;
    uint16_t minute;
    uint16_t second;
    uint16_t milliseconds;
};

// FILETIME counts 100 ns units from 1 January 1601, host time seconds from
// 1 January 1970 (both UTC).
inline constexpr uint64_t filetime_of_1970 = 116444736000000000ull;

uint64_t unix_time_to_filetime(uint32_t seconds);
// A FILETIME before 1970 wraps to a very large value, as on the real system.
uint64_t filetime_to_unix_time(uint64_t filetime);
// In UTC, or in the host's local time zone.
void unix_time_to_systemtime(uint32_t seconds, systemtime_t& out, uint32_t milliseconds, bool utc);

} // namespace windows
