/*
 * Breaks a host timestamp into local calendar fields and shifts each into its DOS position,
 * halving the seconds to fit five bits.
 */
#include "dos/packed_time.h"

#include <ctime>

uint32_t dos_packed_time(uint32_t seconds)
{
    const time_t host = time_t(seconds);
    tm local{};
    localtime_r(&host, &local);
    return uint32_t((local.tm_year + 1900 - 1980) & 0x7F) << 25 | uint32_t(local.tm_mon + 1) << 21 |
           uint32_t(local.tm_mday) << 16 | uint32_t(local.tm_hour) << 11 | uint32_t(local.tm_min) << 5 |
           uint32_t(local.tm_sec) / 2;
}
