// sscanf: decimal conversions only, its rows against the host's sscanf where
// they match C, the rows where it differs, and bad formats and pointers.

#include "tests/windows/kernel/c_runtime_fixture.h"

#include <cstdio>

namespace windows_test {
namespace {

// Runs the guest's sscanf on texts placed in guest memory and looks at the count it returns and at
// what it stored. A helper writes input, format and an argument frame, makes the call and reads
// three destinations back, so each test is a table of inputs and formats. The preset pattern shows
// which destinations were left alone. The tests for faults build their frames by hand, since they
// need bad addresses.
struct scanf_engine_test : c_runtime_fixture_t {
    static constexpr uint32_t input_at = 0x10000;
    static constexpr uint32_t format_at = 0x10400;
    static constexpr uint32_t values_at = 0x10800;

    struct result_t {
        uint32_t count;
        std::vector<uint32_t> values;
    };
    // Three destinations, preset to EEEEEEEEh.
    result_t scan(const char* input, const char* format)
    {
        put(input_at, input);
        put(format_at, format);
        put_dwords(values_at, {0xEEEEEEEE, 0xEEEEEEEE, 0xEEEEEEEE});
        // All three destinations are passed whatever the format asks for, so a store too many is
        // caught as a changed preset.
        frame({input_at, format_at, values_at, values_at + 4, values_at + 8});
        const uint32_t count = p->sscanf(input_at, format_at);
        return {count, {peek_dword(values_at), peek_dword(values_at + 4), peek_dword(values_at + 8)}};
    }
};

constexpr uint32_t unset = 0xEEEEEEEE;

TEST_F(scanf_engine_test, rows_that_match_c)
{
    // In "%*d %d" the 1 is read and dropped without using up a destination, so the 2 lands in the
    // first. "%2d%d" splits 12345 into 12 and 345, and "%3d" counts the sign, which makes -123
    // give -12.
    const char* rows[][2] = {
        {"12 34", "%d %d"}, {"12", "%d %d"},     {"1 2", "%*d %d"}, {"12345", "%2d%d"},     {"-123", "%3d"},
        {"A12", "A%d"},     {"B12", "A%d"},      {"1   2", "%d %d"}, {"1 2", "%d%d"},       {"x", "%d"},
        {"-", "%d"},        {"+7 -0", "%d %d"},  {"  42,7", "%d,%d"}, {"\t\n 5", " %u"},    {"7x8", "%dx%d"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row[0]) + " / " + row[1]);
        int host[3] = {int(unset), int(unset), int(unset)};
        const int expected = std::sscanf(row[0], row[1], &host[0], &host[1], &host[2]);
        const result_t result = scan(row[0], row[1]);
        // The host may return EOF, a negative number, where this sscanf returns 0.
        EXPECT_EQ(result.count, uint32_t(std::max(expected, 0)));
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(result.values[k], uint32_t(host[k])) << k;
    }
}

TEST_F(scanf_engine_test, rows_that_differ_from_c)
{
    // The "%hd" row stores two bytes only: 70000 is 11170h, so 1170h replaces the low half and
    // EEEEh stays above it. Numbers too large wrap modulo 2^32: 99999999999 leaves 1215752191. A
    // width of 0 reads no digit but still stores 0 and counts.
    struct row_t {
        const char* input;
        const char* format;
        uint32_t count;
        std::vector<uint32_t> values;
    } rows[] = {
        {"", "%d", 0, {unset, unset, unset}},  // C gives EOF
        {"5", "", 0, {unset, unset, unset}},
        {"-5", "%u", 0, {unset, unset, unset}},  // no sign for %u
        {"5", "%0d", 1, {0, unset, unset}},
        {"70000", "%hd", 1, {0xEEEE1170, unset, unset}},
        {"70000", "%ld", 1, {70000, unset, unset}},
        {"4294967297", "%d", 1, {1, unset, unset}},  // wraps
        {"99999999999", "%u", 1, {1215752191, unset, unset}},
        {"1\r2", "%d\r%d", 2, {1, 2, unset}},  // CR is a literal
        {"1 2", "%d\r%d", 1, {1, unset, unset}},
        // A format byte 80h-9Fh matches itself in the input.
        {"\x80" "5", "\x80%d", 1, {5, unset, unset}},
        {"\x9F" "5", "\x80%d", 0, {unset, unset, unset}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(std::string(row.input) + " / " + row.format);
        const result_t result = scan(row.input, row.format);
        EXPECT_EQ(result.count, row.count);
        EXPECT_EQ(result.values, row.values);
    }
}

TEST_F(scanf_engine_test, bad_formats_are_fatal_and_keep_earlier_stores)
{
    for (const char* format : {"%%", "%s", "%x", "%c", "%f", "%lf", "%hs", "%", "%5", "%d %i"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(fatal_of([&] { scan("1 2", format); }), "FATAL ERROR: Unsupported sscanf character\n");
    }
    // Each scan presets the destinations again, so this 1 comes from the last format, where %d was
    // done before %i ended the run.
    EXPECT_EQ(peek_dword(values_at), 1u);
}

TEST_F(scanf_engine_test, bad_pointers_fault)
{
    // A destination in the read-only page: the store before it stays.
    put(input_at, "1 2");
    put(format_at, "%d %d");
    put_dwords(values_at, {unset});
    frame({input_at, format_at, values_at, read_only_page});
    EXPECT_EQ(fault_of([&] { p->sscanf(input_at, format_at); }), read_only_page);
    // Stores are made as the conversions go and are not undone when a later one faults.
    EXPECT_EQ(peek_dword(values_at), 1u);
    // Input running into the hole; a null input, as on Windows.
    fill_read_only_page('7', '7');
    put(format_at, "%d");
    // Sixteen digits are left before the page ends and no NUL follows, so reading the number runs
    // into the hole.
    frame({read_only_page + 0xFF0, format_at, values_at});
    EXPECT_EQ(fault_of([&] { p->sscanf(read_only_page + 0xFF0, format_at); }), hole);
    EXPECT_EQ(fault_of([&] { p->sscanf(0, format_at); }), 0u);
}

} // namespace
} // namespace windows_test
