// Guest strings in both forms, on a flat and on a paged CPU, and what bad
// pointers do.

#include "tests/windows/core/guest_page_fault.h"
#include "tests/windows/core/process_fixture.h"

#include "cpu/exception.h"
#include "windows/core/cp1252.h"

#include <cstring>

#include <sys/mman.h>

namespace windows_test {
namespace {

using windows::windows_process_t;
using u16 = zul::string_t<char16_t>;

// A process over each kind of CPU: flat with the pages of
// `map_pages_with_holes` (10000h-11FFFh read-write, 12000h read-only, a hole
// at 13000h), and paged with its RAM at every address used here.
struct guest_strings_test : process_fixture_t {
    guest_strings_test()
    {
        flat = std::make_unique<windows_process_t>(environment(), *flat_cpu.cpu, false);
        paged = std::make_unique<windows_process_t>(environment(), *paged_cpu, false);
    }
    ~guest_strings_test() override
    {
        flat.reset();
        paged.reset();
    }
    void poke(windows_process_t& p, uint32_t address, const std::vector<uint8_t>& bytes)
    {
        p.cpu->memory_write_block(address, bytes.data(), uint32_t(bytes.size()), false);
    }
    std::vector<uint8_t> peek(windows_process_t& p, uint32_t address, uint32_t size)
    {
        std::vector<uint8_t> bytes(size);
        p.cpu->memory_read_block(bytes.data(), address, size, false);
        return bytes;
    }
    std::vector<windows_process_t*> both() { return {flat.get(), paged.get()}; }
    // The flat CPU's read-only page before the hole, all 'r' but its last
    // byte.
    void fill_read_only_page(uint8_t last)
    {
        uint8_t* const page = flat_cpu.cpu->guest_space() + 0x12000;
        ASSERT_EQ(mprotect(page, 0x1000, PROT_READ | PROT_WRITE), 0);
        std::memset(page, 'r', 0x1000);
        page[0xFFF] = last;
        ASSERT_EQ(mprotect(page, 0x1000, PROT_READ), 0);
    }

    i386::testing::flat_cpu_t flat_cpu;
    i386::testing::test_machine_t paged_host;
    i386::testing::cpu_ptr_t paged_cpu = i386::testing::make_paged_cpu(paged_host);
    std::unique_ptr<windows_process_t> flat;
    std::unique_ptr<windows_process_t> paged;
    void SetUp() override { ASSERT_TRUE(i386::testing::map_pages_with_holes(*flat_cpu.cpu)); }
};

TEST_F(guest_strings_test, reading_both_forms)
{
    for (windows_process_t* p : both()) {
        SCOPED_TRACE(p == flat.get() ? "flat" : "paged");
        poke(*p, 0x10000, {0x41, 0x80, 0x81, 0x00, 'x'});
        poke(*p, 0x10100, {'a', 0, 'b', 0, 'c', 0, 'd', 0, 0, 0});
        struct row_t {
            u16 text;
            u16 expected;
        } rows[] = {
            {p->get_ustring<false>(0x10000, -1), u"A\u20AC\u0081"},  // 81h survives
            {p->get_ustring<false>(0x10000, 5), {u'A', 0x20AC, 0x81, 0, u'x'}},
            {p->get_ustring<true>(0x10100, 3), u"abc"},
            {p->get_ustring<true>(0x10100, -1), u"abcd"},
            {p->get_ustring<false>(0x65, -1), u"#101"},
            {p->get_ustring<true>(0xFFFF, 4), u"#65535"},
            {p->get_ustring<false>(0, -1), u""},
            {p->get_ustring<false>(0x10000, 0), u""},
        };
        for (const row_t& row : rows)
            EXPECT_EQ(row.text, row.expected);
        EXPECT_EQ(p->get_string(0x10000, -1), "A\x80\x81");
        if (p == paged.get()) {
            // No "#" form: low addresses are read (the flat space has nothing there).
            poke(*p, 0x65, {'e', 0});
            EXPECT_EQ(p->get_string(0x65, -1), "e");
        }

        uint32_t at = 0x10001;
        EXPECT_EQ(p->get_char<false>(at), -128);
        EXPECT_EQ(at, 0x10002u);
        at = 0x10100;
        EXPECT_EQ(p->get_char<true>(at), 'a');
        p->put_char<true>(at, 0x20AC);
        EXPECT_EQ(peek(*p, 0x10102, 2), (std::vector<uint8_t>{0xAC, 0x20}));
        EXPECT_EQ(at, 0x10104u);
    }
}

TEST_F(guest_strings_test, writing_fits_or_tells_the_size_needed)
{
    const u16 hello = u"h\u00E9llo\u20AC";
    for (windows_process_t* p : both()) {
        SCOPED_TRACE(p == flat.get() ? "flat" : "paged");
        struct row_t {
            uint32_t size, result;
            std::vector<uint8_t> written;  // followed by a guard byte EEh
        } rows[] = {
            {7, 6, {0x68, 0xE9, 0x6C, 0x6C, 0x6F, 0x80, 0x00}},
            {4, 7, {0x68, 0xE9, 0x6C, 0x00}},
            {0, 7, {}},
        };
        for (const row_t& row : rows) {
            SCOPED_TRACE(row.size);
            poke(*p, 0x10200, std::vector<uint8_t>(9, 0xEE));
            EXPECT_EQ(p->put_ustring<false>(0x10200, row.size, hello), row.result);
            std::vector<uint8_t> expected = row.written;
            expected.push_back(0xEE);
            EXPECT_EQ(peek(*p, 0x10200, uint32_t(expected.size())), expected);
        }
        EXPECT_EQ(p->put_ustring<false>(0, 10, hello), 7u);
        poke(*p, 0x10200, std::vector<uint8_t>(8, 0xEE));
        EXPECT_EQ(p->put_ustring<false>(0x10200, 8, u"\u4E2D\U0001F600"), 3u);
        EXPECT_EQ(peek(*p, 0x10200, 5), (std::vector<uint8_t>{'?', '?', '?', 0, 0xEE}));
        EXPECT_EQ(p->put_ustring<true>(0x10200, 3, u"ab"), 2u);
        EXPECT_EQ(peek(*p, 0x10200, 7), (std::vector<uint8_t>{'a', 0, 'b', 0, 0, 0, 0xEE}));
    }
}

TEST_F(guest_strings_test, lists_are_double_terminated)
{
    const std::vector<u16> list = {u"ab", u"cd"};
    for (windows_process_t* p : both()) {
        SCOPED_TRACE(p == flat.get() ? "flat" : "paged");
        struct row_t {
            std::vector<u16> strings;
            uint32_t size, result;
            std::vector<uint8_t> written;
        } rows[] = {
            {list, 10, 6, {'a', 'b', 0, 'c', 'd', 0, 0}},
            {list, 5, 3, {'a', 'b', 0, 0, 0}},
            {{}, 1, 0, {}},
            {{}, 2, 0, {0, 0}},
            {list, 1, 0, {}},  // two terminators went past the buffer
            {list, 0, 0, {}},
        };
        for (const row_t& row : rows) {
            SCOPED_TRACE(row.size);
            poke(*p, 0x10300, std::vector<uint8_t>(11, 0xEE));
            EXPECT_EQ(p->put_ustring_list<false>(0x10300, row.size, row.strings), row.result);
            std::vector<uint8_t> expected = row.written;
            expected.push_back(0xEE);
            EXPECT_EQ(peek(*p, 0x10300, uint32_t(expected.size())), expected);
        }
        p->put_ustring_list<true>(0x10400, 10, list);
        EXPECT_EQ(p->get_ustring_list<true>(0x10400), list);
        p->put_ustring_list<false>(0x10300, 10, list);
        EXPECT_EQ(p->get_ustring_list<false>(0x10300), list);
        EXPECT_TRUE(p->get_ustring_list<false>(0x10305).empty());
        EXPECT_TRUE(p->get_ustring_list<false>(0).empty());
    }
}

TEST_F(guest_strings_test, bad_pointers_raise_the_guests_page_fault)
{
    windows_process_t& p = *flat;
    const auto fault_of = [&](auto&& call) { return page_fault_address(*p.cpu, call); };
    // A terminator on the last readable byte is found; without it the read
    // runs into the hole.
    fill_read_only_page(0);
    EXPECT_EQ(p.get_ustring<false>(0x12FF0, -1).size(), 15u);
    fill_read_only_page('r');
    EXPECT_EQ(fault_of([&] { p.get_ustring<false>(0x12FF0, -1); }), 0x13000u);
    // A claimed length of 2 GiB is read page by page up to the hole.
    EXPECT_EQ(fault_of([&] { p.get_ustring<true>(0x12000, 0x7FFFFFFF); }), 0x13000u);
    EXPECT_EQ(fault_of([&] { p.get_string(0x13000, 4); }), 0x13000u);

    // A write running into the read-only page writes nothing at all.
    poke(p, 0x11FF8, std::vector<uint8_t>(8, 0xEE));
    EXPECT_EQ(fault_of([&] { p.put_ustring<false>(0x11FF8, 20, u"0123456789"); }), 0x12000u);
    EXPECT_EQ(peek(p, 0x11FF8, 8), std::vector<uint8_t>(8, 0xEE));
}

// A read bounded to n characters takes n + 1 at most: a longer text is
// refused before the read reaches the hole behind it.
TEST_F(guest_strings_test, a_bounded_read_stops_past_its_bound)
{
    windows_process_t& p = *flat;
    u16 text;
    fill_read_only_page('r');
    EXPECT_FALSE(p.get_ustring_within<false>(0x12FF0, 14, text));
    fill_read_only_page(0);
    EXPECT_TRUE(p.get_ustring_within<false>(0x12FF0, 15, text));
    EXPECT_EQ(text, u16(15, u'r'));
    poke(p, 0x10100, {'a', 0, 'b', 0, 'c', 0, 0, 0});
    EXPECT_TRUE(p.get_ustring_within<true>(0x10100, 3, text));
    EXPECT_EQ(text, u"abc");
    EXPECT_FALSE(p.get_ustring_within<true>(0x10100, 2, text));
    // The "#n" form and the null pointer, like get_ustring.
    EXPECT_TRUE(p.get_ustring_within<false>(0x65, 4, text));
    EXPECT_EQ(text, u"#101");
    EXPECT_FALSE(p.get_ustring_within<false>(0xFFFF, 5, text));
    EXPECT_TRUE(p.get_ustring_within<false>(0, 0, text));
    EXPECT_EQ(text, u"");
}

// Measured and compared where they lie: to the terminator or the count,
// a wide character across two pages included, and a comparison reads no
// further than its first difference.
TEST_F(guest_strings_test, texts_are_measured_and_compared_in_place)
{
    for (windows_process_t* p : both()) {
        SCOPED_TRACE(p == flat.get() ? "flat" : "paged");
        poke(*p, 0x10000, {'a', 'b', 'c', 0, 'a', 'b', 'd', 0, 'A', 'B', 0, 0x80, 0});
        poke(*p, 0x10FFF, {'a', 0, 'b', 0, 0, 0});
        EXPECT_EQ(p->ustring_length<false>(0x10000), 3u);
        EXPECT_EQ(p->ustring_length<true>(0x10FFF), 2u);
        EXPECT_EQ(p->ustring_length<false>(0x65), 4u);  // "#101"
        EXPECT_EQ(p->ustring_length<false>(0), 0u);
        struct row_t {
            uint32_t first;
            int32_t first_length;
            uint32_t second;
            int32_t second_length;
            bool fold;
            int32_t order;
        } rows[] = {
            {0x10000, -1, 0x10004, -1, false, -1}, {0x10004, -1, 0x10000, -1, false, 1},
            {0x10000, -1, 0x10000, -1, false, 0},  {0x10008, -1, 0x10000, -1, false, -1},
            {0x10008, -1, 0x10000, -1, true, -1},  {0x10008, -1, 0x10000, 2, true, 0},
            {0x10000, 2, 0x10004, 2, false, 0},    {0x10000, 3, 0x10000, -1, false, 0},
            {0x10000, 4, 0x10000, -1, false, 1},   {0x1000B, -1, 0x10000, -1, false, 1},  // the euro sign's 20ACh
            {0, -1, 0x10000, -1, false, -1},       {0, -1, 0x1000A, -1, false, 0},
            {0x65, -1, 0x10000, -1, false, -1},
        };
        for (const row_t& row : rows)
            EXPECT_EQ(p->compare_ustrings<false>(row.first, row.first_length, row.second, row.second_length, row.fold),
                      row.order)
                << std::hex << row.first << " " << row.second;
        EXPECT_EQ(p->compare_ustrings<true>(0x10FFF, -1, 0x10FFF, 2, false), 0);
    }
    windows_process_t& p = *flat;
    const auto fault_of = [&](auto&& call) { return page_fault_address(*p.cpu, call); };
    fill_read_only_page('r');
    poke(p, 0x10000, {'r', 'x', 0});
    EXPECT_EQ(p.compare_ustrings<false>(0x12FF0, -1, 0x10000, -1, false), -1);
    EXPECT_EQ(fault_of([&] { p.compare_ustrings<false>(0x12FF0, -1, 0x12FF0, -1, false); }), 0x13000u);
    EXPECT_EQ(fault_of([&] { p.ustring_length<false>(0x12FF0); }), 0x13000u);
}

// The paged path writes page by page; it makes sure of every page first, so
// that a write running into a missing page changes nothing before it.
TEST_F(guest_strings_test, paged_bad_pointers_fault_before_anything_is_written)
{
    windows_process_t& p = *paged;
    i386::testing::page_tables_t tables(*paged_cpu, 0x100000, 0x101000);
    tables.map(0x400000, 0x400000);
    tables.map(0x401000, 0x401000);
    tables.enable();
    poke(p, 0x401FF0, std::vector<uint8_t>(16, 0xEE));
    const auto fault_at = [&](auto&& access) -> uint32_t {
        paged_cpu->pending_vector = 0;
        ::testing::internal::CaptureStderr();
        try {
            access();
        } catch (const i386::i386_exception_t& fault) {
            ::testing::internal::GetCapturedStderr();
            EXPECT_EQ(fault.vector, 14);
            return paged_cpu->cr[2];
        }
        ::testing::internal::GetCapturedStderr();
        ADD_FAILURE() << "no fault";
        return 0;
    };
    EXPECT_EQ(fault_at([&] { p.put_ustring<false>(0x401FF8, 20, u"0123456789"); }), 0x402000u);
    EXPECT_EQ(peek(p, 0x401FF0, 16), std::vector<uint8_t>(16, 0xEE));
    EXPECT_EQ(fault_at([&] { p.get_ustring<false>(0x401FF0, -1); }), 0x402000u);
    paged_cpu->pending_vector = 0;
    EXPECT_EQ(p.put_ustring<false>(0x400FFC, 8, u"0123456"), 7u);  // across two mapped pages
    EXPECT_EQ(p.get_ustring<false>(0x400FFC, -1), u"0123456");
}

TEST(cp1252, every_byte_survives_a_round_trip)
{
    for (int byte = 0; byte < 256; ++byte)
        EXPECT_EQ(windows::unicode_to_cp1252(windows::cp1252_to_unicode(uint8_t(byte)), '?'), byte);
    for (int32_t code_point : {0x100, 0x4E2D, -1, 0x1F600, 0xD83D})
        EXPECT_EQ(windows::unicode_to_cp1252(code_point, '?'), '?');
    EXPECT_EQ(windows::unicode_to_cp1252(0x20AC, '?'), 0x80);
    EXPECT_EQ(windows::unicode_to_cp1252(0x0178, '?'), 0x9F);
}

} // namespace
} // namespace windows_test
