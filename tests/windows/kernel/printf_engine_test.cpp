// The printf engine in its three instances, and sprintf/vsprintf on guest
// buffers: the rows that match C against the host's snprintf, the rows
// where Windows' engine differs from C, and what bad formats and pointers do.

#include "tests/windows/kernel/c_runtime_fixture.h"

#include <cstdarg>
#include <cstdio>

namespace windows_test {
namespace {

using u16 = zul::string_t<char16_t>;

std::string as_c(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string as_c(const char* format, ...)
{
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

u16 widen(const std::string& text) { return u16(text.begin(), text.end()); }

struct printf_engine_test : c_runtime_fixture_t {
    static constexpr uint32_t format_at = 0x10000;
    static constexpr uint32_t slots_at = 0x10400;
    static constexpr uint32_t abcdef = 0x10800;
    static constexpr uint32_t ab = 0x10810;
    static constexpr uint32_t output = 0x10C00;

    void SetUp() override
    {
        c_runtime_fixture_t::SetUp();
        put(abcdef, "abcdef");
        put(ab, "ab");
    }
    u16 format32(const char* format, const std::vector<uint32_t>& slots)
    {
        put(format_at, format);
        put_dwords(slots_at, slots);
        return p->printf_core<false, 32>(0, format_at, slots_at);
    }
};

TEST_F(printf_engine_test, rows_that_match_c)
{
    struct row_t {
        const char* format;
        std::vector<uint32_t> slots;
        std::string expected;
    } rows[] = {
        {"%d|%i", {uint32_t(-42), 0x7FFFFFFF}, as_c("%d|%i", -42, 0x7FFFFFFF)},
        {"%d", {0x80000000}, as_c("%d", int(0x80000000))},
        {"%u|%x", {uint32_t(-42), 0xDEADBEEF}, as_c("%u|%x", -42, 0xDEADBEEF)},
        {"%08x", {1}, as_c("%08x", 1)},
        {"%+d|%+d", {5, uint32_t(-5)}, as_c("%+d|%+d", 5, -5)},
        {"%-5d|", {uint32_t(-42)}, as_c("%-5d|", -42)},
        {"%05d", {uint32_t(-42)}, as_c("%05d", -42)},
        {"%.3d|%08.3d|%08d", {7, 7, 7}, as_c("%.3d|%08.3d|%08d", 7, 7, 7)},
        {"%hd|%hu", {0x1FFFF, 0x1FFFF}, as_c("%hd|%hu", short(-1), (unsigned short)0xFFFF)},
        {"%ld", {uint32_t(-9)}, as_c("%ld", -9L)},
        {"100%%", {}, as_c("100%%")},
        {"<%s>", {abcdef}, as_c("<%s>", "abcdef")},
        {"%5.2s|%-5s|", {abcdef, ab}, as_c("%5.2s|%-5s|", "abcdef", "ab")},
        {"%c|%3c|%-3c|", {'A', 'B', 'C'}, as_c("%c|%3c|%-3c|", 'A', 'B', 'C')},
        {"%*d", {5, 42}, as_c("%*d", 5, 42)},
        {"%.*s", {2, abcdef}, as_c("%.*s", 2, "abcdef")},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(format32(row.format, row.slots), widen(row.expected));
    }
}

// Where Windows' engine differs from C, and the mended %c.
TEST_F(printf_engine_test, rows_that_differ_from_c)
{
    struct row_t {
        const char* format;
        std::vector<uint32_t> slots;
        u16 expected;
    } rows[] = {
        {"%X", {255}, u"ff"},
        {"% d|%#x", {5, 255}, u"5|ff"},
        {"%5d", {uint32_t(-42)}, u"-  42"},
        {"%+5d", {42}, u"+  42"},
        {"%*d|", {uint32_t(-5), 42}, u"42|"},
        {"%.0d", {0}, u"0"},
        {"%.*d", {uint32_t(-1), 3}, u"3"},
        {"%05s", {ab}, u"000ab"},
        {"%05.1s", {ab}, u"0000a"},
        {"%.*s", {uint32_t(-2), abcdef}, u"abcd"},
        {"%.*s|", {uint32_t(-9), abcdef}, u"|"},
        {"%.*s", {uint32_t(-1), abcdef}, u"abcdef"},
        {"<%s>", {0}, u"<>"},
        {"<%3s>", {0}, u"<   >"},
        {"%s", {5}, u"#5"},
        {"%s", {0xFFFF}, u"#65535"},
        {"%03c", {'x'}, u"  x"},
        // The low byte, read as Windows-1252: E9h is e-acute whether the
        // guest passed it as a signed char or not; 80h is the euro sign.
        {"%c%c%c", {0xFFFFFFE9, 0xE9, 0x80}, u"\u00E9\u00E9\u20AC"},
        {"a%cb", {0}, u16(u"a\0b", 3)},
        {"%ls", {0}, u""},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.format);
        EXPECT_EQ(format32(row.format, row.slots), row.expected);
    }
}

TEST_F(printf_engine_test, wide_format_takes_8_bit_s_and_utf16_ls)
{
    put_wide(0x10100, u"\u4E2D\u6587");
    put(0x10200, "x\x80");
    put_wide(format_at, u"%s|%ls|%c|%5d\u20AC");
    put_dwords(slots_at, {0x10200, 0x10100, 0x4E2D, 42});
    EXPECT_EQ((p->printf_core<true, 32>(0, format_at, slots_at)), u"x\u20AC|\u4E2D\u6587|\u4E2D|   42\u20AC");
}

// A 16-bit process: 2-byte slots unless 'l', far pointers through the LDT.
TEST_F(printf_engine_test, sixteen_bit_slots_and_far_pointers)
{
    windows::live_handle_t<windows::process_t> process16 = add_process(0, true);
    windows::windows_process_t& q = *process16->process;
    std::vector<uint8_t> tables(0x10900, 0);
    q.descriptor_tables = tables.data();
    // LDT selector 100Fh: a data segment at 20000h.
    const uint8_t descriptor[8] = {0xFF, 0xFF, 0x00, 0x00, 0x02, 0xF2, 0x00, 0x00};
    std::memcpy(tables.data() + 0x40 + 0x1008, descriptor, 8);
    const auto poke16 = [&](uint32_t address, const std::vector<uint8_t>& bytes) {
        q.cpu->memory_write_block(address, bytes.data(), uint32_t(bytes.size()), false);
    };
    poke16(0x20034, {'f', 'a', 'r', 0});
    poke16(0x30000, {'%', 'd', ' ', '%', 'u', ' ', '%', 'l', 'd', ' ', '%', 's', '|', '%', 'x', '|', '%', 's', '|',
                     '%', '*', 'd', '|', '%', 'l', 's', 0});
    poke16(0x30100, {0xFF, 0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00,  // -1, 65535, 74565
                     0x34, 0x00, 0x0F, 0x10, 0xEF, 0xBE,              // far, beef
                     0x05, 0x00, 0x00, 0x00,                          // selector 0: #5
                     0xFF, 0xFF, 0x07, 0x00,                          // width FFFFh, 7
                     0x00, 0x00, 0x00, 0x00});                        // %ls: null far pointer
    // The '*' slot is unsigned 16 bits: FFFFh is a width of 65535.
    const u16 text = q.printf_core<false, 16>(0, 0x30000, 0x30100);
    EXPECT_EQ(text.substr(0, 24), u"-1 65535 74565 far|beef|");
    EXPECT_EQ(text.size(), 24u + 3u + 65535u + 1u);
    EXPECT_EQ(text.substr(24, 5), u"#5|  ");
    EXPECT_EQ(text.substr(-6), u"    7|");
}

TEST_F(printf_engine_test, bad_formats_are_fatal)
{
    for (const char* format : {"%", "ab%5", "%l", "%hh", "%5%", "%f", "%e", "%g", "%p", "%o", "%n", "%S", "%C",
                               "%lld", "%I64d", "%Lf", "%-08.3"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(fatal_of([&] { format32(format, {1, 2, 3}); }), "FATAL ERROR: Unsupported sprintf character\n");
    }
    // A width of 7FFFFFFFh reaches the output cap before any fill is made.
    for (const char* format : {"%2147483647d", "%*s", "%-*c"}) {
        SCOPED_TRACE(format);
        EXPECT_EQ(fatal_of([&] { format32(format, {0x7FFFFFFF, abcdef}); }), "FATAL ERROR: sprintf output too long\n");
    }
}

TEST_F(printf_engine_test, formats_and_strings_running_into_the_hole_fault)
{
    fill_read_only_page('r', 'r');
    EXPECT_EQ(fault_of([&] { p->printf_core<false, 32>(0, read_only_page + 0xFF0, slots_at); }), hole);
    put(format_at, "%s");
    put_dwords(slots_at, {read_only_page + 0xFF0});
    EXPECT_EQ(fault_of([&] { p->printf_core<false, 32>(0, format_at, slots_at); }), hole);
    // A slot that straddles the hole faults at its first missing byte.
    EXPECT_EQ(fault_of([&] { p->printf_core<false, 32>(0, format_at, hole - 2); }), hole);
}

TEST_F(printf_engine_test, sprintf_writes_the_text_and_its_terminator)
{
    const uint32_t format = put(format_at, "%s=%5d");
    const uint32_t x = put(0x10700, "x");
    poke(output, std::vector<uint8_t>(9, 0xEE));
    frame({output, format, x, 42});
    EXPECT_EQ(p->sprintf(output, format), 7u);
    EXPECT_EQ(peek(output, 9), (std::vector<uint8_t>{'x', '=', ' ', ' ', ' ', '4', '2', 0, 0xEE}));
    EXPECT_EQ(p->sprintf(0, format), 8u);

    // vsprintf takes the slots from its third argument; a %c of 0 and the
    // mended %c reach the guest as their bytes.
    put(format_at, "a%cb%c");
    put_dwords(slots_at, {0, 0xFFFFFFE9});
    poke(output, std::vector<uint8_t>(6, 0xEE));
    EXPECT_EQ(p->vsprintf(output, format_at, slots_at), 4u);
    EXPECT_EQ(peek(output, 6), (std::vector<uint8_t>{'a', 0, 'b', 0xE9, 0, 0xEE}));

    // A buffer running into the read-only page: nothing is written.
    put(format_at, "0123456789");
    poke(read_only_page - 4, std::vector<uint8_t>(4, 0xEE));
    EXPECT_EQ(fault_of([&] { p->vsprintf(read_only_page - 4, format_at, slots_at); }), read_only_page);
    EXPECT_EQ(peek(read_only_page - 4, 4), std::vector<uint8_t>(4, 0xEE));
}

} // namespace
} // namespace windows_test
