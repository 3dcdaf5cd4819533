#include "windows/core/time_conversion.h"

#include <ctime>

namespace windows {

uint64_t unix_time_to_filetime(uint32_t seconds) { return uint64_t(seconds) * 10000000 + filetime_of_1970; }

uint64_t filetime_to_unix_time(uint64_t filetime) { return (filetime - filetime_of_1970) / 10000000; }

void unix_time_to_systemtime(uint32_t seconds, systemtime_t& out, uint32_t milliseconds, bool utc)
{
    const std::time_t when = std::time_t(seconds);
    std::tm split{};
    if (utc)
        gmtime_r(&when, &split);
    else
        localtime_r(&when, &split);
    out.year = uint16_t(split.tm_year + 1900);
    out.month = uint16_t(split.tm_mon + 1);
    out.day_of_week = uint16_t(split.tm_wday);
    out.day = uint16_t(split.tm_mday);
    out.hour = uint16_t(split.tm_hour);
    out.minute = uint16_t(split.tm_min);
    out.second = uint16_t(split.tm_sec);
    out.milliseconds = uint16_t(milliseconds);
}

} // namespace windows
