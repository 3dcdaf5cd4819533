// Code pages, locale answers, string comparison, character classes, the
// computer name and the version and processor answers, through their rows.

#include "tests/windows/kernel/kernel_fixture.h"

namespace windows_test {
namespace {

// Runs the locale, code page, string and version stubs over tables of rows, each holding the
// arguments and the expected result. Output buffers are filled with the guard byte before a call,
// so the checks see both what was written and that nothing followed it. Last error is reset where
// a row expects a certain value. Requests the stubs do not support end the run with a message,
// which fails() returns, while ordinary refusals come back as a return value and a last error.
struct locale_test : kernel_fixture_t {};

TEST_F(locale_test, code_pages_are_all_windows_1252)
{
    EXPECT_EQ(call("GetACP", {}), 1252u);
    EXPECT_EQ(call("GetOEMCP", {}), 1252u);
    EXPECT_EQ(call("GetUserDefaultLCID", {}), 0x409u);
    // 0, 1 and 3 are the symbolic pages for ANSI, OEM and the thread; they count as 1252. The
    // symbolic Macintosh page, 2, is refused below.
    for (uint32_t page : {0u, 1u, 3u, 1252u}) {
        EXPECT_EQ(call("IsValidCodePage", {page}), 1u) << page;
        std::memset(host(at(0)), guard, 32);
        EXPECT_EQ(call("GetCPInfo", {page, at(0)}), 1u) << page;
        // 18 bytes are written: a character size of 1, the default character '?' and empty lead
        // byte ranges. The 19th is still the guard. The length is given because the text contains
        // NULs.
        EXPECT_EQ(bytes(at(0), 19), std::string("\1\0\0\0?\0\0\0\0\0\0\0\0\0\0\0\0\0\xEE", 19));
    }
    for (uint32_t page : {2u, 437u, 850u})
        EXPECT_EQ(call("IsValidCodePage", {page}), 0u) << page;
    EXPECT_EQ(call("IsValidLocale", {0x409, 0}), 1u);
    EXPECT_EQ(call("IsValidLocale", {0x407, 0}), 0u);
    // 0x81 is a lead byte in some double-byte code pages; 1252 has none.
    EXPECT_EQ(call("IsDBCSLeadByte", {0x81}), 0u);
    EXPECT_EQ(fails("GetCPInfo", {437, at(0)}), "GetCP info called for code page other than 1252");
    EXPECT_EQ(fails("GetCPInfo", {2, at(0)}), "GetCP info called for code page other than 1252");
}

TEST_F(locale_test, locale_texts_count_their_nul)
{
    // size and result count characters, the NUL included: "English (United States)" has 23, so 24.
    // Size 0 asks for the length and writes nothing; a size too small gives 0 with error 122. An
    // empty text still counts 1.
    struct {
        bool wide;
        uint32_t lctype, size, result, error;
        const char* written;  // null: nothing written
    } rows[] = {
        {false, 0x0E, 10, 2, 0, "."},
        {true, 0x0E, 10, 2, 0, "."},
        {false, 0x80000002, 40, 24, 0, "English (United States)"},
        {false, 0x80000002, 0, 24, 0, nullptr},
        {false, 0x80000002, 5, 0, 122, nullptr},
        {false, 0x5F, 4, 1, 0, ""},
        {false, 0x5F, 0, 1, 0, nullptr},
        {false, 0x58, 4, 2, 0, "\3"},
        {true, 0x1013, 8, 8, 0, "Default"},
        {false, 0x1001, 8, 8, 0, "English"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lctype);
        thread->last_error = 0;
        std::memset(host(at(0)), guard, 128);
        EXPECT_EQ(call(row.wide ? "GetLocaleInfoW" : "GetLocaleInfoA", {0x409, row.lctype, at(0), row.size}),
                  row.result);
        EXPECT_EQ(last_error(), row.error);
        // A length query and a refused call both have to leave the buffer as it was.
        if (!row.written) {
            EXPECT_EQ(host(at(0))[0], guard);
            continue;
        }
        const std::string expected(row.written);
        if (row.wide) {
            EXPECT_EQ(wide_text(at(0)), std::u16string(expected.begin(), expected.end()));
            // The first byte after the wide NUL: n characters take 2n bytes and the NUL two more.
            EXPECT_EQ(host(at(2 * expected.size() + 2))[0], guard);
        } else {
            EXPECT_EQ(text(at(0)), expected);
            EXPECT_EQ(host(at(expected.size() + 1))[0], guard);
        }
    }
}

TEST_F(locale_test, number_answers_are_a_dword)
{
    // LOCALE_RETURN_NUMBER, added to each row's type, asks for a binary dword in place of text.
    const uint32_t number = 0x20000000;
    // The dword's size is 4 for the narrow call, which counts bytes, and 2 for the wide one, which
    // counts 16-bit units. A value of 0xEEEEEEEE means that nothing was written. Type 0x01 yields
    // decimal 409, not 0x409, and type 0x6B yields -8.
    struct {
        bool wide;
        uint32_t lctype, size, result, error, value;
    } rows[] = {
        {true, 0x1004, 2, 2, 0, 1252},
        {false, 0x1004, 4, 4, 0, 1252},
        {false, 0x1004, 3, 0, 122, 0xEEEEEEEE},
        {true, 0x1004, 1, 0, 122, 0xEEEEEEEE},
        {false, 0x1004, 0, 4, 0, 0xEEEEEEEE},
        {true, 0x1004, 0, 2, 0, 0xEEEEEEEE},
        {false, 0x01, 4, 4, 0, 409},
        {false, 0x10, 4, 4, 0, 3},
        {false, 0x6B, 4, 4, 0, 0xFFFFFFF8},
        {false, 0x04, 4, 4, 0, 0},
        {false, 0x5F, 4, 4, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lctype);
        thread->last_error = 0;
        put32(at(0), 0xEEEEEEEE);
        EXPECT_EQ(
            call(row.wide ? "GetLocaleInfoW" : "GetLocaleInfoA", {0x409, row.lctype | number, at(0), row.size}),
            row.result);
        EXPECT_EQ(last_error(), row.error);
        EXPECT_EQ(get32(at(0)), row.value);
    }
}

TEST_F(locale_test, strings_compare_by_unit_and_fold_when_asked)
{
    // Results are 1 for less, 2 for equal and 3 for greater; flag 1 ignores case and a count of -1
    // means up to the NUL. Narrow text is compared as UTF-16: byte 0x80 is U+20AC in code page
    // 1252 and so ranks above 0xFF, which is U+00FF.
    struct {
        bool wide;
        uint32_t flags;
        std::string a;
        int32_t count_a;
        std::string b;
        int32_t count_b;
        uint32_t result;
    } rows[] = {
        {false, 1, "abc", -1, "ABC", -1, 2},
        {false, 0, "abc", -1, "ABC", -1, 3},
        {false, 1, "abc", -1, "abcd", -1, 1},
        {false, 0, "abcdef", 3, "abc", -1, 2},
        {true, 0, "abcdef", 3, "abc", -1, 2},
        {false, 0, "x\x80", -1, "x\xFF", -1, 3},
        {true, 1, "Path", -1, "PATH", -1, 2},
        {false, 0, "", -1, "", -1, 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.a + "/" + row.b);
        uint32_t a = at(0), b = at(0x100);
        if (row.wide) {
            // Widens char by char, which is right for ASCII alone; keep bytes from 0x80 up out of
            // the wide rows.
            put(a, std::u16string(row.a.begin(), row.a.end()));
            put(b, std::u16string(row.b.begin(), row.b.end()));
        } else {
            put(a, row.a);
            put(b, row.b);
        }
        EXPECT_EQ(call(row.wide ? "CompareStringW" : "CompareStringA",
                       {0x409, row.flags, a, uint32_t(row.count_a), b, uint32_t(row.count_b)}),
                  row.result);
    }
}

TEST_F(locale_test, character_classes_come_from_the_low_byte)
{
    put(at(0), u"A1 \t");
    EXPECT_EQ(call("GetStringTypeW", {1, at(0), 4, at(0x100)}), 1u);
    // The classes are sums of bits: 'A' is 0x100 alphabetic + 0x80 hex digit + 1 upper case =
    // 0x181. The fifth word is past the count and keeps the guard.
    EXPECT_EQ(get16s(at(0x100), 5), (std::vector<uint16_t>{0x181, 0x84, 0x48, 0x68, 0xEEEE}));
    put(at(0), u"A");
    // A count of -1 includes the NUL, so two words are written. The third, 0x48, is left over from
    // the space in the call before.
    EXPECT_EQ(call("GetStringTypeW", {1, at(0), uint32_t(-1), at(0x100)}), 1u);
    EXPECT_EQ(get16s(at(0x100), 3), (std::vector<uint16_t>{0x181, 0x20, 0x48}));
    // U+0141 has the low byte 0x41 and so is classed like 'A', while U+00E9 gets no class at all.
    put(at(0), u"\u00E9\u0141!f");
    EXPECT_EQ(call("GetStringTypeW", {1, at(0), 4, at(0x100)}), 1u);
    EXPECT_EQ(get16s(at(0x100), 4), (std::vector<uint16_t>{0, 0x181, 0x10, 0x182}));
    std::memset(host(at(0x100)), guard, 4);
    // Count 0 succeeds and writes nothing.
    EXPECT_EQ(call("GetStringTypeW", {1, at(0), 0, at(0x100)}), 1u);
    EXPECT_EQ(host(at(0x100))[0], guard);
    EXPECT_EQ(fails("GetStringTypeW", {2, at(0), 1, at(0x100)}), "Unsupported string type 2 in GetStringTypeW");
}

TEST_F(locale_test, the_computer_name_fits_or_reports_its_size)
{
    // The size is read and written back. For the six-letter name it becomes 6 on success, without
    // the NUL, and 7 on failure, with it. So 7 just fits and 6 fails with 111, as does a null
    // buffer of whatever size.
    struct {
        bool wide, null_buffer;
        uint32_t size, result, size_after, error;
        bool written;
    } rows[] = {
        {false, false, 16, 1, 6, 0, true},
        {true, false, 7, 1, 6, 0, true},
        {false, false, 6, 0, 7, 111, false},
        {false, false, 0, 0, 7, 111, false},
        {false, true, 16, 0, 7, 111, false},
        {true, true, 3, 0, 7, 111, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.size);
        thread->last_error = 0;
        std::memset(host(at(0)), guard, 32);
        put32(at(0x100), row.size);
        EXPECT_EQ(call(row.wide ? "GetComputerNameW" : "GetComputerNameA",
                       {row.null_buffer ? 0 : at(0), at(0x100)}),
                  row.result);
        EXPECT_EQ(get32(at(0x100)), row.size_after);
        EXPECT_EQ(last_error(), row.error);
        if (!row.written)
            EXPECT_EQ(host(at(0))[0], guard);
        else if (row.wide)
            EXPECT_EQ(wide_text(at(0)), u"VELMOX");
        else
            EXPECT_EQ(text(at(0)), "VELMOX");
    }
}

TEST_F(locale_test, the_version_is_five_on_the_windows_platform)
{
    for (bool wide : {false, true}) {
        // Five dwords and 128 characters: 20 + 128 = 148 narrow, 20 + 256 = 276 wide. The extended
        // form adds 8 bytes.
        const uint32_t plain = wide ? 276 : 148;
        for (uint32_t size : {plain, plain + 8}) {
            std::memset(host(at(0)), guard, 300);
            put32(at(0), size);
            EXPECT_EQ(call(wide ? "GetVersionExW" : "GetVersionExA", {at(0)}), 1u);
            // The caller's size field selects the form and is left unchanged.
            EXPECT_EQ(get32(at(0)), size);
            EXPECT_EQ(get32(at(4)), 5u);
            EXPECT_EQ(get32(at(8)), 0u);
            EXPECT_EQ(get32(at(12)), 1000u);
            EXPECT_EQ(get32(at(16)), 1u);
            if (wide)
                EXPECT_EQ(wide_text(at(20)), u"Emulated");
            else
                EXPECT_EQ(text(at(20)), "Emulated");
            // The last byte of the 128-character text is zero too, so the field is cleared to its
            // end.
            EXPECT_EQ(host(at(plain - 1))[0], 0);
            if (size == plain) {
                EXPECT_EQ(host(at(plain))[0], guard);
            } else {
                // The extended tail: service pack 1.0, no suite bits, product type 1 and a zero
                // byte. The guard follows.
                EXPECT_EQ(bytes(at(plain), 9), std::string("\1\0\0\0\0\0\1\0\xEE", 9));
            }
        }
        thread->last_error = 0;
        // Four bytes past the plain size matches neither form, so the call is refused with 87.
        put32(at(0), wide ? 280 : 152);
        EXPECT_EQ(call(wide ? "GetVersionExW" : "GetVersionExA", {at(0)}), 0u);
        EXPECT_EQ(last_error(), 87u);
    }
    // The major version is in the low byte and the minor in the next one, so 5.0 reads as 5.
    EXPECT_EQ(call("GetVersion", {}), 5u);
    // 3 stands for MMX and 8 for the time stamp counter.
    for (uint32_t feature : {3u, 8u})
        EXPECT_EQ(call("IsProcessorFeaturePresent", {feature}), 1u);
    for (uint32_t feature : {0u, 6u, 35u, 40u})
        EXPECT_EQ(call("IsProcessorFeaturePresent", {feature}), 0u);
}

TEST_F(locale_test, bad_pointers_end_the_run)
{
    // The size promises 40 characters, but just 4 bytes are mapped before the hole.
    EXPECT_NE(fails("GetLocaleInfoA", {0x409, 2, hole() - 4, 40}), "");
    EXPECT_NE(fails("CompareStringA", {0x409, 0, hole(), uint32_t(-1), at(0), 1}), "");
    // The name buffer is good here; it is the size pointer that lies in the hole.
    EXPECT_NE(fails("GetComputerNameA", {at(0), hole()}), "");
    // The size field itself straddles the border, so the call faults before the form is known.
    EXPECT_NE(fails("GetVersionExA", {hole() - 2}), "");
}

} // namespace
} // namespace windows_test
