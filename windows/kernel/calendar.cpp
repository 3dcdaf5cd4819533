#include "windows/kernel/calendar.h"

namespace windows {

namespace {

constexpr uint64_t units_per_second = 10000000;
constexpr uint64_t seconds_per_day = 86400;

// Day `days` after 1 March of year 0 in the proleptic Gregorian calendar,
// counted in 400-year eras of 146097 days whose years begin in March, so
// that the leap day ends each year.
void civil_from_days(uint64_t days, uint32_t& year, uint32_t& month, uint32_t& day)
{
    const uint64_t era = days / 146097;
    const uint64_t day_of_era = days % 146097;
    const uint64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
    const uint64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
    const uint64_t month_from_march = (5 * day_of_year + 2) / 153;
    day = uint32_t(day_of_year - (153 * month_from_march + 2) / 5 + 1);
    month = uint32_t(month_from_march < 10 ? month_from_march + 3 : month_from_march - 9);
    year = uint32_t(era * 400 + year_of_era + (month <= 2 ? 1 : 0));
}

// 1 January 1601 counted from 1 March of year 0.
constexpr uint64_t days_to_1601 = 584694;

} // namespace

bool filetime_to_systemtime(uint64_t filetime, systemtime_t& out)
{
    if (filetime >> 63)
        return false;
    const uint64_t seconds = filetime / units_per_second;
    const uint64_t days = seconds / seconds_per_day;
    const uint64_t second_of_day = seconds % seconds_per_day;
    uint32_t year = 0, month = 0, day = 0;
    civil_from_days(days + days_to_1601, year, month, day);
    out.year = uint16_t(year);
    out.month = uint16_t(month);
    // 1 January 1601 was a Monday.
    out.day_of_week = uint16_t((days + 1) % 7);
    out.day = uint16_t(day);
    out.hour = uint16_t(second_of_day / 3600);
    out.minute = uint16_t(second_of_day / 60 % 60);
    out.second = uint16_t(second_of_day % 60);
    out.milliseconds = uint16_t(filetime / 10000 % 1000);
    return true;
}

} // namespace windows
