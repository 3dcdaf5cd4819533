// The bodies that change the registry: RegSetValue(Ex), RegDeleteKey and
// WritePrivateProfileString, each saving the registry file through its host
// job. Without a calling thread the job runs at once.

#include "tests/windows/kernel/guest_registry_fixture.h"

#include "tests/fs/fs_test_support.h"

namespace windows_test {
namespace {

// Drives the guest-facing calls that write to the registry and checks each result in three places:
// the returned code, the tree in memory and the registry file read back. Arguments are placed in
// guest memory at a few fixed addresses, so a later call that reuses an address replaces the
// earlier text. Keys are opened through a guest handle, while the checks use full paths on the
// host side. The profile string calls take no handle and end up in the same tree below
// mapping_root.
struct registry_writes_test : guest_registry_fixture_t {
    uint32_t open(uint32_t base, const char* sub_key)
    {
        // Succeeds although the registry holds no such key yet, and does not create it: the test
        // with the bad pointer opens a key this way and still finds the tree empty.
        EXPECT_EQ(p().RegOpenKeyExAW<false>(base, ansi(text_at, sub_key), 0, 0, out_at), 0u);
        return peek32(out_at);
    }
    void bytes_at(uint32_t address, const std::vector<uint8_t>& bytes)
    {
        cpu()->memory_write_block(address, bytes.data(), uint32_t(bytes.size()), false);
    }
    // The registry file as the next machine would read it.
    windows::registry_t::key_map_t file()
    {
        // A new object takes nothing from the running registry, so a comparison with it shows what
        // really reached the file.
        windows::registry_t fresh;
        fresh.load(drives);
        return fresh.keys;
    }
};

TEST_F(registry_writes_test, stored_values_in_both_forms)
{
    const uint32_t key = open(hkcu, "Software\\Game");
    const uint32_t abc = ansi(data_at, "abc");
    // The size is in bytes for both forms, and the stored column is what the tree must hold
    // afterwards, with text as UTF-16.
    struct row_t {
        const char* name;
        bool wide;
        uint32_t type, address, size;
        std::vector<uint8_t> stored;
    };
    // Text types get a closing NUL only where the given bytes lack one: abc with size 3 and with
    // size 4 store the same 8 bytes, and size 0 stores a single NUL unit. The other types keep
    // their bytes as they are, so the dword row holds the letters and the NUL of the source.
    const row_t rows[] = {
        {"three", false, 1, abc, 3, {'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {"four", false, 1, abc, 4, {'a', 0, 'b', 0, 'c', 0, 0, 0}},
        {"none", false, 1, abc, 0, {0, 0}},
        {"expand", false, 2, abc, 1, {'a', 0, 0, 0}},
        {"dword", false, 4, abc, 4, {'a', 'b', 'c', 0}},
        {"binary", false, 3, abc, 3, {'a', 'b', 'c'}},
        {"wide", true, 1, abc, 3, {'a', 'b', 'c', 0, 0}}, // odd: one NUL unit added
        {"wide full", true, 1, wide(data_at + 0x100, u"xy"), 6, {'x', 0, 'y', 0, 0, 0}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        const uint32_t name = ansi(name_at, row.name);
        if (row.wide)
            EXPECT_EQ(p().RegSetValueExAW<true>(key, wide(name_at, std::u16string(row.name, row.name + strlen(row.name))),
                                                0, row.type, row.address, row.size),
                      0u);
        else
            EXPECT_EQ(p().RegSetValueExAW<false>(key, name, 0, row.type, row.address, row.size), 0u);
        const text_t stored_name(std::u16string(row.name, row.name + strlen(row.name)));
        EXPECT_EQ(registry().get_value(u"HKEY_CURRENT_USER\\Software\\Game", stored_name), value_t(row.type, row.stored));
    }
    // Saved by the job.
    EXPECT_EQ(file(), registry().keys);
    // Saving clears the flag, so a value other than 0 here would mean a write that never reached
    // the file.
    EXPECT_EQ(registry().changed, 0);

    // Windows-1252 both ways: 80h is the euro sign.
    bytes_at(data_at, {0x80, 'x'});
    EXPECT_EQ(p().RegSetValueExAW<false>(key, ansi(name_at, "euro"), 0, 1, data_at, 2), 0u);
    EXPECT_EQ(registry().get_value(u"HKEY_CURRENT_USER\\Software\\Game", u"euro"), value_t(text_t(u"\u20ACx")));
    fill(data_at, 8);
    // The room offered to the query; the call replaces it with the size of the value, so it is set
    // again before the next one.
    poke32(out_at + 4, 8);
    EXPECT_EQ(p().RegQueryValueExAW<false>(key, ansi(name_at, "euro"), 0, 0, data_at, out_at + 4), 0u);
    EXPECT_EQ(peek(data_at, 3), (std::vector<uint8_t>{0x80, 'x', 0}));
    poke32(out_at + 4, 8);
    EXPECT_EQ(p().RegQueryValueExAW<true>(key, wide(name_at, u"euro"), 0, 0, data_at, out_at + 4), 0u);
    // The stored value is the euro sign, x and a NUL: three units, 6 bytes in the wide form, where
    // the narrow form gave 3.
    EXPECT_EQ(peek32(out_at + 4), 6u);
    EXPECT_EQ(peek(data_at, 2), (std::vector<uint8_t>{0xAC, 0x20}));
}

TEST_F(registry_writes_test, the_default_value_and_sub_keys)
{
    EXPECT_EQ(p().RegSetValueAW<false>(hkcu, ansi(text_at, "Software\\Game"), 1, ansi(data_at, "dflt"), 4), 0u);
    // The default value is kept under the name @, and the text has its NUL although the size of 4
    // covers only the letters.
    EXPECT_EQ(registry().get_value(u"HKEY_CURRENT_USER\\Software\\Game", u"@"), value_t(text_t(u"dflt")));
    const uint32_t key = open(hkcu, "Software\\Game");
    bytes_at(data_at, {1, 0, 0, 0});
    // A null name means the default value too, so this replaces the text stored above, type
    // included.
    EXPECT_EQ(p().RegSetValueExAW<false>(key, 0, 0, 4, data_at, 4), 0u);
    EXPECT_EQ(registry().get_value(u"HKEY_CURRENT_USER\\Software\\Game", u"@").type, 4u);
    // Once stored, a created key is no longer new.
    EXPECT_EQ(p().RegCreateKeyExAW<false>(hkcu, ansi(text_at, "software\\game"), 0, 0, 0, 0, 0, out_at, out_at + 4), 0u);
    // 2 says that an existing key was opened; the path in lower case finds the key stored as
    // Software\Game.
    EXPECT_EQ(peek32(out_at + 4), 2u);
}

TEST_F(registry_writes_test, a_bad_data_pointer_faults_before_anything_is_stored)
{
    const uint32_t key = open(hkcu, "Software\\Game");
    try {
        // Far more than the guest has: the copy stops at its first hole.
        p().RegSetValueExAW<false>(key, ansi(name_at, "big"), 0, 3, 0x10000, 0xFFFFFFF0);
        ADD_FAILURE() << "no fault";
    } catch (const i386::i386_exception_t& fault) {
        // Vector 14 is the page fault, and cr[2] holds the address that raised it: the copy began
        // at 10000h and got through three pages before 13000h.
        EXPECT_EQ(fault.vector, 14);
        EXPECT_EQ(cpu()->cr[2], 0x13000u);
    }
    // The data is read in full before the tree is touched, so a fault on the way leaves no key or
    // value behind.
    EXPECT_TRUE(registry().keys.empty());
}

TEST_F(registry_writes_test, deleting_keys)
{
    const text_t game = u"HKEY_LOCAL_MACHINE\\Game";
    // Type 0 on the value that sorts first is what sets this key apart from Full, whose only value
    // is a text.
    registry().set_value(game, u"a", value_t(0, {1}));
    registry().set_value(game, u"b", value_t(text_t(u"x")));
    registry().set_value(game + u"\\Sub", u"v", value_t(text_t(u"x")));
    registry().set_value(u"HKEY_LOCAL_MACHINE\\Full", u"v", value_t(text_t(u"x")));
    // Puts the keys into the file and clears the flag, so that the later checks see the effect of
    // the deletion alone.
    registry().save(drives);
    EXPECT_EQ(p().RegDeleteKeyAW<false>(hklm, ansi(text_at, "Missing")), 2u);
    // The refusal must leave the key in place; 2 above is the code for a key that does not exist.
    EXPECT_EQ(p().RegDeleteKeyAW<false>(hklm, ansi(text_at, "Full")), 145u);
    EXPECT_TRUE(registry().key_exists(u"HKEY_LOCAL_MACHINE\\Full"));
    // The first value in the key's order decides, whatever the others hold.
    EXPECT_EQ(p().RegDeleteKeyAW<true>(hklm, wide(text_at, u"game")), 0u);
    EXPECT_FALSE(registry().key_exists(game));
    // A key below does not prevent the deletion and is not removed with it.
    EXPECT_TRUE(registry().key_exists(game + u"\\Sub"));
    // And the removal is in the file at once.
    EXPECT_FALSE(file().contains(game));
    EXPECT_EQ(registry().changed, 0);
}

TEST_F(registry_writes_test, profile_strings_are_written_to_the_registry_only)
{
    const uint32_t section = ansi(text_at, "Options"), key = ansi(name_at, "Volume");
    EXPECT_EQ(p().WritePrivateProfileStringAW<false>(section, key, ansi(data_at, "7"),
                                                     ansi(out_at, "C:\\GAMES\\X\\GAME.INI")),
              1u);
    // Only the part of the file name after the last backslash is used. The section becomes a key
    // below it and the key name becomes a value name.
    const text_t options = mapping_root + u"\\GAME.INI\\Options";
    EXPECT_EQ(registry().get_value(options, u"Volume"), value_t(windows::registry_t::reg_sz, {'7', 0, 0, 0}));
    EXPECT_FALSE(drives.exists(dospath_t("C:\\GAMES\\X\\GAME.INI")));
    EXPECT_EQ(file(), registry().keys);
    // Any folder, any case.
    for (const char* other : {"D:\\OTHER\\GAME.INI", "game.ini"}) {
        // The file name doubles as the text, so each round writes something new and cannot pass on
        // the value of the round before.
        EXPECT_EQ(p().WritePrivateProfileStringAW<false>(section, key, ansi(data_at, other), ansi(out_at, other)), 1u);
        EXPECT_EQ(registry().get_value(options, u"Volume").to_string(), text_t(std::u16string(other, other + strlen(other))));
    }
    // All three spellings of the file name must have met in one key.
    ASSERT_EQ(registry().keys.size(), 1u);

    // A 0 stands for a null pointer. With no file name, or an empty one, the key is DEFAULT.INI; a
    // name ending in a backslash leaves an empty part, hence the two backslashes. A null text
    // stores an empty string, a null key name the empty value name, and a null section puts the
    // value on the key of the file itself.
    struct row_t {
        uint32_t file, section, key, text;
        text_t path, name;
        value_t value;
    };
    // Each text at an address of its own: the table is written out whole
    // before the first call.
    const row_t rows[] = {
        {0, section, key, ansi(data_at + 0x10, "s"), mapping_root + u"\\DEFAULT.INI\\Options", u"Volume",
         value_t(text_t(u"s"))},
        {ansi(out_at, ""), section, key, ansi(data_at + 0x20, "e"), mapping_root + u"\\DEFAULT.INI\\Options", u"Volume",
         value_t(text_t(u"e"))},
        {ansi(out_at + 0x40, "C:\\DIR\\"), section, key, ansi(data_at + 0x30, "d"), mapping_root + u"\\\\Options",
         u"Volume", value_t(text_t(u"d"))},
        {ansi(out_at + 0x80, "GAME.INI"), section, key, 0, options, u"Volume", value_t(text_t())},
        {ansi(out_at + 0x80, "GAME.INI"), section, 0, ansi(data_at + 0x40, "n"), options, u"", value_t(text_t(u"n"))},
        {ansi(out_at + 0x80, "GAME.INI"), 0, key, ansi(data_at + 0x50, "f"), mapping_root + u"\\GAME.INI", u"Volume",
         value_t(text_t(u"f"))},
    };
    for (const row_t& row : rows) {
        EXPECT_EQ(p().WritePrivateProfileStringAW<false>(row.section, row.key, row.text, row.file), 1u);
        EXPECT_EQ(registry().get_value(row.path, row.name), row.value);
    }
    // An empty string is no missing one; the empty name is not "@".
    ansi(data_at + 0x100, "default");
    fill(data_at + 0x200, 4);
    EXPECT_EQ(p().GetPrivateProfileStringAW<false>(section, key, data_at + 0x100, data_at + 0x200, 10,
                                                   ansi(out_at + 0x80, "GAME.INI")),
              0u);
    // The stored empty string wins over the default: one NUL is written and the byte after it
    // keeps its fill.
    EXPECT_EQ(peek(data_at + 0x200, 2), (std::vector<uint8_t>{0, 0xEE}));
    ASSERT_EQ(p().RegOpenKeyExAW<false>(hklm, ansi(text_at + 0x100,
                                                   "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\IniFileMapping\\"
                                                   "GAME.INI\\Options"),
                                        0, 0, out_at + 0x100),
              0u);
    // The rows stored a value under the empty name in this very key, yet a query with an empty
    // name does not find it.
    EXPECT_EQ(p().RegQueryValueExAW<false>(peek32(out_at + 0x100), ansi(name_at + 0x100, ""), 0, 0, 0, 0), 2u);
}

TEST_F(registry_writes_test, the_same_string_twice_writes_the_file_once)
{
    const auto write = [&] {
        return p().WritePrivateProfileStringAW<true>(wide(text_at, u"S"), wide(name_at, u"k"), wide(data_at, u"v"),
                                                     wide(out_at, u"GAME.INI"));
    };
    EXPECT_EQ(write(), 1u);
    // Removing the file makes a second save visible: it would bring the file back. The equal
    // string raises no changed flag, so nothing is saved, though the call still returns 1.
    drives.remove(dospath_t("C:\\REGISTRY.REG"));
    EXPECT_EQ(write(), 1u);
    EXPECT_FALSE(drives.exists(dospath_t("C:\\REGISTRY.REG")));
}

// C: is a host folder here: the names of INI files reach no host path.
struct profile_host_folder_test : registry_writes_test {
    // The host folder has to be mounted before the base set-up runs, so that everything after it
    // finds C: there. A failed mount returns early and skips the base set-up.
    void SetUp() override
    {
        drives.clear();
        ASSERT_GE(drives.mount("C:", folder.root, "", 0, false), 0);
        registry_writes_test::SetUp();
    }
    fs_test::temp_folder_t folder;
};

TEST_F(profile_host_folder_test, ini_names_are_key_text_only)
{
    for (const char* name : {"..\\..\\x.ini", "/etc/x.ini", "C:/../x.ini", "C:\\x.ini"})
        EXPECT_EQ(p().WritePrivateProfileStringAW<false>(ansi(text_at, "S"), ansi(name_at, "k"), ansi(data_at, "v"),
                                                         ansi(out_at, name)),
                  1u);
    // Had any name been used as a path, another file would appear in the folder.
    EXPECT_EQ(fs_test::tree_of(folder.root), std::set<std::string>{"REGISTRY.REG"});
    // A slash does not separate here, so the whole name stays one part of the key. The two names
    // with backslashes are both cut down to x.ini.
    EXPECT_TRUE(registry().key_exists(mapping_root + u"\\/etc/x.ini\\S"));
    EXPECT_TRUE(registry().key_exists(mapping_root + u"\\C:/../x.ini\\S"));
    EXPECT_TRUE(registry().key_exists(mapping_root + u"\\x.ini\\S"));
}

} // namespace
} // namespace windows_test
