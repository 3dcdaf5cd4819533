// The time of day and the conversions between FILETIME, SYSTEMTIME and DOS
// dates. The clock is the host's wall-clock second at the environment's
// start, advanced by the host clock since.

#include "windows/core/errors.h"
#include "windows/core/time_conversion.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/kernel/calendar.h"

#include "cpu/i386.h"
#include "lib/dospath.h"
#include "board/system.h"

#include <cstring>
#include <ctime>

namespace windows {

namespace {

constexpr uint64_t units_per_second = 10000000;
// The fixed offset of the local FILETIME conversions.
constexpr uint64_t local_offset = 288000000000;
// QueryPerformanceCounter's price, so that a guest polling it moves time on.
constexpr uint64_t counter_cycles = 25;

// Whole seconds first: ticks × 1000 overflows after 213 days of nanosecond
// ticks.
struct clock_reading_t {
    uint32_t seconds;
    uint64_t remainder_ticks;
    uint64_t ticks_per_second;
};

clock_reading_t read_clock(const windows_t& environment)
{
    const uint64_t tps = environment.system->ticks_per_second;
    const uint64_t ticks = environment.host_ticks_since_start();
    return {uint32_t(environment.start_unix_time + ticks / tps), ticks % tps, tps};
}

systemtime_t current_systemtime(const windows_t& environment, bool utc)
{
    const clock_reading_t now = read_clock(environment);
    systemtime_t split{};
    unix_time_to_systemtime(now.seconds, split, uint32_t(now.remainder_ticks * 1000 / now.ticks_per_second), utc);
    return split;
}

void put_text_field(uint8_t* field, const char16_t* text)
{
    for (size_t k = 0; text[k]; ++k) {
        field[2 * k] = uint8_t(text[k]);
        field[2 * k + 1] = uint8_t(text[k] >> 8);
    }
}

} // namespace

uint32_t windows_process_t::GetSystemTime(uint32_t lpSystemTime)
{
    const systemtime_t now = current_systemtime(*owner, true);
    write_guest(lpSystemTime, &now, sizeof now);
    return 0;
}

uint32_t windows_process_t::GetLocalTime(uint32_t lpSystemTime)
{
    const systemtime_t now = current_systemtime(*owner, false);
    write_guest(lpSystemTime, &now, sizeof now);
    return 0;
}

uint32_t windows_process_t::GetSystemTimeAsFileTime(uint32_t lpSystemTimeAsFileTime)
{
    const clock_reading_t now = read_clock(*owner);
    const uint64_t filetime =
        unix_time_to_filetime(now.seconds) + now.remainder_ticks * units_per_second / now.ticks_per_second;
    write_guest(lpSystemTimeAsFileTime, &filetime, 8);
    return 0;
}

// The arguments are WORDs; the seconds stay 64-bit, so 2106 and 2107 do not
// wrap. Daylight saving is that of the date's own season.
uint32_t windows_process_t::DosDateTimeToFileTime(uint32_t wFatDate, uint32_t wFatTime, uint32_t lpFileTime)
{
    const int64_t seconds = dos_datetime_to_time_t((wFatDate & 0xFFFF) << 16 | (wFatTime & 0xFFFF));
    const uint64_t filetime = filetime_of_1970 + uint64_t(seconds) * units_per_second;
    write_guest(lpFileTime, &filetime, 8);
    return 1;
}

uint32_t windows_process_t::FileTimeToLocalFileTime(uint32_t lpFileTime, uint32_t lpLocalFileTime)
{
    uint64_t filetime = 0;
    read_guest(lpFileTime, &filetime, 8);
    filetime -= local_offset;
    write_guest(lpLocalFileTime, &filetime, 8);
    return 1;
}

uint32_t windows_process_t::FileTimeToSystemTime(uint32_t lpFileTime, uint32_t lpSystemTime)
{
    uint64_t filetime = 0;
    read_guest(lpFileTime, &filetime, 8);
    systemtime_t split{};
    if (!filetime_to_systemtime(filetime, split))
        return set_last_error(error_invalid_parameter, 0);
    write_guest(lpSystemTime, &split, sizeof split);
    return 1;
}

uint32_t windows_process_t::QueryPerformanceCounter(uint32_t lpPerformanceCount)
{
    const uint64_t value = owner->host_ticks_since_start();
    log(log_api, "   Value: %d\n", int64_t(value));
    write_guest(lpPerformanceCount, &value, 8);
    cpu->instruction_count += counter_cycles;
    cpu->keep_running = 0;
    return 1;
}

uint32_t windows_process_t::QueryPerformanceFrequency(uint32_t lpFrequency)
{
    const uint64_t value = machine->ticks_per_second;
    log(log_api, "   Value: %d\n", int64_t(value));
    write_guest(lpFrequency, &value, 8);
    return 1;
}

uint32_t windows_process_t::GetTimeZoneInformation(uint32_t lpTimeZoneInformation)
{
    // 2 January 1970, 00:00 UTC read back as local time: the zone's standard
    // offset, as minutes that turn local time into UTC.
    const std::time_t day_two = 86400;
    std::tm split{};
    gmtime_r(&day_two, &split);
    const int32_t bias = int32_t((std::mktime(&split) - day_two) / 60);

    uint8_t record[172] = {};
    std::memcpy(record, &bias, 4);
    put_text_field(record + 4, u"Unknown Standard Time");
    put_text_field(record + 88, u"Unknown Daylight Time");
    const int32_t daylight_bias = -60;
    std::memcpy(record + 168, &daylight_bias, 4);
    write_guest(lpTimeZoneInformation, record, sizeof record);

    const std::time_t now = std::time_t(owner->start_unix_time + owner->elapsed_ms() / 1000);
    std::tm local{};
    localtime_r(&now, &local);
    return local.tm_isdst > 0 ? 2 : 1;
}

} // namespace windows
