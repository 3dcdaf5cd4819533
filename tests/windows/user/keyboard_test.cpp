// The keyboard and character rows of user32, called through their thunks
// on the files fixture's thread.

#include "tests/windows/user/user_rows_fixture.h"


#include <gtest/gtest.h>

namespace windows_test {
namespace {

// These tests call the keyboard and character rows of user32 with fixed inputs and compare
// results, buffers and the last error with tables of expected values. Strings and key tables are
// placed in guest memory at chosen offsets, and the rows read or fill them there. Where a row may
// write too much or nothing at all, the buffer is filled with a known value first, so that a stray
// write shows.
class keyboard_test : public user_rows_fixture_t {
protected:
    // A variadic row with its whole argument list on the stack.
    uint32_t call_variadic(const char* name, std::vector<uint32_t> arguments)
    {
        // The call is started and then run to its end on the caller's thread; only after
        // finish_call does EAX hold the row's result.
        start_call(caller, row(name, "user32.dll"), std::move(arguments));
        finish_call(caller);
        return cpu().regs[i386::EAX];
    }
};

TEST_F(keyboard_test, map_virtual_key_rows)
{
    // Type 0 turns a virtual key into a scan code, 1 a scan code into a virtual key, 2 a virtual
    // key into a character, and 3 is like 1 but tells left from right. So 0x1D gives 0x11 (Ctrl)
    // by type 1 and 0xA2 (left Ctrl) by type 3, and 0x9D, with the extended bit 0x80, gives 0xA3
    // (right Ctrl). In 0x11D the bits above the low byte are dropped.
    struct {
        uint32_t code, type, expected;
    } const cases[] = {
        {0x1D, 1, 0x11}, {0x1D, 3, 0xA2}, {0x9D, 3, 0xA3}, {0xA3, 0, 0x1D}, {0x65, 0, 0x4C}, {0xBA, 2, 0x3B},
        {0x1E, 1, 0x41}, {0x41, 0, 0x1E}, {0x0D, 0, 0x1C}, {0x10, 0, 0x2A}, {0x09, 0, 0x0F}, {0x0C, 0, 0x4C},
        {0x2C, 0, 0x54}, {0x6E, 0, 0x53}, {0x64, 2, 0x34}, {0x55, 1, 0}, {0x11D, 1, 0x11}, {0x41, 6, 0x41},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call("MapVirtualKeyA", {c.code, c.type}), c.expected) << std::hex << c.code << " " << c.type;
        EXPECT_EQ(call("MapVirtualKeyW", {c.code, c.type}), c.expected) << std::hex << c.code << " " << c.type;
    }
}

TEST_F(keyboard_test, oem_key_scan_and_keyboard_type)
{
    // The low word is the scan code and the high word the shift state, 1 for Shift and 2 for Ctrl:
    // '!' gives 0x00010002, Shift with the key of scan code 2. Character 0 needs both, hence 3.
    // Only the low byte of the argument counts, so 0x161 answers like 0x61, and a character no key
    // makes gives -1.
    struct {
        uint32_t character, expected;
    } const cases[] = {
        {0x20, 0x00000039}, {0x21, 0x00010002}, {0x41, 0x0001001E}, {0x61, 0x0000001E}, {0x7E, 0x00010029},
        {0x2A, 0x00010009}, {0x2B, 0x0001000D}, {0x00, 0x00030003}, {0x0D, 0xFFFFFFFF}, {0x80, 0xFFFFFFFF},
        {0x161, 0x0000001E},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call("OemKeyScan", {c.character}), c.expected) << std::hex << c.character;
    EXPECT_EQ(call("GetKeyboardType", {0}), 4u);
    EXPECT_EQ(call("GetKeyboardType", {1}), 0u);
}

TEST_F(keyboard_test, key_names_with_their_cut)
{
    // Bits 16 to 23 of the value hold the scan code and bit 24 marks an extended key: 0x011C0001
    // is scan code 1C with the bit, "Num Enter", and 0x001C0001 is the same code without it,
    // "Enter". A key without a name gives 0 and an empty string.
    struct {
        uint32_t lparam;
        std::string name;
    } const cases[] = {
        {0x011C0001, "Num Enter"}, {0x001C0001, "Enter"}, {0x00570001, "F11"}, {0x004E0001, "Num +"},
        {0x004F0001, "Num 1"}, {0x014F0001, "End"}, {0x03380001, "Right Alt"}, {0x010F0001, "  "},
        {0x00550001, ""}, {0x01570001, ""}, {0x01470001, "Home"},
    };
    const uint32_t buffer = at(0x100);
    for (const auto& c : cases) {
        EXPECT_EQ(call("GetKeyNameTextA", {c.lparam, buffer, 64}), c.name.size()) << std::hex << c.lparam;
        EXPECT_EQ(text(buffer), c.name);
        EXPECT_EQ(call("GetKeyNameTextW", {c.lparam, buffer, 64}), c.name.size());
        EXPECT_EQ(wide_text(buffer), std::u16string(c.name.begin(), c.name.end()));
    }
    EXPECT_EQ(last_error(), sentinel);
    // "Backspace" into 4 characters: "Bac", the size it needs, and 122.
    EXPECT_EQ(call("GetKeyNameTextA", {0x000E0001, buffer, 4}), 10u);
    EXPECT_EQ(text(buffer), "Bac");
    EXPECT_EQ(last_error(), 122u);
    // A size of 0 and a null buffer both still return the 10 characters needed, 9 letters and the
    // NUL, and write nothing.
    put(buffer, "untouched");
    EXPECT_EQ(call("GetKeyNameTextA", {0x000E0001, buffer, 0}), 10u);
    EXPECT_EQ(call("GetKeyNameTextA", {0x000E0001, 0, 20}), 10u);
    EXPECT_EQ(text(buffer), "untouched");
    EXPECT_EQ(last_error(), sentinel);
}

TEST_F(keyboard_test, to_ascii_columns)
{
    const uint32_t keys = at(0x200), out = at(0x300);
    // The virtual key passed is 0x41 in every case, so the character follows the scan code and the
    // modifiers alone. The lower-case results with 0x14 and 0x12 down show that Caps Lock and Alt
    // change nothing. A result of 0 must leave the planted 0x5A in place.
    struct {
        uint32_t down, scan, result;
        uint8_t character;
    } const cases[] = {
        {0, 0x1E, 1, 'a'},     {0x10, 0x1E, 1, 'A'},  {0xA1, 0x1E, 1, 'A'},   {0xA2, 0x1E, 1, 0x01},
        {0x11, 0x02, 0, 0x5A}, {0x14, 0x1E, 1, 'a'},  {0x12, 0x1E, 1, 'a'},   {0, 0x59, 0, 0x5A},
        {0, 0x3B, 0, 0x5A},    {0x10, 0x03, 1, '@'},
    };
    for (const auto& c : cases) {
        std::memset(host(keys), 0, 256);
        if (c.down)
            host(keys)[c.down] = 0x81;
        *host(out) = 0x5A;
        EXPECT_EQ(call("ToAscii", {0x41, c.scan, keys, out, 0}), c.result) << std::hex << c.down << " " << c.scan;
        EXPECT_EQ(*host(out), c.character) << std::hex << c.down << " " << c.scan;
    }
}

// The asynchronous table follows the host, the synchronous one the
// messages taken; only the latter keeps the toggle bit.
TEST_F(keyboard_test, key_state_tables)
{
    // Bit 0x80 means down and bit 1 is the toggle. The asynchronous row drops the toggle and
    // extends the sign, so 0x81 becomes 0xFFFFFF80, while GetKeyState turns it into 0xFFFFFF81.
    process().async_key_state[0x20] = 0x81;
    EXPECT_EQ(call("GetAsyncKeyState", {0x20}), 0xFFFFFF80u);
    // Only the low byte of the key number is used: 0x120 reads entry 0x20.
    EXPECT_EQ(call("GetAsyncKeyState", {0x120}), 0xFFFFFF80u);
    EXPECT_EQ(call("GetKeyState", {0x20}), 0u);
    process().key_state[0x20] = 0x81;
    process().key_state[0x14] = 0x01;
    EXPECT_EQ(call("GetKeyState", {0x20}), 0xFFFFFF81u);
    EXPECT_EQ(call("GetKeyState", {0x14}), 1u);
    EXPECT_EQ(call("GetAsyncKeyState", {0x14}), 0u);
    EXPECT_EQ(call("GetKeyboardState", {at(0x400)}), 1u);
    EXPECT_EQ(bytes(at(0x400), 256), std::string(reinterpret_cast<const char*>(process().key_state.data()), 256));
}

TEST_F(keyboard_test, character_steps_and_case)
{
    const uint32_t s = put(at(0x100), "ab");
    EXPECT_EQ(call("CharNextA", {s}), s + 1);
    // At the terminating NUL the step stays where it is, so a loop cannot run past the text.
    EXPECT_EQ(call("CharNextA", {s + 2}), s + 2);
    const uint32_t w = put(at(0x200), u"ab");
    EXPECT_EQ(call("CharNextW", {w}), w + 2);
    EXPECT_EQ(call("CharNextW", {w + 4}), w + 4);
    EXPECT_EQ(call("CharPrevA", {s, s}), s);
    EXPECT_EQ(call("CharPrevA", {s, s + 2}), s + 1);
    // One byte past the start is less than a whole wide character, so the step back stops at the
    // start.
    EXPECT_EQ(call("CharPrevW", {w, w + 1}), w);
    EXPECT_EQ(call("CharPrevW", {w, w + 4}), w + 2);

    // A value this small is taken as a character and not as a pointer. Only the letters a to z are
    // raised; 0xE9 comes back unchanged.
    EXPECT_EQ(call("CharUpperA", {0x61}), 0x41u);
    EXPECT_EQ(call("CharUpperA", {0xE9}), 0xE9u);
    EXPECT_EQ(call("CharUpperW", {0x7A}), 0x5Au);
    const uint32_t mixed = put(at(0x300), "a\xE9z!q");
    EXPECT_EQ(call("CharUpperA", {mixed}), mixed);
    EXPECT_EQ(text(mixed), "A\xE9Z!Q");
    const uint32_t wide = put(at(0x400), u"a\u00E9z");
    EXPECT_EQ(call("CharUpperW", {wide}), wide);
    EXPECT_EQ(wide_text(wide), u"A\u00E9Z");
    const uint32_t part = put(at(0x500), "abcd");
    EXPECT_EQ(call("CharUpperBuffA", {part, 2}), 2u);
    EXPECT_EQ(text(part), "ABcd");
    const uint32_t wide_part = put(at(0x600), u"abcd");
    EXPECT_EQ(call("CharUpperBuffW", {wide_part, 3}), 3u);
    EXPECT_EQ(wide_text(wide_part), u"ABCd");
}

TEST_F(keyboard_test, oem_to_char_forms)
{
    const uint32_t source = put(at(0x100), "Caf\xE9");
    EXPECT_EQ(call("OemToCharA", {source, at(0x200)}), 1u);
    EXPECT_EQ(text(at(0x200)), "Caf\xE9");
    EXPECT_EQ(call("OemToCharA", {source, source}), 1u);
    EXPECT_EQ(text(source), "Caf\xE9");
    EXPECT_EQ(call("OemToCharW", {source, at(0x300)}), 1u);
    EXPECT_EQ(wide_text(at(0x300)), u"Caf\u00E9");
    // Wide output over its own source is refused with 0 and the text is left alone; the narrow
    // form above may convert in place.
    EXPECT_EQ(call("OemToCharW", {source, source}), 0u);
    EXPECT_EQ(text(source), "Caf\xE9");
    EXPECT_EQ(last_error(), sentinel);
    // The destination holds 256 characters: a longer text is cut, with 122.
    put(at(0x1000), std::string(300, 'x'));
    EXPECT_EQ(call("OemToCharA", {at(0x1000), at(0x2000)}), 1u);
    EXPECT_EQ(text(at(0x2000)), std::string(255, 'x'));
    EXPECT_EQ(last_error(), 122u);
}

TEST_F(keyboard_test, wsprintf_forms_and_their_cut)
{
    const uint32_t out = at(0x100);
    EXPECT_EQ(call_variadic("wsprintfA", {out, put(at(0x80), "%d-%s"), 7, put(at(0x90), "x")}), 3u);
    EXPECT_EQ(text(out), "7-x");
    // wvsprintf takes the address of its arguments, laid out as consecutive 4-byte words: the
    // number at 0x40 and the string's address at 0x44.
    put32(at(0x40), 42);
    put32(at(0x44), put(at(0x90), "yz"));
    EXPECT_EQ(call("wvsprintfA", {out, put(at(0x80), "%05d%s"), at(0x40)}), 7u);
    EXPECT_EQ(text(out), "00042yz");

    // Programs size their buffers to Windows' 1,024 characters: 1,023 and
    // the NUL, nothing past them.
    const uint32_t big = at(0x8000);
    // The filler shows a write past the limit: the NUL goes to index 1023, so index 1024 must
    // still be '#'.
    std::memset(host(big), '#', 0x1000);
    put32(at(0x40), put(at(0x2000), std::string(1500, 'a')));
    EXPECT_EQ(call("wvsprintfA", {big, put(at(0x80), "%s"), at(0x40)}), 1023u);
    EXPECT_EQ(text(big), std::string(1023, 'a'));
    EXPECT_EQ(*host(big + 1024), '#');
    // The limit covers the whole output, not each argument: '<' and 1,022 letters make 1,023, and
    // the closing '>' is lost.
    EXPECT_EQ(call_variadic("wsprintfA", {big, put(at(0x80), "<%s>"), at(0x2000)}), 1023u);
    EXPECT_EQ(text(big), "<" + std::string(1022, 'a'));
}

} // namespace
} // namespace windows_test
