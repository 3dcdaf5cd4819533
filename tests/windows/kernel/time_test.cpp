// The clock and the time conversions. Runs in Europe/Berlin (as
// windows.kernel.time) and in Asia/Kolkata (windows.kernel.time_kolkata);
// rows that depend on the zone pick it by its standard offset.

#include "tests/windows/kernel/kernel_fixture.h"

#include "windows/core/time_conversion.h"
#include "windows/kernel/calendar.h"

#include <ctime>

namespace windows_test {
namespace {

using windows::systemtime_t;

// Drives the clock rows by moving the fake host's time by hand, and the conversion rows by placing
// FILETIMEs or DOS words in guest memory and reading the result back. Expected values come from
// fixed strings, from the host's C library or from another row that must agree. The tests share a
// start second and a host tick count, set before each test, and guest time is the start second
// plus the ticks passed since then. Conversions to local time also depend on the zone the test
// runs in.
constexpr uint64_t tps = machine_test::fake_host_t::tps;
// 2000-02-29 12:34:56 UTC, a Tuesday.
constexpr uint64_t start_second = 951827696;

struct time_test : kernel_fixture_t {
    void SetUp() override
    {
        kernel_fixture_t::SetUp();
        // Ties the start second to the host's present tick count, so the guest's clock reads
        // exactly 12:34:56 until a test moves space_host.time.
        environment().start_unix_time = start_second;
        environment().start_time = space_host.time;
    }

    bool kolkata() const
    {
        const std::time_t day_two = 86400;
        std::tm split{};
        gmtime_r(&day_two, &split);
        // mktime reads the UTC fields as local time, so the difference is minus the zone's offset:
        // in Kolkata 66600 - 86400 = -19800 = -330 × 60. Using the second day keeps the result
        // above zero in zones east of UTC, and gmtime_r leaves tm_isdst at 0, which asks for the
        // standard offset.
        return std::mktime(&split) - day_two == -330 * 60;
    }

    systemtime_t systemtime(uint32_t address) const
    {
        systemtime_t split;
        std::memcpy(&split, host(address), sizeof split);
        return split;
    }
    // FileTimeToSystemTime through its row.
    systemtime_t convert(uint64_t filetime)
    {
        put64(at(0), filetime);
        EXPECT_EQ(call("FileTimeToSystemTime", {at(0), at(16)}), 1u);
        return systemtime(at(16));
    }
};

std::string show(const systemtime_t& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u w%u", t.year, t.month, t.day, t.hour,
                  t.minute, t.second, t.milliseconds, t.day_of_week);
    return text;
}

TEST_F(time_test, the_clock_runs_from_the_start_second)
{
    // Moves the clock on by 1.5 seconds, so 12:34:56 becomes 12:34:57.500. In February Berlin is
    // one hour ahead of UTC and Kolkata five and a half.
    space_host.time += tps + tps / 2;
    EXPECT_EQ(call("GetSystemTime", {at(0)}), 0u);
    EXPECT_EQ(show(systemtime(at(0))), "2000-02-29 12:34:57.500 w2");
    call("GetLocalTime", {at(0)});
    EXPECT_EQ(show(systemtime(at(0))), kolkata() ? "2000-02-29 18:04:57.500 w2" : "2000-02-29 13:34:57.500 w2");

    // The FILETIME agrees with SYSTEMTIME, also long after the 213 days at
    // which ticks × 1000 would overflow.
    for (uint64_t later : {uint64_t(0), 250 * 86400 * tps}) {
        space_host.time += later;
        systemtime_t system{};
        call("GetSystemTime", {at(64)});
        system = systemtime(at(64));
        call("GetSystemTimeAsFileTime", {at(32)});
        EXPECT_EQ(show(convert(get64(at(32)))), show(system));
    }
    // 250 days after 29 February 2000 is 5 November 2000, so the year stays and the month is 11.
    EXPECT_EQ(systemtime(at(64)).year, 2000);
    EXPECT_EQ(systemtime(at(64)).month, 11);
}

TEST_F(time_test, the_performance_counter_charges_and_ends_the_slice)
{
    space_host.time += tps + tps / 2;
    i386::i386_t& c = cpu();
    const uint64_t before = c.instruction_count;
    c.keep_running = 1;
    // The call adds 25 to the instruction count and clears keep_running, so a guest that polls the
    // counter uses up its slice.
    EXPECT_EQ(call("QueryPerformanceCounter", {at(0)}), 1u);
    EXPECT_EQ(get64(at(0)), 1500000000u);
    // The stub's own instructions count too; the charge is on top.
    EXPECT_GE(c.instruction_count, before + 25);
    // Leaves room for at most 15 instructions of the stub itself.
    EXPECT_LT(c.instruction_count, before + 25 + 16);
    EXPECT_EQ(c.keep_running, 0);
    EXPECT_EQ(call("QueryPerformanceFrequency", {at(8)}), 1u);
    EXPECT_EQ(get64(at(8)), tps);
}

TEST_F(time_test, the_time_zone_has_its_standard_bias_and_season)
{
    // TIME_ZONE_INFORMATION has the bias at 0, the standard name at 4, the standard bias at 84,
    // the daylight name at 88 and the daylight bias at 168, and ends at 172. A bias is the minutes
    // to add to local time to get UTC, so zones east of it are negative.
    const uint32_t record = at(0x100);
    const uint32_t result = call("GetTimeZoneInformation", {record});
    EXPECT_EQ(int32_t(get32(record)), kolkata() ? -330 : -60);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(host(record + 4))), u"Unknown Standard Time");
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(host(record + 88))), u"Unknown Daylight Time");
    EXPECT_EQ(get32(record + 84), 0u);
    EXPECT_EQ(int32_t(get32(record + 168)), -60);
    EXPECT_EQ(host(record + 172)[0], guard);
    // The start second lies in winter; summer is 1 July 2000.
    EXPECT_EQ(result, 1u);
    environment().start_unix_time = 962452800;
    // Result 1 means standard time and 2 daylight time. Berlin changes to 2 in July; Kolkata has
    // no summer time and stays at 1.
    EXPECT_EQ(call("GetTimeZoneInformation", {record}), kolkata() ? 1u : 2u);
}

TEST_F(time_test, filetimes_convert_over_their_whole_range)
{
    // 116444736000000000 is the start of 1970 counted in 100 ns units from 1601, and 10000 units
    // make a millisecond. Fractions are cut, not rounded: 12345678 units are 1.2345678 seconds and
    // show as 01.234.
    struct {
        uint64_t filetime;
        const char* expected;
    } rows[] = {
        {0, "1601-01-01 00:00:00.000 w1"},
        {116444736000000000ull - 10000, "1969-12-31 23:59:59.999 w3"},
        {116444736012345678ull, "1970-01-01 00:00:01.234 w4"},
        {116444736000000000ull + 4294967296ull * 10000000, "2106-02-07 06:28:16.000 w0"},
        {0x7FFFFFFFFFFFFFFFull, "30828-09-14 02:48:05.477 w4"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(show(convert(row.filetime)), row.expected) << row.filetime;

    // One past the largest value of the table sets the top bit, and such a FILETIME is refused
    // with 87.
    put64(at(0), 0x8000000000000000ull);
    // The loop above wrote its results to this address, so the guard is put back first; otherwise
    // the last check could not show that the refused call leaves the output alone.
    std::memset(host(at(16)), guard, 16);
    EXPECT_EQ(call("FileTimeToSystemTime", {at(0), at(16)}), 0u);
    EXPECT_EQ(last_error(), 87u);
    EXPECT_EQ(host(at(16))[0], guard);
}

TEST_F(time_test, the_calendar_matches_the_host_over_the_unsigned_seconds)
{
    // The step is 608394 seconds, seven days and 3594 seconds, so the time of day moves with each
    // sample and the weekday changes now and then. That gives 7060 samples below 2^32. The counter
    // has 64 bits because a 32-bit one would wrap before reaching the limit.
    for (uint64_t second = 0; second < (uint64_t(1) << 32); second += 86399 * 7 + 3601) {
        const std::time_t when = std::time_t(second);
        std::tm split{};
        gmtime_r(&when, &split);
        systemtime_t t{};
        ASSERT_TRUE(windows::filetime_to_systemtime(windows::unix_time_to_filetime(uint32_t(second)), t));
        ASSERT_EQ(t.year, split.tm_year + 1900) << second;
        ASSERT_EQ(t.month, split.tm_mon + 1) << second;
        ASSERT_EQ(t.day, split.tm_mday) << second;
        ASSERT_EQ(t.day_of_week, split.tm_wday) << second;
        ASSERT_EQ(t.hour * 3600 + t.minute * 60 + t.second, split.tm_hour * 3600 + split.tm_min * 60 + split.tm_sec);
    }
}

TEST_F(time_test, dos_dates_keep_their_words_and_their_season)
{
    // The local midnight of a day, by the host's calendar.
    const auto local = [](int year, int month, int day, int hour, int minute, int second) {
        std::tm split{};
        split.tm_year = year - 1900;
        split.tm_mon = month - 1;
        split.tm_mday = day;
        split.tm_hour = hour;
        split.tm_min = minute;
        split.tm_sec = second;
        // -1 lets mktime decide from the date itself whether summer time holds, so 1 July in
        // Berlin is converted with two hours and 1 January with one.
        split.tm_isdst = -1;
        return 116444736000000000ull + uint64_t(std::mktime(&split)) * 10000000;
    };
    // A DOS date holds the year from 1980 in its top 7 bits, then 4 bits of month and 5 of day:
    // 24E1h is 18, 7, 1, so 1 July 1998. A DOS time holds 5 bits of hour, 6 of minute and 5 of
    // seconds halved: BF7Dh is 23, 59, 29, so 23:59:58.
    struct {
        uint32_t date, time;
        uint64_t expected;
    } rows[] = {
        {0x0021, 0x0000, local(1980, 1, 1, 0, 0, 0)},
        {0x0021, 0xBF7D, local(1980, 1, 1, 23, 59, 58)},
        // Day 0 is the last day of the month before.
        {0x0020, 0x0000, local(1979, 12, 31, 0, 0, 0)},
        // A summer date keeps summer time, whatever the day of the call.
        {0x24E1, 0x6000, local(1998, 7, 1, 12, 0, 0)},
        // 2107-12-31 23:59:58: past 2^32 seconds.
        {0xFF9F, 0xBF7D, local(2107, 12, 31, 23, 59, 58)},
        // Only the low word of each argument counts.
        {0xDEAD0021, 0xBEEF0000, local(1980, 1, 1, 0, 0, 0)},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(call("DosDateTimeToFileTime", {row.date, row.time, at(0)}), 1u);
        EXPECT_EQ(get64(at(0)), row.expected) << std::hex << row.date << " " << row.time;
    }
    // Makes sure that the 2107 row really lies past 2^32 seconds in the zone of this run.
    EXPECT_GT(rows[4].expected, 116444736000000000ull + 4294967296ull * 10000000);
}

TEST_F(time_test, the_local_filetime_is_eight_hours_back)
{
    // 288000000000 units of 100 ns are 8 × 3600 seconds, so the result is exactly 0 in both test
    // zones: the shift does not follow the host's zone. Input and output share one address, so the
    // value must be read before it is overwritten.
    put64(at(0), 288000000000ull);
    EXPECT_EQ(call("FileTimeToLocalFileTime", {at(0), at(0)}), 1u);
    EXPECT_EQ(get64(at(0)), 0u);
}

TEST_F(time_test, bad_pointers_end_the_run)
{
    EXPECT_NE(fails("GetSystemTime", {hole()}), "");
    EXPECT_NE(fails("FileTimeToSystemTime", {hole(), at(0)}), "");
    // The counter is 8 bytes long, so its upper half would fall into the hole.
    EXPECT_NE(fails("QueryPerformanceCounter", {hole() - 4}), "");
}

} // namespace
} // namespace windows_test
