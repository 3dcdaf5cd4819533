// The registry entries of a game definition over the registry file, and the
// registry of a win32 machine from one start to the next.

#include "tests/windows/kernel/registry_fixture.h"

#include "tests/machine/machine_fixture.h"

#include "game/system_config.h"
#include "game/system_desc.h"
#include "windows/core/windows.h"

#include <cstdlib>

namespace windows_test {
namespace {

// Drives a registry with the entries of a game definition and checks the resulting tree, the
// warnings and the saved file. Tests append entries with add(), load the registry where a file
// matters, then call apply_game_entries, which handles the entries in order and saves at the end.
// The machine tests reach the same steps through make(), so there the file on C: is all that links
// one start to the next.
struct registry_entries_test : registry_fixture_t {
    registry_entries_test()
    {
        // The config points at the fixture's own members, so entries and variables that a test
        // adds after construction are still seen by apply_game_entries.
        config.desc = &desc;
        config.vars = &variables;
        config.filesystems = &drives;
    }
    // Call order matters: a key entry sets the key that the value and string entries after it go
    // to. For those, path is the value's name.
    void add(registry_kind_t kind, const char* path, const char* data = "", bool overwrite = true)
    {
        desc.registry.push_back({path, data, kind, overwrite});
    }

    static constexpr const char* definition = R"({"osenv": "bios", "variants": [{"name": "V", "id": "v", "anchorfiles": ["A"]}]})";
    system_desc_t desc{definition, std::char_traits<char>::length(definition)};
    zul::variables_t variables;
    system_config_t config;
};

TEST_F(registry_entries_test, entries_of_every_kind)
{
    // Set in the host's environment and not in variables, to show that $(...) falls back to it. It
    // has to stay set until the entries are applied.
    setenv("VELMOX_REGISTRY_TEST", "from the host", 1);
    variables["INSTALLPATH"] = "C:\\GAME";
    variables["KEY"] = "Software\\Game";
    add(registry_kind_t::string, "Loose", "before any key");
    add(registry_kind_t::key, "HKEY_LOCAL_MACHINE\\$(KEY)\\");
    add(registry_kind_t::string, "Path", "$(INSTALLPATH)\\DATA");
    add(registry_kind_t::string, "Host", "$(VELMOX_REGISTRY_TEST)");
    add(registry_kind_t::value, "Count", "dword:10");
    // Reading the byte list stops after 02, and the rest of the text is dropped without a warning.
    add(registry_kind_t::value, "Blob", "hex:01,02 and more");
    // The same two bytes give different text by kind: a value entry widens each byte to a unit,
    // giving U+00C3 U+00A9, while a string entry decodes UTF-8, giving the single unit U+00E9.
    add(registry_kind_t::value, "Bytes", "\"\xC3\xA9\"");
    add(registry_kind_t::string, "Text", "\xC3\xA9");
    registry.load(drives);
    registry.apply_game_entries(config);
    unsetenv("VELMOX_REGISTRY_TEST");

    registry_t::key_map_t expected;
    // With no key entry before it, the value lands under the empty key name.
    expected[u""][u"Loose"] = value_t(text_t(u"before any key"));
    // The trailing backslash of the entry stays part of the key's name.
    const text_t key = u"HKEY_LOCAL_MACHINE\\Software\\Game\\";
    expected[key][u"Path"] = value_t(text_t(u"C:\\GAME\\DATA"));
    expected[key][u"Host"] = value_t(text_t(u"from the host"));
    // The digits after dword: are hexadecimal, so 10 is 16.
    expected[key][u"Count"] = dword(16);
    expected[key][u"Blob"] = {registry_t::reg_binary, {1, 2}};
    expected[key][u"Bytes"] = value_t(text_t(u"\u00C3\u00A9"));
    expected[key][u"Text"] = value_t(text_t(u"\u00E9"));
    EXPECT_EQ(registry.keys, expected);
    EXPECT_TRUE(host.warnings.empty());
    // Saved at the end.
    EXPECT_EQ(registry.changed, 0);
    EXPECT_EQ(reload(), expected);
}

TEST_F(registry_entries_test, overwrite_0_only_fills_what_the_file_lacks)
{
    // Both values start as 1 and every overwrite attempt carries 2, so the final number tells
    // whether the entry or the file won.
    write_registry(u"\r\n[K]\r\n\"kept\"=dword:00000001\r\n\"replaced\"=dword:00000001\r\n");
    add(registry_kind_t::key, "K");
    add(registry_kind_t::value, "kept", "dword:2", false);
    add(registry_kind_t::value, "replaced", "dword:2");
    add(registry_kind_t::value, "new", "dword:2", false);
    // The test is made for key entries too: K holds "kept", so this key
    // entry is skipped and what follows still goes to K.
    add(registry_kind_t::key, "kept", "", false);
    add(registry_kind_t::value, "after", "dword:3");
    registry.load(drives);
    registry.apply_game_entries(config);
    registry_t::key_map_t expected;
    expected[u"K"] = {{u"kept", dword(1)}, {u"replaced", dword(2)}, {u"new", dword(2)}, {u"after", dword(3)}};
    EXPECT_EQ(registry.keys, expected);
}

TEST_F(registry_entries_test, a_refused_value_text_stores_type_0_with_a_warning)
{
    // What the definition reader makes of a JSON number.
    add(registry_kind_t::key, "K");
    add(registry_kind_t::value, "Count", "1.000000");
    registry.apply_game_entries(config);
    EXPECT_EQ(host.warnings, std::vector<std::string>{"The registry entry Count of the game definition has the value "
                                                      "\"1.000000\", which is no registry value text; it is stored "
                                                      "with type 0"});
    EXPECT_TRUE(registry.key_exists(u"K"));
    // A value of type 0 counts as not existing, although its key does exist.
    EXPECT_FALSE(registry.get_value(u"K", u"Count").exists());
}

TEST_F(registry_entries_test, without_entries_the_loaded_file_is_rewritten)
{
    // Accepted without a line break after the key and with a single digit. The save then writes
    // the full form: a blank line before the key, line ends and eight digits.
    write_registry(u"[K]\"v\"=dword:1");
    registry.load(drives);
    registry.apply_game_entries(config);
    EXPECT_EQ(read("C:\\REGISTRY.REG"), file_bytes(u"\uFEFFREGEDIT4\r\n\r\n[K]\r\n\"v\"=dword:00000001\r\n"));
}

using registry_machine_test = machine_test::machine_fixture_t;

TEST_F(registry_machine_test, a_win32_machine_keeps_its_registry_in_the_file_from_one_start_to_the_next)
{
    desc.registry.push_back({"HKEY_CURRENT_USER\\Software\\Game", "", registry_kind_t::key, true});
    desc.registry.push_back({"Volume", "dword:7", registry_kind_t::value, true});
    make(osenv_t::win32);
    // Ends the first machine, so the second start cannot take anything from its memory.
    machine.reset();
    std::unique_ptr<zul::file_interface_t> file = drives.open(dospath_t("C:\\REGISTRY.REG"), 0);
    ASSERT_TRUE(file);
    uint8_t head[6] = {};
    ASSERT_EQ(file->read(head, 6), 6u);
    // The UTF-16 byte order mark, low byte first, then "RE" with two bytes a unit.
    EXPECT_EQ(bytes_t(head, head + 6), (bytes_t{0xFF, 0xFE, 'R', 0, 'E', 0}));
    file.reset();

    // With no entries left, the 7 read below can only come from the file. The lookup is in lower
    // case because key and value names match regardless of case.
    desc.registry.clear();
    make(osenv_t::win32);
    EXPECT_EQ(machine->windows->registry.get_value(u"hkey_current_user\\software\\game", u"volume"), dword(7));
}

TEST_F(registry_machine_test, a_damaged_file_is_kept_aside_at_machine_start)
{
    {
        std::unique_ptr<zul::file_interface_t> file = drives.open(dospath_t("C:\\REGISTRY.REG"), 2);
        // One byte a character and no byte order mark, so the reader does not take it as a
        // REGEDIT4 text despite the right word.
        const std::string utf8 = "REGEDIT4\r\n";
        file->write(reinterpret_cast<const uint8_t*>(utf8.data()), uint32_t(utf8.size()));
    }
    make(osenv_t::win32);
    EXPECT_EQ(host.warnings, std::vector<std::string>{"The registry file C:\\REGISTRY.REG cannot be read (not a "
                                                      "REGEDIT4 text); the registry starts empty, and the file is "
                                                      "kept as C:\\REGISTRY.BAD"});
    EXPECT_TRUE(drives.exists(dospath_t("C:\\REGISTRY.BAD")));
    // The start's save wrote the empty registry over it.
    std::unique_ptr<zul::file_interface_t> saved = drives.open(dospath_t("C:\\REGISTRY.REG"), 0);
    ASSERT_TRUE(saved);
    // The header alone: byte order mark, eight characters and a line end make 11 units, or 22
    // bytes.
    EXPECT_EQ(saved->size(), 22u);
}

} // namespace
} // namespace windows_test
