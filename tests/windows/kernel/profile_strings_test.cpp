// Reading INI entries kept in the registry: the key of a file and section,
// quotes, cut texts, lists and numbers.

#include "tests/windows/kernel/guest_registry_fixture.h"

namespace windows_test {
namespace {

// The texts lie 200h bytes apart, so a test can place several at once; the list test also uses
// section_at + 20h for a second section name.
constexpr uint32_t file_at = 0x10000, section_at = 0x10200, key_at = 0x10400, default_at = 0x10600;
constexpr uint32_t buffer_at = 0x11000;

// Puts entries straight into the registry and reads them back through the profile calls, with the
// guest buffer refilled before a read so that untouched bytes can be told from written ones.
struct profile_strings_test : guest_registry_fixture_t {
    void store(const text_t& file_and_section, const text_t& name, const text_t& text)
    {
        registry().set_value(mapping_root + u"\\" + file_and_section, name, value_t(text));
    }
    // GetPrivateProfileStringA of GAME.INI [Options] into `size` bytes; the
    // result and the buffer's first `shown` bytes.
    std::pair<uint32_t, std::vector<uint8_t>> read(uint32_t section, uint32_t key, uint32_t size, uint32_t shown,
                                                   uint32_t file = 0)
    {
        // Bytes the call leaves alone stay EEh, which the rows use to mark where writing stopped.
        fill(buffer_at, 0x100);
        // The default is taken from default_at, so a test that expects it must put its text there
        // first. A `file` of 0 stands for GAME.INI in a folder, not for a null file name.
        const uint32_t result = p().GetPrivateProfileStringAW<false>(
            section, key, default_at, buffer_at, size, file ? file : ansi(file_at, "C:\\GAMES\\X\\GAME.INI"));
        return {result, peek(buffer_at, shown)};
    }
    static std::vector<uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }
};

TEST_F(profile_strings_test, the_key_of_a_file_and_section)
{
    struct row_t {
        const char* file;
        const char* section;
        text_t path;
    };
    const row_t rows[] = {
        {"C:\\GAMES\\X\\GAME.INI", "Options", mapping_root + u"\\GAME.INI\\Options"},
        {"game.ini", "", mapping_root + u"\\game.ini"},
        {"", "S", mapping_root + u"\\DEFAULT.INI\\S"},
        {"C:\\DIR\\", "S\\T", mapping_root + u"\\\\S\\T"},
        {"C:GAME.INI", "S", mapping_root + u"\\C:GAME.INI\\S"},
        // Key text only: nothing here names a host or drive path.
        {"..\\..\\x.ini", "S", mapping_root + u"\\x.ini\\S"},
        {"/etc/x.ini", "S", mapping_root + u"\\/etc/x.ini\\S"},
        {"C:/../x.ini", "S", mapping_root + u"\\C:/../x.ini\\S"},
    };
    for (const row_t& row : rows)
        EXPECT_EQ(p().profile_key_path<false>(ansi(file_at, row.file), ansi(section_at, row.section)), row.path)
            << row.file;
    // A section pointer as small as 5 is taken as a number and gives the text #5. A null file name
    // means DEFAULT.INI, and a null section stops at the file's key.
    EXPECT_EQ(p().profile_key_path<true>(0, 5), mapping_root + u"\\DEFAULT.INI\\#5");
    EXPECT_EQ(p().profile_key_path<true>(wide(file_at, u"D:\\\u00C4.INI"), 0), mapping_root + u"\\\u00C4.INI");
}

TEST_F(profile_strings_test, entries_are_found_from_any_folder_and_in_any_case)
{
    store(u"GAME.INI\\Options", u"Volume", u"7");
    ansi(default_at, "none");
    for (const char* file : {"C:\\GAMES\\X\\GAME.INI", "D:\\OTHER\\game.ini", "Game.Ini"}) {
        // The result counts the characters without the terminator: 1 for "7".
        EXPECT_EQ(read(ansi(section_at, "OPTIONS"), ansi(key_at, "volume"), 10, 2, ansi(file_at, file)),
                  std::make_pair(1u, bytes(std::string("7\0", 2))))
            << file;
    }
    // With slashes the whole text is the file's name, so this is a different key and the default
    // comes back.
    EXPECT_EQ(read(ansi(section_at, "Options"), ansi(key_at, "Volume"), 10, 5, ansi(file_at, "C:/WIN/GAME.INI")),
              std::make_pair(4u, bytes(std::string("none\0", 5))));
    // DEFAULT.INI through the profile forms and an empty name.
    store(u"DEFAULT.INI\\S", u"k", u"system");
    fill(buffer_at, 16);
    EXPECT_EQ(p().GetProfileStringAW<false>(ansi(section_at, "S"), ansi(key_at, "k"), 0, buffer_at, 16), 6u);
    EXPECT_EQ(peek(buffer_at, 7), bytes(std::string("system\0", 7)));
    EXPECT_EQ(read(ansi(section_at, "S"), ansi(key_at, "k"), 16, 7, ansi(file_at, "")).first, 6u);
    // The stored text, "system", does not start with a number, so the default of 5 is returned.
    EXPECT_EQ(p().GetProfileIntAW<true>(wide(section_at, u"S"), wide(key_at, u"k"), 5), 5u);
}

TEST_F(profile_strings_test, texts_lose_one_pair_of_matching_quotes)
{
    struct row_t {
        text_t stored;
        std::string read;
    };
    // Quotes go only when the first and last characters match, and just once: four double quotes
    // leave two. Blanks outside the quotes keep them in place, and a lone quote reads as empty.
    const row_t rows[] = {
        {u"\"Hello\"", "Hello"},    {u"'x'", "x"},   {u"\"mixed'", "\"mixed'"}, {u"\"", ""},
        {u"\"\"\"\"", "\"\""},      {u" \"a\" ", " \"a\" "},
    };
    for (const row_t& row : rows) {
        store(u"GAME.INI\\S", u"k", row.stored);
        const auto [result, text] = read(ansi(section_at, "S"), ansi(key_at, "k"), 100, uint32_t(row.read.size() + 1));
        EXPECT_EQ(result, row.read.size());
        EXPECT_EQ(text, bytes(row.read + '\0'));
    }
    // A default is taken as it stands, and an empty one gives nothing.
    ansi(default_at, "  abc  ");
    EXPECT_EQ(read(ansi(section_at, "S"), ansi(key_at, "missing"), 100, 8),
              std::make_pair(7u, bytes(std::string("  abc  \0", 8))));
    fill(buffer_at, 4);
    // A null default counts as an empty one. The wide terminator takes two bytes, and the third
    // must be untouched.
    EXPECT_EQ(p().GetPrivateProfileStringAW<true>(wide(section_at, u"S"), wide(key_at, u"missing"), 0, buffer_at, 10,
                                                  0),
              0u);
    EXPECT_EQ(peek(buffer_at, 3), (std::vector<uint8_t>{0, 0, 0xEE}));
}

TEST_F(profile_strings_test, a_long_text_is_cut_to_the_buffer)
{
    store(u"GAME.INI\\S", u"k", u"0123456789");
    const uint32_t section = ansi(section_at, "S"), key = ansi(key_at, "k");
    // Four bytes hold three characters and the NUL, and the result is 3. Eleven bytes are an exact
    // fit for the ten characters.
    EXPECT_EQ(read(section, key, 4, 5), std::make_pair(3u, bytes(std::string("012\0\xEE", 5))));
    EXPECT_EQ(read(section, key, 11, 11), std::make_pair(10u, bytes(std::string("0123456789\0", 11))));
    // With a size of 0 nothing is written and the result is 11, the room needed including the NUL.
    // A null buffer gives the same 11 when the size would be enough, but size - 1 when it would
    // not, as 5 gives 4.
    EXPECT_EQ(read(section, key, 0, 1), std::make_pair(11u, bytes("\xEE")));
    EXPECT_EQ(p().GetPrivateProfileStringAW<false>(section, key, 0, 0, 5, ansi(file_at, "GAME.INI")), 4u);
    EXPECT_EQ(p().GetPrivateProfileStringAW<false>(section, key, 0, 0, 20, ansi(file_at, "GAME.INI")), 11u);
}

TEST_F(profile_strings_test, lists_of_keys_and_sections)
{
    for (const char16_t* name : {u"b", u"A", u"c"})
        store(u"GAME.INI\\Keys", name, u"x");
    store(u"GAME.INI\\Video", u"v", u"x");
    // A nested key is listed as a section of its own, by its path below the file.
    store(u"GAME.INI\\Video\\Deep", u"v", u"x");
    // A value directly under the file's key is not a section, and GAME.INI2 merely begins with the
    // same text; neither may appear in the list.
    store(u"GAME.INI", u"own", u"x");
    store(u"GAME.INI2\\Other", u"v", u"x");
    const uint32_t keys = ansi(section_at, "Keys");
    struct row_t {
        uint32_t section, size, result;
        std::string written;
    };
    // A null key asks for the key names, a null section for the sections. A full list counts the
    // names with their NULs but not the closing one: 5 + 6 + 11 = 22 for the sections. In 5 bytes
    // A and b still fit whole with the closing NUL, c is left out, and the result is 1. A size of
    // 1 has no room for two NULs, so nothing is written.
    const row_t rows[] = {
        {keys, 100, 6, std::string("A\0b\0c\0\0\xEE", 8)},
        {keys, 5, 1, std::string("A\0b\0\0\xEE", 6)},
        {keys, 1, 0, "\xEE"},
        {ansi(section_at + 0x20, "None"), 10, 0, std::string("\0\0\xEE", 3)},
        {ansi(section_at + 0x20, "None"), 1, 0, "\xEE"},
        // The sections of GAME.INI, without GAME.INI2's.
        {0, 100, 22, std::string("Keys\0Video\0Video\\Deep\0\0", 23)},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.size);
        EXPECT_EQ(read(row.section, 0, row.size, uint32_t(row.written.size())),
                  std::make_pair(row.result, bytes(row.written)));
    }
    fill(buffer_at, 16, 0xEE);
    EXPECT_EQ(p().GetPrivateProfileStringAW<true>(wide(section_at, u"KEYS"), 0, 0, buffer_at, 100,
                                                  wide(file_at, u"game.ini")),
              6u);
    // Seven UTF-16 units, of which the result counts six, as in the ANSI form.
    EXPECT_EQ(peek(buffer_at, 14), (std::vector<uint8_t>{'A', 0, 0, 0, 'b', 0, 0, 0, 'c', 0, 0, 0, 0, 0}));
}

TEST_F(profile_strings_test, numbers)
{
    struct row_t {
        text_t text;
        uint32_t number;
    };
    // A minus may be followed by a plus, but not the other way round. Only a lower-case 0x starts
    // a hexadecimal number, so 0X1F stops after the 0. Reading ends at the first character that
    // does not fit, and with no digit read the default of 99 is returned. Numbers wrap at 32 bits,
    // so 4294967296 gives 0 and -42 gives 4294967254. Quotes are not removed here, unlike in
    // texts.
    const row_t rows[] = {
        {u"42", 42},         {u"-42", 4294967254u}, {u"+7", 7},     {u"-+7", 4294967289u}, {u"+-7", 99},
        {u"0x1F", 31},       {u"0X1F", 0},          {u"12abc", 12}, {u"0x", 99},           {u" 5", 99},
        {u"0", 0},           {u"4294967296", 0},    {u"\"5\"", 99}, {u"", 99},             {u"0xfFg", 255},
        {u"-0x10", 0xFFFFFFF0u},
    };
    for (const row_t& row : rows) {
        store(u"GAME.INI\\S", u"n", row.text);
        EXPECT_EQ(p().GetPrivateProfileIntAW<false>(ansi(section_at, "S"), ansi(key_at, "n"), 99,
                                                    ansi(file_at, "GAME.INI")),
                  row.number)
            << std::string(row.text.begin(), row.text.end());
    }
    EXPECT_EQ(p().GetPrivateProfileIntAW<true>(wide(section_at, u"S"), wide(key_at, u"missing"), 99,
                                               wide(file_at, u"GAME.INI")),
              99u);
}

} // namespace
} // namespace windows_test
