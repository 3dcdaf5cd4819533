// Character conversion, the lstr family, MulDiv, atom names and debug
// strings, through their rows.

#include "tests/windows/kernel/kernel_fixture.h"

namespace windows_test {
namespace {

// Calls the string functions by their exported names on guest memory and compares the result, the
// last error and the bytes written. The conversion tests fill the destination with a guard byte
// before each row and look at the byte right behind the expected text, which catches both a write
// too long and any write by a failing call. Bad pointers are tested last, as calls that end the
// run with a message.
struct strings_test : kernel_fixture_t {
    uint32_t run(const char* name, std::vector<uint32_t> arguments)
    {
        // Cleared before each call, so an expected error of 0 means that the call set none.
        thread->last_error = 0;
        return call(name, std::move(arguments));
    }
};

TEST_F(strings_test, lcmapstring_maps_case_and_counts_the_nul_of_minus_one)
{
    put(at(0), u"abc\u00E9");
    // With a count of -1 the NUL belongs to the text: four letters give 5. A destination size of 0
    // only asks for that number, while room for 4 fails with 122 and writes nothing. Where both
    // case flags are set the result is upper case, and U+00E9 stays as it is.
    struct {
        uint32_t flags, count, destination_size, result, error;
        std::u16string written;
    } rows[] = {
        {0x200, uint32_t(-1), 0, 5, 0, u""},
        {0x200, uint32_t(-1), 5, 5, 0, std::u16string(u"ABC\u00E9\0", 5)},
        {0x200, uint32_t(-1), 4, 0, 122, u""},
        {0x200, 3, 3, 3, 0, u"ABC"},
        {0x300, 2, 2, 2, 0, u"AB"},
        {0x100, 3, 3, 3, 0, u"abc"},
        {0x200, 3, 2, 0, 122, u""},
        {0x200, 3, uint32_t(-1), 0, 87, u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.result);
        std::memset(host(at(0x100)), guard, 32);
        EXPECT_EQ(run("LCMapStringW", {0x409, row.flags, at(0), row.count, at(0x100), row.destination_size}),
                  row.result);
        EXPECT_EQ(last_error(), row.error);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(host(at(0x100))), row.written.size()),
                  row.written);
        // For rows that write nothing this is the first byte of the destination, which must be
        // untouched.
        EXPECT_EQ(host(at(0x100 + 2 * row.written.size()))[0], guard);
    }
    put(at(0x200), u"ABC");
    // The size of 4 would be enough for ABC and its NUL, so the null destination alone causes the
    // failure.
    EXPECT_EQ(run("LCMapStringW", {0x409, 0x200, at(0x200), uint32_t(-1), 0, 4}), 0u);
    EXPECT_EQ(last_error(), 122u);
    EXPECT_EQ(fails("LCMapStringW", {0x409, 0x400, at(0), 3, at(0x100), 3}), "Unsupported flags 400h\n");
}

TEST_F(strings_test, multibyte_to_wide_reads_windows_1252)
{
    put(at(0), std::string("A\x80\x81"));
    // 80h becomes U+20AC, while 81h, which has no character, becomes U+0081. A count of 0 gives 0
    // without an error; of the negative counts only -1 is accepted, and a negative room is refused
    // with 87.
    struct {
        uint32_t count, room, result, error;
        std::u16string written;
    } rows[] = {
        {uint32_t(-1), 4, 4, 0, std::u16string(u"A\u20AC\u0081\0", 4)},
        {uint32_t(-1), 0, 4, 0, u""},
        {uint32_t(-1), 3, 0, 122, u""},
        {2, 2, 2, 0, u"A\u20AC"},
        {0, 8, 0, 0, u""},
        {uint32_t(-2), 8, 0, 87, u""},
        {2, uint32_t(-1), 0, 87, u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.result);
        std::memset(host(at(0x100)), guard, 32);
        EXPECT_EQ(run("MultiByteToWideChar", {1252, 0, at(0), row.count, at(0x100), row.room}), row.result);
        EXPECT_EQ(last_error(), row.error);
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(host(at(0x100))), row.written.size()),
                  row.written);
        EXPECT_EQ(host(at(0x100 + 2 * row.written.size()))[0], guard);
    }
    EXPECT_EQ(run("MultiByteToWideChar", {1252, 0, at(0), 2, 0, 2}), 0u);
    EXPECT_EQ(last_error(), 122u);
}

TEST_F(strings_test, wide_to_multibyte_reports_the_default_it_used)
{
    put(at(0), u"A\u20AC\u0081\u4E00");
    host(at(0x80))[0] = '*';
    // U+4E00 has no byte in this code page, so it becomes the default: a question mark, or the
    // star when an address is given. The first three characters all convert, which gives a flag of
    // 0.
    struct {
        uint32_t count, room, default_char, result, error, used;
        std::string written;
    } rows[] = {
        {uint32_t(-1), 5, 0, 5, 0, 1, std::string("A\x80\x81?\0", 5)},
        {3, 3, 0, 3, 0, 0, "A\x80\x81"},
        {4, 4, at(0x80), 4, 0, 1, "A\x80\x81*"},
        {uint32_t(-1), 0, 0, 5, 0, 1, ""},
        {4, 3, 0, 0, 122, 0xEEEEEEEE, ""},
        {0, 3, 0, 0, 0, 0xEEEEEEEE, ""},
        {uint32_t(-5), 3, 0, 0, 87, 0xEEEEEEEE, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.result);
        std::memset(host(at(0x100)), guard, 32);
        // Preset to a pattern, so that a flag never written differs from one set to 0. Failing
        // calls and a count of 0 leave it alone, but asking for the size alone does set it.
        put32(at(0x200), 0xEEEEEEEE);
        EXPECT_EQ(run("WideCharToMultiByte", {1252, 0, at(0), row.count, at(0x100), row.room, row.default_char,
                                              at(0x200)}),
                  row.result);
        EXPECT_EQ(last_error(), row.error);
        EXPECT_EQ(get32(at(0x200)), row.used);
        EXPECT_EQ(bytes(at(0x100), row.written.size()), row.written);
        EXPECT_EQ(host(at(0x100 + row.written.size()))[0], guard);
    }
    // Without a flag address nothing is written there.
    EXPECT_EQ(run("WideCharToMultiByte", {1252, 0, at(0), 4, at(0x100), 4, 0, 0}), 4u);
}

TEST_F(strings_test, bytes_without_a_character_survive_a_round_trip)
{
    const std::string undefined("\x81\x8D\x8F\x90\x9D");
    put(at(0), undefined);
    // Code page 0 treats these five bytes as 1252 does: each becomes the unit of the same number,
    // which is what lets the way back restore them.
    EXPECT_EQ(run("MultiByteToWideChar", {0, 0, at(0), 5, at(0x100), 5}), 5u);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(host(at(0x100))), 5), u"\u0081\u008D\u008F\u0090\u009D");
    EXPECT_EQ(run("WideCharToMultiByte", {0, 0, at(0x100), 5, at(0x200), 5, 0, 0}), 5u);
    EXPECT_EQ(bytes(at(0x200), 5), undefined);
}

TEST_F(strings_test, the_lstr_family)
{
    put(at(0x100), "hello");
    put(at(0x180), u"hello");
    EXPECT_EQ(run("lstrlenA", {at(0x100)}), 5u);
    EXPECT_EQ(run("lstrlenW", {at(0x180)}), 5u);
    EXPECT_EQ(run("lstrlenA", {0}), 0u);

    std::memset(host(at(0)), guard, 16);
    // The 3 includes the NUL, so two letters are copied and the fourth byte keeps its guard. The
    // cut is reported as 122 although the call returns the destination as usual.
    EXPECT_EQ(run("lstrcpynA", {at(0), at(0x100), 3}), at(0));
    EXPECT_EQ(bytes(at(0), 4), std::string("he\0\xEE", 4));
    EXPECT_EQ(last_error(), 122u);
    put(at(0x140), "hi");
    EXPECT_EQ(run("lstrcpynA", {at(0), at(0x140), 10}), at(0));
    // Only three bytes are written despite room for 10; the rest is not padded.
    EXPECT_EQ(bytes(at(0), 4), std::string("hi\0\xEE", 4));
    std::memset(host(at(0)), guard, 16);
    // Room for 0 leaves no place even for the NUL, so nothing is written.
    EXPECT_EQ(run("lstrcpynW", {at(0), at(0x180), 0}), at(0));
    EXPECT_EQ(host(at(0))[0], guard);

    EXPECT_EQ(run("lstrcpyA", {at(0), at(0x100)}), at(0));
    EXPECT_EQ(run("lstrcatA", {at(0), at(0x140)}), at(0));
    EXPECT_EQ(text(at(0)), "hellohi");
    EXPECT_EQ(run("lstrcpyW", {at(0x200), at(0x180)}), at(0x200));
    put(at(0x240), u"!");
    EXPECT_EQ(run("lstrcatW", {at(0x200), at(0x240)}), at(0x200));
    EXPECT_EQ(wide_text(at(0x200)), u"hello!");

    // Narrow texts compare by character and not by byte: 80h is U+20AC and so comes after FFh,
    // U+00FF. The row with the bracket shows folding to lower case, since the bracket sorts before
    // a but after A.
    struct {
        const char* name;
        std::string a, b;
        int32_t result;
    } rows[] = {
        {"lstrcmpA", "abc", "abd", -1}, {"lstrcmpA", "abd", "abc", 1},  {"lstrcmpA", "ab", "abc", -1},
        {"lstrcmpA", "abc", "abc", 0},  {"lstrcmpA", "ABC", "abc", -1}, {"lstrcmpiA", "ABC", "abc", 0},
        {"lstrcmpiA", "[", "a", -1},    {"lstrcmpA", "\x80", "\xFF", 1}, {"lstrcmpiW", "HeLLo", "hello", 0},
        {"lstrcmpW", "a", "b", -1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " " + row.a + " " + row.b);
        // The last letter of the name selects the form in which both texts are stored. Widening
        // them byte by byte is enough because the wide rows hold ASCII only.
        const bool wide = row.name[std::strlen(row.name) - 1] == 'W';
        if (wide) {
            put(at(0x300), std::u16string(row.a.begin(), row.a.end()));
            put(at(0x380), std::u16string(row.b.begin(), row.b.end()));
        } else {
            put(at(0x300), row.a);
            put(at(0x380), row.b);
        }
        EXPECT_EQ(int32_t(run(row.name, {at(0x300), at(0x380)})), row.result);
    }
}

TEST_F(strings_test, muldiv_rounds_and_refuses_what_does_not_fit)
{
    // Halves round away from zero, 12.5 to 13. The product needs 64 bits: 40000000h times 4
    // overflows 32, yet divided by 4 it fits again. Divided by 2 it is 80000000h, too large for
    // the result, which gives -1, as a divisor of 0 does.
    struct {
        int32_t a, b, c, result;
    } rows[] = {
        {10, 10, 3, 33},     {5, 5, 2, 13},       {10, 10, -3, -32},        {7, 9, 0, -1},
        {-10, 10, 3, -33},   {0x40000000, 4, 2, -1}, {0x40000000, 4, 4, 0x40000000}, {INT32_MIN, 1, -1, -1},
        {INT32_MIN, 1, 1, INT32_MIN},
    };
    for (const auto& row : rows)
        EXPECT_EQ(int32_t(call("MulDiv", {uint32_t(row.a), uint32_t(row.b), uint32_t(row.c)})), row.result)
            << row.a << " " << row.b << " " << row.c;
}

TEST_F(strings_test, atom_names_and_debug_strings)
{
    // C012h is 49170, and the returned length leaves out the NUL.
    EXPECT_EQ(run("GlobalGetAtomNameA", {0xC012, at(0), 16}), 6u);
    EXPECT_EQ(text(at(0)), "#49170");
    EXPECT_EQ(run("GlobalGetAtomNameW", {7, at(0x100), 16}), 2u);
    EXPECT_EQ(wide_text(at(0x100)), u"#7");
    put(at(0x200), "trace me");
    EXPECT_EQ(run("OutputDebugStringA", {at(0x200)}), 0u);
    put(at(0x200), u"trace me");
    EXPECT_EQ(run("OutputDebugStringW", {at(0x200)}), 0u);
}

TEST_F(strings_test, bad_pointers_end_the_run)
{
    // Only the presence of a message is checked, not its wording.
    EXPECT_NE(fails("lstrlenA", {hole()}), "");
    EXPECT_NE(fails("lstrcpyA", {hole() - 2, at(0x100)}), "");
    EXPECT_NE(fails("MultiByteToWideChar", {0, 0, hole() - 1, uint32_t(-1), at(0), 8}), "");
    // Source and destination are ordinary addresses here; the one for the flag is bad.
    EXPECT_NE(fails("WideCharToMultiByte", {0, 0, at(0), 1, at(0x100), 1, 0, hole()}), "");
}

} // namespace
} // namespace windows_test
