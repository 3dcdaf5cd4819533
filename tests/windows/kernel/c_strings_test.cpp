// The string routines on guest memory: each family's rows with guard bytes,
// faults part-way, strtok's walk on two positions and the conversions.

#include "tests/windows/kernel/c_runtime_fixture.h"

namespace windows_test {
namespace {

using bytes_t = std::vector<uint8_t>;

// Calls the string routines directly on the process object p, with operands in guest memory, and
// compares results, written bytes and fault addresses. Most tests walk a table of rows, writing
// the operands afresh for each row. The destination is surrounded by guard bytes, so one byte too
// many shows up. The fault tests rely on the fixture's layout: a writable page, then the read-only
// page, then the hole, where reads fault as well.
struct c_strings_test : c_runtime_fixture_t {
    // The areas lie 400h apart, and some tests keep small extra strings at 10300h, inside the
    // first one, so longer texts here could run into them.
    static constexpr uint32_t a = 0x10000;
    static constexpr uint32_t b = 0x10400;
    static constexpr uint32_t d = 0x10800;

    // d holds `before` followed by guard bytes EEh.
    void destination(const std::string& before)
    {
        // Guards first, then the text over them. Text and result together must stay below 16
        // bytes, or no guard is left to check.
        poke(d, bytes_t(16, 0xEE));
        poke(d, bytes_t(before.begin(), before.end()));
    }
};

TEST_F(c_strings_test, copying_and_joining)
{
    using member_t = uint32_t (windows::windows_process_t::*)(uint32_t, uint32_t, uint32_t);
    struct row_t {
        const char* name;
        std::string before;  // d, terminator included
        const char* source;
        // Only strncpy and strncat receive it.
        uint32_t n;
        bytes_t after;  // d up to the first guard byte left
    } rows[] = {
        {"strcpy", "", "abc", 0, {'a', 'b', 'c', 0}},
        {"strcat", std::string("xy\0", 3), "abc", 0, {'x', 'y', 'a', 'b', 'c', 0}},
        {"strcat", std::string("\0", 1), "ab", 0, {'a', 'b', 0}},
        {"strncpy", "", "abc", 2, {'a', 'b'}},
        {"strncpy", "", "", 4, {0, 0, 0, 0}},
        {"strncpy", "", "ab", 0, {}},
        {"strncat", std::string("x\0", 2), "a", 3, {'x', 'a', 0, 0}},
        // Mended: C's terminator after the n bytes.
        {"strncat", std::string("x\0", 2), "abc", 2, {'x', 'a', 'b', 0}},
        {"strncat", std::string("x\0", 2), "ab", 2, {'x', 'a', 'b', 0}},
        {"strncat", std::string("x\0", 2), "abc", 0, {'x', 0}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + row.source);
        destination(row.before);
        put(b, row.source);
        const std::string name = row.name;
        uint32_t result = 0;
        // strcpy and strcat take two arguments; the two counted routines share one signature and
        // are picked through a member pointer.
        if (name == "strcpy")
            result = p->strcpy(d, b);
        else if (name == "strcat")
            result = p->strcat(d, b);
        else
            result = (p->*(name == "strncpy" ? member_t(&windows::windows_process_t::strncpy)
                                             : member_t(&windows::windows_process_t::strncat)))(d, b, row.n);
        EXPECT_EQ(result, d);
        // Compares the result plus one guard. For "x" joined with "ab" and n = 2, `after` has 4
        // bytes and `before` 2, so 5 bytes are checked: x, a, b, 0, EEh. Were `before` longer, its
        // tail would be expected to survive.
        const uint32_t written = uint32_t(std::max(row.after.size(), row.before.size()));
        bytes_t expected = row.after;
        expected.resize(written, 0);
        std::copy(row.before.begin() + std::min(row.before.size(), row.after.size()), row.before.end(),
                  expected.begin() + std::min(row.before.size(), row.after.size()));
        expected.push_back(0xEE);
        EXPECT_EQ(peek(d, written + 1), expected);
    }

    // wcsncat on 16-bit units.
    put_wide(d, u"x");
    // The wide "x" and its terminator take d to d + 3, so the guards start at d + 4. Two units and
    // a terminator then leave the last 2 of the 10 bytes compared as guards.
    poke(d + 4, bytes_t(8, 0xEE));
    put_wide(b, u"\u4E2Dbc");
    EXPECT_EQ(p->wcsncat(d, b, 2), d);
    EXPECT_EQ(peek(d, 10), (bytes_t{'x', 0, 0x2D, 0x4E, 'b', 0, 0, 0, 0xEE, 0xEE}));
    put_wide(d, u"x");
    put_wide(b, u"a");
    poke(d + 4, bytes_t(8, 0xEE));
    // A source shorter than n is filled up with zero units to n: a, 0, 0, and no further
    // terminator, as in the strncat row with n = 3.
    p->wcsncat(d, b, 3);
    EXPECT_EQ(peek(d, 10), (bytes_t{'x', 0, 'a', 0, 0, 0, 0, 0, 0xEE, 0xEE}));
}

TEST_F(c_strings_test, comparing)
{
    struct row_t {
        std::string x, y;
        uint32_t n;
        // The results are exactly 0, 1 or -1, not just a sign. For "abX" and "ABy" with n = 2,
        // strcmp sees 61h above 41h and gives 1, stricmp goes on to x below y and gives -1, and
        // strnicmp stops after two equal letters.
        uint32_t strcmp, stricmp, strnicmp, memcmp;
    } rows[] = {
        {"abc", "abc", 4, 0, 0, 0, 0},
        {"abX", "ABy", 2, 1, 0xFFFFFFFF, 0, 1},
        {"abX", "ABy", 3, 1, 0xFFFFFFFF, 0xFFFFFFFF, 1},
        {"[", "A", 1, 1, 0xFFFFFFFF, 0xFFFFFFFF, 1},  // folding is towards lower case
        {"\x80", "a", 1, 1, 1, 1, 1},                   // unsigned
        {"ab", "abc", 3, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {"\xC9", "\xE9", 1, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF},  // only A-Z fold
        {"zz", "aa", 0, 1, 1, 0, 0},
    };
    // strcmp and _stricmp ignore n, which is why the last row gives them 1 and the counted
    // routines 0.
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.x + " / " + row.y);
        put(a, row.x);
        put(b, row.y);
        EXPECT_EQ(p->strcmp(a, b), row.strcmp);
        EXPECT_EQ(p->_stricmp(a, b), row.stricmp);
        EXPECT_EQ(p->_strnicmp(a, b, row.n), row.strnicmp);
        EXPECT_EQ(p->memcmp(a, b, row.n), row.memcmp);
    }
    // A count of 0 reads neither string.
    EXPECT_EQ(p->_strnicmp(hole, hole, 0), 0u);
    EXPECT_EQ(p->memcmp(hole, hole, 0), 0u);
}

TEST_F(c_strings_test, searching)
{
    // The literal is split because the hex escape would otherwise take c, a and b as further
    // digits. The offsets are a 0, b 1, E9h 2, c 3, a 4, b 5 and the terminator 6.
    const uint32_t s = put(a, "ab\xE9" "cab");
    struct row_t {
        uint32_t c;
        uint32_t strchr, strrchr, memchr;
    } rows[] = {
        {'a', s, s + 4, s},
        {'b', s + 1, s + 5, s + 1},
        {0xE9, s + 2, s + 2, s + 2},
        {0xFFFFFFE9, 0, 0, s + 2},  // strchr takes the whole value, memchr the low byte
        {0, 0, 0, s + 6},
        {0x161, 0, 0, s},
        {'z', 0, 0, 0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.c);
        EXPECT_EQ(p->strchr(s, row.c), row.strchr);
        EXPECT_EQ(p->strrchr(s, row.c), row.strrchr);
        // 7 bytes take in the terminator, so memchr finds 0 at s + 6, while strchr and strrchr
        // give 0 for it.
        EXPECT_EQ(p->memchr(s, row.c, 7), row.memchr);
    }
    EXPECT_EQ(p->memchr(s, 'a', 0), 0u);

    // An empty needle gives 0 here, not the start of the text. "cabc" matches up to the terminator
    // of s and must fail there.
    struct needle_t {
        const char* text;
        uint32_t found;
    } needles[] = {{"ab", s}, {"cab", s + 3}, {"\xE9", s + 2}, {"", 0}, {"abz", 0}, {"bb", 0}, {"cabc", 0}};
    for (const needle_t& needle : needles) {
        SCOPED_TRACE(needle.text);
        EXPECT_EQ(p->strstr(s, put(b, needle.text)), needle.found);
    }
    EXPECT_EQ(p->strstr(put(0x10300, ""), put(b, "")), 0u);
}

TEST_F(c_strings_test, strtok_walks_on_each_position_alone)
{
    const uint32_t first = put(a, " a,,b ");
    const uint32_t second = put(b, "x;y");
    const uint32_t blanks = put(0x10300, " ,");
    // " ," fills 3 bytes from 10300h, so the next string can start at 10304h.
    const uint32_t semicolon = put(0x10304, ";");
    uint32_t one = 0, two = 0;
    EXPECT_EQ(p->strtok_from(0, blanks, one), 0u);  // nothing being split
    EXPECT_EQ(p->strtok_from(first, blanks, one), first + 1);
    EXPECT_EQ(p->strtok_from(second, semicolon, two), second);
    // The first call put a 0 over the comma at offset 2. This one skips the comma at 3 and finds b
    // at 4; the comma skipped stays in the text, as the bytes checked below show.
    EXPECT_EQ(p->strtok_from(0, blanks, one), first + 4);
    EXPECT_EQ(p->strtok_from(0, semicolon, two), second + 2);
    // "y" ended at the terminator, so nothing is left and the position is already 0.
    EXPECT_EQ(two, 0u);
    EXPECT_EQ(p->strtok_from(0, blanks, one), 0u);
    EXPECT_EQ(one, 0u);
    EXPECT_EQ(peek(first, 7), (bytes_t{' ', 'a', 0, ',', 'b', 0, 0}));
    // An empty set makes the rest one token.
    const uint32_t whole = put(a, "p q");
    EXPECT_EQ(p->strtok_from(whole, put(b, ""), one), whole);
    EXPECT_EQ(peek_string(whole), "p q");
}

TEST_F(c_strings_test, faults_leave_the_bytes_before_them)
{
    // strcpy into the read-only page stops there, with the bytes before it
    // written.
    put(a, "0123456789");
    poke(read_only_page - 4, bytes_t(4, 0xEE));
    EXPECT_EQ(fault_of([&] { p->strcpy(read_only_page - 4, a); }), read_only_page);
    EXPECT_EQ(peek(read_only_page - 4, 4), (bytes_t{'0', '1', '2', '3'}));
    // strcat overwrites the terminator at the page's last byte but one boundary with '0' and
    // faults on the next byte, so the text is left without an end.
    poke(read_only_page - 2, {'x', 0});
    EXPECT_EQ(fault_of([&] { p->strcat(read_only_page - 2, a); }), read_only_page);
    EXPECT_EQ(peek(read_only_page - 2, 2), (bytes_t{'x', '0'}));
    EXPECT_EQ(fault_of([&] { p->strncpy(read_only_page - 1, a, 2); }), read_only_page);
    // Must run before the page is filled with 'r': the end of the string is found in the last unit
    // before the hole, and it is the write there that faults.
    EXPECT_EQ(fault_of([&] { p->wcsncat(hole - 2, a, 1); }), hole - 2);
    // Forwards a byte at a time, a destination just above its source repeats
    // the source's head until the copy runs into the read-only page.
    put(read_only_page - 16, "ab");
    // Each byte written is the next one read, so the source's b and terminator are gone before the
    // copy reaches them.
    EXPECT_EQ(fault_of([&] { p->strcpy(read_only_page - 15, read_only_page - 16); }), read_only_page);
    EXPECT_EQ(peek(read_only_page - 16, 16), bytes_t(16, 'a'));
    // The other way round, with the destination below the source, the forward copy is correct.
    put(a + 2, "xyz");
    EXPECT_EQ(p->strcpy(a, a + 2), a);
    EXPECT_EQ(peek_string(a), "xyz");
    // An unterminated source runs into the hole.
    fill_read_only_page('r', 'r');
    // 100h bytes before the hole, all 'r'. That is why the last strcpy leaves its final bytes at a
    // + FEh and a + FFh.
    const uint32_t r = read_only_page + 0xF00;
    EXPECT_EQ(fault_of([&] { p->strlen(r); }), hole);
    EXPECT_EQ(fault_of([&] { p->strcmp(r, r); }), hole);
    EXPECT_EQ(fault_of([&] { p->strrchr(r, 'x'); }), hole);
    EXPECT_EQ(fault_of([&] { p->strstr(r, put(b, "rx")); }), hole);
    EXPECT_EQ(fault_of([&] { p->_strdup(r); }), hole);
    EXPECT_EQ(fault_of([&] { p->strcpy(a, r); }), hole);
    EXPECT_EQ(peek(a + 0xFE, 2), (bytes_t{'r', 'r'}));
}

TEST_F(c_strings_test, strdup_copies_into_the_process_heap)
{
    const uint32_t copy = p->_strdup(put(a, "dup\xE9"));
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(peek_string(copy), "dup\xE9");
    // A null source gives a new empty string, not 0.
    const uint32_t empty = p->_strdup(0);
    ASSERT_NE(empty, 0u);
    EXPECT_EQ(peek(empty, 1), bytes_t{0});
    // A full heap gives 0.
    p->process_heap = {};
    // With the heap handle emptied there is nothing to allocate from, and the result is 0 rather
    // than a fault.
    EXPECT_EQ(p->_strdup(a), 0u);
}

TEST_F(c_strings_test, conversions)
{
    // Values wrap at 32 bits: 4294967297 is 2^32 + 1 and gives 1, and -2147483649 gives 7FFFFFFFh.
    // One sign is taken, so "+-1" is 0, and A0h doesn't count as a blank.
    struct row_t {
        const char* text;
        uint32_t value;
    } rows[] = {
        {" -12x", uint32_t(-12)}, {"+-1", 0},         {"\xA0" "1", 0},        {"4294967297", 1},
        {"\t\n\v\f\r 7", 7},     {"+5", 5},           {"", 0},                 {"2147483648", 0x80000000},
        {"-2147483649", 0x7FFFFFFF},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(p->atoi(put(a, row.text)), row.value);
    }
    // Only the low byte counts: 161h is treated as 61h, 'a', and FFFFFFFFh gives 255. E9h has no
    // upper case here.
    for (auto [c, upper] : {std::pair<uint32_t, uint32_t>{'a', 'A'}, {'z', 'Z'}, {'A', 'A'}, {'{', '{'},
                            {0xFFFFFFFF, 255}, {0xE9, 0xE9}, {0x161, 'A'}})
        EXPECT_EQ(p->toupper(c), upper) << c;
    EXPECT_EQ(p->strlen(put(a, "abc")), 3u);
    EXPECT_EQ(p->strlen(put(a, "")), 0u);
}

} // namespace
} // namespace windows_test
