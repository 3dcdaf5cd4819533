// C:\REGISTRY.REG byte for byte, what reads back, damaged files and saves
// that fail half way.

#include "tests/windows/kernel/registry_fixture.h"

#include "tests/fs/fs_test_support.h"
#include "tests/lib/disk_flushes.h"
#include "tests/lib/stopped_process.h"

#include "fs/filesystem_ramfiles.h"
#include "lib/host_memory_error.h"
#include "lib/host_memory_guard.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

namespace windows_test {
namespace {

using registry_file_test = registry_fixture_t;

std::u16string formatted(const value_t& value)
{
    text_t text;
    registry_t::text_out_t out(text);
    registry_t::format_value(value, out);
    return text;
}

TEST_F(registry_file_test, value_texts)
{
    bytes_t seventeen;
    for (uint8_t k = 0; k <= 0x10; ++k)
        seventeen.push_back(k);
    struct row_t {
        value_t value;
        std::u16string text;
    };
    const row_t rows[] = {
        {dword(1), u"dword:00000001"},
        {dword(0xDEADBEEF), u"dword:deadbeef"},
        {value_t(text_t(u"A\x01" u"G")), u"\"A\\x01G\""},
        {value_t(text_t()), u"\"\""},
        {value_t(text_t(u"\a\b\t\n\v\f\r\"\\\x1F \u00E9") + char16_t(0xD800)),
         u"\"\\a\\b\\t\\n\\v\\f\\r\\\"\\\\\\x1f \u00E9" + std::u16string(1, char16_t(0xD800)) + u"\""},
        {{registry_t::reg_binary, seventeen},
         u"hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,\\\n  10"},
        {{registry_t::reg_binary, {}}, u"hex:"},
        {{registry_t::reg_expand_sz, {0x41, 0, 0, 0}}, u"hex(2):41,00,00,00"},
        {{0, {}}, u"hex(0):"},
        {{0xFFFFFFFF, {0xAB}}, u"hex(4294967295):ab"},
        // Forms that would not read back as they are.
        {value_t(text_t(u"\x01" u"a")), u"\"\\x00000001a\""},
        {value_t(text_t(u"A\x01" u"B")), u"\"A\\x00000001B\""},
        {{registry_t::reg_dword, {1, 2}}, u"hex(4):01,02"},
        {{registry_t::reg_sz, {'a', 0, 0}}, u"hex(1):61,00,00"},
        {{registry_t::reg_sz, {'a', 0}}, u"hex(1):61,00"},
        {{registry_t::reg_sz, {}}, u"hex(1):"},
    };
    for (const row_t& row : rows) {
        EXPECT_EQ(formatted(row.value), row.text);
        EXPECT_EQ(registry_t::value_text_units(row.value), row.text.size());
    }
}

TEST_F(registry_file_test, the_file_form)
{
    registry.changed = 1;
    registry.save(drives);
    EXPECT_EQ(read("C:\\REGISTRY.REG"), file_bytes(u"\uFEFFREGEDIT4\r\n"));
    EXPECT_EQ(read("C:\\REGISTRY.REG").size(), 22u);

    registry.set_value(u"HKEY_LOCAL_MACHINE\\b", u"@", value_t(text_t(u"x")));
    registry.set_value(u"HKEY_LOCAL_MACHINE\\b", u"", dword(2));
    registry.set_value(u"HKEY_CURRENT_USER\\Software\\Game", u"Volume", dword(1));
    registry.save(drives);
    EXPECT_EQ(registry.changed, 0);
    EXPECT_EQ(read("C:\\REGISTRY.REG"), file_bytes(u"\uFEFFREGEDIT4\r\n"
                                                   u"\r\n[HKEY_CURRENT_USER\\Software\\Game]\r\n"
                                                   u"\"Volume\"=dword:00000001\r\n"
                                                   u"\r\n[HKEY_LOCAL_MACHINE\\b]\r\n"
                                                   u"\"\"=dword:00000002\r\n"
                                                   u"\"@\"=\"x\"\r\n"));
    EXPECT_EQ(files(), std::vector<std::string>{"REGISTRY.REG"});
    // Nothing changed since: no file is written.
    layer->short_writes = true;
    registry.save(drives);
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(registry_file_test, every_form_reads_back_as_it_was)
{
    bytes_t all_bytes;
    for (int k = 0; k < 256; ++k)
        all_bytes.push_back(uint8_t(k));
    text_t every_unit;
    for (char16_t unit = 1; unit < 0x80; ++unit)
        every_unit.push_back(unit);
    every_unit += u"\u00E9\u20AC\U0001F600\uFFFF";
    every_unit.push_back(char16_t(0xDC00)); // alone
    const std::pair<text_t, value_t> values[] = {
        {u"sz", value_t(every_unit)},
        {u"empty", value_t(text_t())},
        {u"nul inside", value_t(text_t(u"a\0b", 3))},
        {u"digit after 01h", value_t(text_t(u"\x01" u"a\x1F" u"F\x02" u"9"))},
        {u"dword", dword(0x80000001)},
        {u"short dword", {registry_t::reg_dword, {1, 2}}},
        {u"odd string", {registry_t::reg_sz, {'a', 0, 'b'}}},
        {u"string without NUL", {registry_t::reg_sz, {'a', 0}}},
        {u"binary", {registry_t::reg_binary, all_bytes}},
        {u"expand", {registry_t::reg_expand_sz, {0x41, 0, 0, 0}}},
        {u"multi", {registry_t::reg_multi_sz, {'a', 0, 0, 0, 0, 0}}},
        {u"none", {registry_t::reg_none, {1}}},
        {u"large type", {0x12345678, {}}},
        {u"\u00E4 [name] \\ = @", dword(3)},
    };
    for (const auto& [name, value] : values)
        registry.set_value(u"HKEY_CURRENT_USER\\Software\\Game = [x", name, value);
    registry.set_value(u"", u"", value_t(text_t(u"root")));
    registry.save(drives);
    ASSERT_EQ(registry.changed, 0);
    EXPECT_EQ(reload(), registry.keys);
    EXPECT_TRUE(host.warnings.empty());
}

TEST_F(registry_file_test, names_the_file_cannot_hold_stay_in_memory)
{
    registry.set_value(u"K", u"a\"b", dword(1));
    registry.set_value(u"K", text_t(u"c\0d", 3), dword(2));
    registry.set_value(u"K", u"fine", dword(3));
    registry.set_value(u"L]", u"v", dword(4));
    registry.save(drives);
    registry_t::key_map_t expected;
    expected[u"K"][u"fine"] = dword(3);
    EXPECT_EQ(reload(), expected);
    EXPECT_EQ(registry.get_value(u"L]", u"v"), dword(4));
    ASSERT_EQ(host.warnings.size(), 3u);
    EXPECT_EQ(host.warnings[0], "The registry value a\"b of K holds a double quote or a NUL and is kept for this run "
                                "only, not in the registry file");
    EXPECT_EQ(host.warnings[2], "The registry key L] holds \"]\" and is kept for this run only, not in the registry file");
    // Once per name.
    registry.set_value(u"K", u"more", dword(5));
    registry.save(drives);
    EXPECT_EQ(host.warnings.size(), 3u);
}

TEST_F(registry_file_test, the_reader_is_tolerant)
{
    write_registry(u"  \r\n[HKEY_LOCAL_MACHINE\\A]\r\n"
                   u"\"up\"=dword:ABCDEF01\r\n"
                   u"\"esc\"=\"a\\x41z\\q\\x0000004142\"\r\n"
                   u"\"noequals\"  \"list\" = hex(7):41,\\\r\n 00,  00,00\r\n"
                   u"[hkey_local_machine\\a]\r\n\"UP\"=dword:2\r\n"
                   u"[Empty]\r\n"
                   u"[HKEY_LOCAL_MACHINE\\A\\B]\r\n\"\"=hex:\r\n\t");
    registry.load(drives);
    registry_t::key_map_t expected;
    expected[u"HKEY_LOCAL_MACHINE\\A"][u"up"] = dword(2);
    expected[u"HKEY_LOCAL_MACHINE\\A"][u"esc"] = value_t(text_t(u"aAzqA42"));
    expected[u"HKEY_LOCAL_MACHINE\\A"][u"list"] = {7, {0x41, 0, 0, 0}};
    expected[u"HKEY_LOCAL_MACHINE\\A\\B"][u""] = {registry_t::reg_binary, {}};
    EXPECT_EQ(registry.keys, expected);
    EXPECT_EQ(registry.keys.begin()->first, u"HKEY_LOCAL_MACHINE\\A");
    EXPECT_EQ(registry.changed, 1);
    EXPECT_TRUE(host.warnings.empty());
    EXPECT_TRUE(exists("C:\\REGISTRY.REG"));

    // The other header, and no file at all.
    write(
        "C:\\REGISTRY.REG",
        file_bytes(u"\uFEFFWindows Registry Editor Version 5.00\r\n\r\n[K]\r\n\"v\"=dword:00000001\r\n"));
    EXPECT_EQ(reload()[u"K"][u"v"], dword(1));
    drives.remove(dospath_t("C:\\REGISTRY.REG"));
    registry.load(drives);
    EXPECT_TRUE(registry.keys.empty());
    EXPECT_TRUE(host.warnings.empty());
}

// Each row damages the file again: each damaged file goes to the next free
// name, and those kept before it stay as they were.
TEST_F(registry_file_test, damaged_files_are_kept_aside_with_what_was_read_before_the_damage)
{
    const std::u16string good = u"\uFEFFREGEDIT4\r\n\r\n[K]\r\n\"a\"=dword:00000001\r\n";
    struct row_t {
        const char* name;
        bytes_t bytes;
        uint32_t values;
        std::string warning;
    };
    const auto damaged = [](uint32_t line, uint32_t values) {
        return "The registry file C:\\REGISTRY.REG is damaged at line " + std::to_string(line) + "; " +
               std::to_string(values) + " values before it were read, and the file is kept as ";
    };
    const auto unreadable = [](const char* why) {
        return std::string("The registry file C:\\REGISTRY.REG cannot be read (") + why +
               "); the registry starts empty, and the file is kept as ";
    };
    const char* const kept_names[] = {"C:\\REGISTRY.BAD", "C:\\REGISTR2.BAD", "C:\\REGISTR3.BAD", "C:\\REGISTR4.BAD",
                                      "C:\\REGISTR5.BAD", "C:\\REGISTR6.BAD", "C:\\REGISTR7.BAD"};
    bytes_t utf8 = {0xEF, 0xBB, 0xBF};
    for (char c : std::string("REGEDIT4\r\n\r\n[K]\r\n\"a\"=dword:00000001\r\n"))
        utf8.push_back(uint8_t(c));
    const row_t rows[] = {
        {"UTF-8", utf8, 0, unreadable("not a REGEDIT4 text")},
        {"empty", {}, 0, unreadable("not a REGEDIT4 text")},
        {"cut mid-line", file_bytes(good + u"\"b\"=dwo"), 1, damaged(5, 1)},
        {"comment", file_bytes(good + u"; a comment\r\n\"c\"=dword:3\r\n"), 1, damaged(5, 1)},
        {"unterminated string", file_bytes(good + u"\"b\"=\"abc\r\n"), 1, damaged(5, 1)},
        {"nine digits", file_bytes(good + u"\"b\"=dword:123456789\r\n\"c\"=dword:3\r\n"), 2, damaged(5, 2)},
        {"text after the header", file_bytes(u"\uFEFFREGEDIT4 x\r\n[K]\r\n\"a\"=dword:1\r\n"), 0, damaged(1, 0)},
    };
    static_assert(std::size(kept_names) == std::size(rows));
    for (size_t k = 0; k < std::size(rows); ++k) {
        const row_t& row = rows[k];
        SCOPED_TRACE(row.name);
        host.warnings.clear();
        drives.remove(dospath_t("C:\\REGISTRY.REG"));
        write("C:\\REGISTRY.REG", row.bytes);
        registry_t loaded;
        loaded.host = &host;
        loaded.load(drives);
        uint32_t values = 0;
        for (const auto& key : loaded.keys)
            values += uint32_t(key.second.size());
        EXPECT_EQ(values, row.values);
        EXPECT_EQ(host.warnings, std::vector<std::string>{row.warning + kept_names[k]});
        // The save writes over the damaged file, with nothing changed since.
        EXPECT_EQ(loaded.changed, 1);
        loaded.save(drives);
        EXPECT_EQ(reload(), loaded.keys);
    }
    for (size_t k = 0; k < std::size(rows); ++k)
        EXPECT_EQ(read(kept_names[k]), rows[k].bytes) << kept_names[k];
}

// With every name for a kept file taken, the damaged file stays where it
// is and nothing is written over it; the kept ones stay too.
TEST_F(registry_file_test, a_damaged_file_past_the_names_for_kept_files_is_not_written_over)
{
    for (uint32_t n = 1; n <= 100; ++n) {
        const std::string number = std::to_string(n);
        const std::string name = n == 1 ? "C:\\REGISTRY.BAD"
                                        : "C:\\" + std::string("REGISTRY").substr(0, 8 - number.size()) + number +
                                              ".BAD";
        write(name.c_str(), {uint8_t(n)});
    }
    const bytes_t bytes = file_bytes(u"\uFEFFREGEDIT4\r\n[K]\r\n\"a\"=dword:1\r\n;\r\n");
    write("C:\\REGISTRY.REG", bytes);
    registry.load(drives);
    EXPECT_EQ(host.warnings, std::vector<std::string>{"The registry file C:\\REGISTRY.REG is damaged at line 4; 1 "
                                                      "values before it were read, and it could not be kept under a "
                                                      "free name of C:\\REGISTRY.BAD to C:\\REGIS100.BAD, so this "
                                                      "run writes no registry file"});
    registry.set_value(u"K", u"b", dword(2));
    registry.save(drives);
    EXPECT_EQ(read("C:\\REGISTRY.REG"), bytes);
    EXPECT_EQ(read("C:\\REGISTRY.BAD"), bytes_t{1});
    EXPECT_EQ(read("C:\\REGISTR9.BAD"), bytes_t{9});
    EXPECT_EQ(read("C:\\REGIST10.BAD"), bytes_t{10});
    EXPECT_EQ(read("C:\\REGIS100.BAD"), bytes_t{100});
    EXPECT_EQ(files().size(), 101u);
}

// Whether the file that took `name` first took it by a rename, after its
// bytes were flushed to the disk since its last write: a cut at any
// instant then leaves the name holding those bytes whole, or no such name.
bool flushed_before_named(const std::vector<std::string>& events, const std::string& name)
{
    const std::string renamed = "rename " + name + " <- ";
    for (size_t k = 0; k < events.size(); ++k) {
        if (events[k].find(name) == std::string::npos)
            continue;
        if (!events[k].starts_with(renamed))
            return false;
        const std::string source = events[k].substr(renamed.size());
        bool flushed = false;
        for (size_t j = 0; j < k; ++j) {
            if (events[j] == "write " + source)
                flushed = false;
            if (events[j] == "flush " + source)
                flushed = true;
        }
        return flushed;
    }
    return false;
}

// C: of an installed copy behind the writable data folder, where no rename
// takes the damaged file away: the first start keeps a copy, whole before
// its name, and its save hides the damaged file, so the starts after it
// read the saved file and keep nothing more. A file damaged at its header
// gives no value whose store would have saved anyway.
TEST_F(registry_file_test, a_damaged_file_on_a_layer_not_written_to_is_kept_once)
{
    const bytes_t rows[] = {file_bytes(u"REGEDIT4\r\n[K]\r\n\"a\"=dword:00000001\r\n"),
                            file_bytes(u"\uFEFFREGEDIT4\r\n[K]\r\n\"a\"=dword:00000001\r\n;\r\n")};
    for (const bytes_t& damaged : rows) {
        SCOPED_TRACE(&damaged == &rows[0] ? "damaged at the header" : "damaged after a value");
        filesystem_collection_t c_drive;
        fs_test::fake_layer_t* const data = fs_test::mount_fake_layer(c_drive, "C:\\");
        fs_test::mount_fake_layer(c_drive, "C:\\", filesystem_collection_t::MOUNT_READ_ONLY)
            ->add_file("REGISTRY.REG", 0x20, 0, damaged);
        host.warnings.clear();
        std::optional<registry_t::key_map_t> first_tree;
        for (int start = 0; start < 5; ++start) {
            registry_t run;
            run.host = &host;
            run.load(c_drive);
            // As each start's game entries save.
            run.save(c_drive);
            if (first_tree)
                EXPECT_EQ(run.keys, *first_tree);
            first_tree = run.keys;
        }
        EXPECT_EQ(host.warnings.size(), 1u);
        EXPECT_TRUE(host.warnings.front().ends_with(", and the file is kept as C:\\REGISTRY.BAD"))
            << host.warnings.front();
        const std::vector<std::string> listed = files_in(c_drive);
        const std::set<std::string> names(listed.begin(), listed.end());
        EXPECT_EQ(names, (std::set<std::string>{"REGISTRY.BAD", "REGISTRY.REG"}));
        const filesystem_ramfiles_t::entry_t* kept = data->find_entry("REGISTRY.BAD");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(*kept->data, damaged);
        EXPECT_TRUE(flushed_before_named(data->events, "REGISTRY.BAD")) << testing::PrintToString(data->events);
    }
}

// Two runs of one game start on one damaged file; the slower one reads it
// first and judges it last, after the other has kept it and saved, or only
// kept it. Each keeps the file it read, which is the one kept already,
// never the other's good file, and both save.
TEST_F(registry_file_test, two_runs_on_one_damaged_file_keep_only_it_and_both_save)
{
    const bytes_t damaged = file_bytes(u"\uFEFFREGEDIT4\r\n[K]\r\n\"a\"=dword:00000001\r\n;\r\n");
    const std::string warning = "The registry file C:\\REGISTRY.REG is damaged at line 4; 1 values before it were "
                                "read, and the file is kept as C:\\REGISTRY.BAD";
    for (const bool other_saves_first : {true, false}) {
        SCOPED_TRACE(other_saves_first ? "the other run saves first" : "the other run only keeps it first");
        for (const std::string& name : files())
            drives.remove(dospath_t(("C:\\" + name).c_str()));
        host.warnings.clear();
        write("C:\\REGISTRY.REG", damaged);
        registry_t slower, other;
        slower.host = other.host = &host;
        layer->hold_first_read();
        std::thread slower_start([&] { slower.load(drives); });
        const bool read_waits = layer->reads_reach(1);
        if (read_waits) {
            other.load(drives);
            other.set_value(u"K", u"other", dword(2));
            if (other_saves_first)
                other.save(drives);
        }
        layer->release_reads();
        slower_start.join();
        ASSERT_TRUE(read_waits) << "the slower run never reached its read";
        slower.set_value(u"K", u"slower", dword(3));
        slower.save(drives);
        if (!other_saves_first)
            other.save(drives);
        EXPECT_EQ(host.warnings, (std::vector<std::string>{warning, warning}));
        EXPECT_EQ(read("C:\\REGISTRY.BAD"), damaged);
        std::vector<std::string> names = files();
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"REGISTRY.BAD", "REGISTRY.REG"}));
        EXPECT_EQ(slower.changed, 0);
        EXPECT_EQ(other.changed, 0);
        EXPECT_EQ(reload(), (other_saves_first ? slower : other).keys);
    }
}

// A RAM drive where something else takes the name of the first rename
// that must replace nothing, between the look at the name and the rename.
struct taken_before_rename_t : fs_test::fake_layer_t {
    std::function<void()> meanwhile;
    bool rename_without_replacing(const dospath_t& new_path, const dospath_t& existing_path) override
    {
        if (std::function<void()> run = std::exchange(meanwhile, nullptr))
            run();
        return fake_layer_t::rename_without_replacing(new_path, existing_path);
    }
};

// Two runs keep one damaged file at once: the other one takes the free
// name while this one goes to rename its copy there. The name then holds
// the bytes this run read, which are kept once; a file of other bytes
// that takes the name meanwhile sends the copy on to the next.
TEST_F(registry_file_test, a_name_taken_by_another_run_keeping_the_same_file_keeps_it_once)
{
    const bytes_t damaged = file_bytes(u"\uFEFFREGEDIT4\r\n[K]\r\n\"a\"=dword:00000001\r\n;\r\n");
    const std::string warning = "The registry file C:\\REGISTRY.REG is damaged at line 4; 1 values before it were "
                                "read, and the file is kept as C:\\";
    for (const bool same_file : {true, false}) {
        SCOPED_TRACE(same_file ? "the other run keeps the same file" : "another file takes the name");
        filesystem_collection_t c_drive;
        auto owned = std::make_unique<taken_before_rename_t>();
        taken_before_rename_t& layer = *owned;
        c_drive.add_mount(dospath_t("C:\\"), std::move(owned), 0, true);
        layer.add_file("REGISTRY.REG", 0x20, 0, damaged);
        host.warnings.clear();
        registry_t run, other;
        run.host = other.host = &host;
        layer.meanwhile = [&] {
            if (same_file) {
                other.load(c_drive);
            } else {
                auto file = c_drive.open(dospath_t("C:\\REGISTRY.BAD"), 2);
                file->write(damaged.data(), uint32_t(damaged.size() - 2));
            }
        };
        run.load(c_drive);
        std::vector<std::string> expected{warning + (same_file ? "REGISTRY.BAD" : "REGISTR2.BAD")};
        if (same_file)
            expected.insert(expected.begin(), warning + "REGISTRY.BAD");
        EXPECT_EQ(host.warnings, expected);
        const std::vector<std::string> listed = files_in(c_drive);
        const std::set<std::string> names(listed.begin(), listed.end());
        EXPECT_EQ(names, (same_file ? std::set<std::string>{"REGISTRY.BAD", "REGISTRY.REG"}
                                    : std::set<std::string>{"REGISTR2.BAD", "REGISTRY.BAD", "REGISTRY.REG"}));
        const filesystem_ramfiles_t::entry_t* kept = layer.find_entry(same_file ? "REGISTRY.BAD" : "REGISTR2.BAD");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(*kept->data, damaged);
    }
}

// On a host folder the kept file's name reaches the disk at the load, not
// only with a save that may never come (a run that stores nothing).
TEST_F(registry_file_test, a_kept_damaged_file_is_named_on_the_disk_at_once)
{
    fs_test::temp_folder_t folder;
    fs_test::write_host_file((folder / "REGISTRY.REG").string(), "REGEDIT4\r\n");
    filesystem_collection_t host_drive;
    ASSERT_GE(host_drive.mount("C:", folder.root, "", 0, false), 0);
    const std::filesystem::path root = std::filesystem::canonical(folder.root);
    bool named_on_disk = false;
    disk_flushes::before = [&](const std::filesystem::path& flushed) {
        if (flushed == root && std::filesystem::exists(root / "REGISTRY.BAD"))
            named_on_disk = true;
    };
    registry.load(host_drive);
    disk_flushes::before = nullptr;
    EXPECT_EQ(host.warnings, std::vector<std::string>{"The registry file C:\\REGISTRY.REG cannot be read (not a "
                                                      "REGEDIT4 text); the registry starts empty, and the file is "
                                                      "kept as C:\\REGISTRY.BAD"});
    EXPECT_TRUE(named_on_disk);
}

// On a host folder too, where a file kept before, spelled in another case,
// stays.
TEST_F(registry_file_test, a_file_over_64_mib_is_not_read)
{
    fs_test::temp_folder_t folder;
    fs_test::write_host_file((folder / "registry.bad").string(), "kept before");
    const std::string path = (folder / "REGISTRY.REG").string();
    fs_test::write_host_file(path, "\xFF\xFE" "R");
    ASSERT_EQ(truncate(path.c_str(), off_t(65) << 20), 0);
    filesystem_collection_t host_drive;
    ASSERT_GE(host_drive.mount("C:", folder.root, "", 0, false), 0);
    registry.load(host_drive);
    EXPECT_TRUE(registry.keys.empty());
    EXPECT_EQ(host.warnings, std::vector<std::string>{"The registry file C:\\REGISTRY.REG cannot be read (larger than "
                                                      "64 MiB); the registry starts empty, and the file is kept as "
                                                      "C:\\REGISTR2.BAD"});
    EXPECT_EQ(fs_test::tree_of(folder.root), (std::set<std::string>{"REGISTR2.BAD", "REGISTRY.REG", "registry.bad"}));
    EXPECT_EQ(std::filesystem::file_size(folder / "REGISTR2.BAD"), uint64_t(65) << 20);
    EXPECT_EQ(fs_test::read_host_file(folder / "registry.bad"), "kept before");
}

// A store that would make the file larger than the reader takes is
// refused and changes nothing; one that makes it exactly that large is
// saved and reads back. A tree past it by other means is not saved.
TEST_F(registry_file_test, the_writer_stops_where_the_reader_does)
{
    // Most of the file is a byte list, which formats fast; the string then
    // fills it to the byte, each unit more being two bytes more.
    registry.set_value(u"K", u"a", {registry_t::reg_binary, bytes_t(9u << 20, 0x5A)});
    registry.set_value(u"K", u"s", value_t(text_t(u"x")));
    registry.save(drives);
    ASSERT_EQ(registry.changed, 0);
    const bytes_t small = read("C:\\REGISTRY.REG");
    const size_t fill = 1 + (registry_t::max_file_size - small.size()) / 2;
    const registry_t::key_map_t before = registry.keys;
    EXPECT_FALSE(registry.set_value_within_file(u"K", u"s", value_t(text_t(fill + 1, u'x'))));
    EXPECT_EQ(registry.keys, before);
    EXPECT_EQ(registry.changed, 0);

    ASSERT_TRUE(registry.set_value_within_file(u"K", u"s", value_t(text_t(fill, u'x'))));
    registry.save(drives);
    EXPECT_EQ(read("C:\\REGISTRY.REG").size(), registry_t::max_file_size);
    EXPECT_EQ(reload(), registry.keys);
    EXPECT_FALSE(registry.set_value_within_file(u"L", u"b", dword(2)));
    EXPECT_FALSE(registry.key_exists(u"L"));

    registry.set_value(u"L", u"b", dword(2));
    registry.save(drives);
    EXPECT_EQ(read("C:\\REGISTRY.REG").size(), registry_t::max_file_size);
    EXPECT_EQ(registry.changed, 1);
    EXPECT_EQ(host.warnings, std::vector<std::string>{"The registry file C:\\REGISTRY.REG would be larger than 64 MiB, "
                                                      "which the next start could not read; registry changes are "
                                                      "kept for this run only"});
}

// A save builds the file's text on a host job, where no look of the run
// loops reaches: the guard sees the text grow as it is built, and past its
// bound ends the save before the text is whole, with the old file kept.
TEST_F(registry_file_test, the_host_memory_guard_sees_a_saves_text_grow)
{
    // Some 52 MB of text, past the guard's bound a step and more above what
    // the process holds.
    registry.set_value(u"K", u"a", {registry_t::reg_binary, bytes_t(8u << 20, 0x5A)});
    const uint64_t bound = zul::host_memory_guard_t::bound();
    zul::host_memory_guard_t::set_bound(zul::host_memory_guard_t::count() + zul::host_memory_guard_t::check_step);
    EXPECT_THROW(registry.save(drives), zul::host_memory_error_t);
    zul::host_memory_guard_t::set_bound(bound);
    EXPECT_EQ(registry.changed, 1);
    EXPECT_TRUE(files().empty());
}

TEST_F(registry_file_test, names_the_file_cannot_hold_count_toward_its_size)
{
    // 6 MiB of bytes take more than 19 MiB of units, above a quarter of
    // the file's size in bytes.
    const bytes_t bytes(6u << 20, 0x5A);
    registry.set_value(u"K]", u"x", {registry_t::reg_binary, bytes});
    EXPECT_FALSE(registry.set_value_within_file(u"K", u"y", {registry_t::reg_binary, bytes}));
    EXPECT_TRUE(registry.set_value_within_file(u"K", u"y", {registry_t::reg_binary, bytes_t(3u << 20, 0x5A)}));
}

TEST_F(registry_file_test, a_damaged_file_that_cannot_be_kept_aside_is_not_written_over)
{
    const bytes_t bytes = file_bytes(u"\uFEFFREGEDIT4\r\n[K]\r\n\"a\"=dword:1\r\n;\r\n");
    write("C:\\REGISTRY.REG", bytes);
    layer->fail_renames = true;
    registry.load(drives);
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(host.warnings[0], "The registry file C:\\REGISTRY.REG is damaged at line 4; 1 values before it were "
                                "read, and it could not be kept under a free name of C:\\REGISTRY.BAD to "
                                "C:\\REGIS100.BAD, so this run writes no registry file");
    layer->fail_renames = false;
    registry.set_value(u"K", u"b", dword(2));
    registry.save(drives);
    EXPECT_EQ(read("C:\\REGISTRY.REG"), bytes);
    EXPECT_EQ(registry.changed, 1);
}

TEST_F(registry_file_test, a_short_write_keeps_the_old_file)
{
    registry.set_value(u"K", u"a", dword(1));
    registry.save(drives);
    const bytes_t old = read("C:\\REGISTRY.REG");
    registry.set_value(u"K", u"b", dword(2));
    layer->short_writes = true;
    registry.save(drives);
    registry.save(drives);
    EXPECT_EQ(read("C:\\REGISTRY.REG"), old);
    EXPECT_EQ(files(), std::vector<std::string>{"REGISTRY.REG"});
    EXPECT_EQ(registry.changed, 1);
    EXPECT_EQ(host.warnings, std::vector<std::string>{"The registry file C:\\REGISTRY.REG could not be written; "
                                                      "registry changes are kept for this run only"});
    layer->short_writes = false;
    registry.save(drives);
    EXPECT_EQ(reload(), registry.keys);
}

// The temporary file takes the registry file's place only once it is on the
// disk: a flush that fails is a failed write.
TEST_F(registry_file_test, a_failed_flush_keeps_the_old_file)
{
    registry.set_value(u"K", u"a", dword(1));
    registry.save(drives);
    const bytes_t old = read("C:\\REGISTRY.REG");
    registry.set_value(u"K", u"b", dword(2));
    layer->fail_flushes = true;
    registry.save(drives);
    EXPECT_EQ(read("C:\\REGISTRY.REG"), old);
    EXPECT_EQ(files(), std::vector<std::string>{"REGISTRY.REG"});
    EXPECT_EQ(registry.changed, 1);
    EXPECT_EQ(host.warnings.size(), 1u);
    layer->fail_flushes = false;
    registry.save(drives);
    EXPECT_EQ(reload(), registry.keys);
}

// On a host folder, as a game's C: is: a save reads back, and a temporary
// file the host cannot flush to a disk (a link to /dev/null) leaves the
// registry file as it was.
TEST_F(registry_file_test, a_save_to_a_host_folder_reaches_its_disk_or_keeps_the_old_file)
{
    fs_test::temp_folder_t folder;
    filesystem_collection_t host_drives;
    host_drives.mount("C:\\", folder.root, "", 0, true);
    registry.set_value(u"K", u"a", dword(1));
    registry.save(host_drives);
    const std::string old = fs_test::read_host_file(folder / "REGISTRY.REG");
    registry_t fresh;
    fresh.load(host_drives);
    EXPECT_EQ(fresh.keys, registry.keys);

    const std::filesystem::path temporary = folder / registry.own_temp_path.filename().text().c_str();
    std::filesystem::create_symlink("/dev/null", temporary);
    registry.set_value(u"K", u"b", dword(2));
    registry.save(host_drives);
    EXPECT_EQ(registry.changed, 1);
    EXPECT_EQ(fs_test::read_host_file(folder / "REGISTRY.REG"), old);
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temporary)));
}

// The rename is the one step that replaces the registry file: when it
// fails, the old file is whole where it was.
TEST_F(registry_file_test, a_failed_rename_keeps_the_old_file)
{
    registry.set_value(u"K", u"a", dword(1));
    registry.save(drives);
    const bytes_t old = read("C:\\REGISTRY.REG");
    registry.set_value(u"K", u"b", dword(2));
    layer->fail_renames = true;
    registry.save(drives);
    EXPECT_EQ(read("C:\\REGISTRY.REG"), old);
    EXPECT_EQ(files(), std::vector<std::string>{"REGISTRY.REG"});
    EXPECT_EQ(registry.changed, 1);
    layer->fail_renames = false;
    registry.save(drives);
    EXPECT_EQ(files(), std::vector<std::string>{"REGISTRY.REG"});
    EXPECT_EQ(reload(), registry.keys);
}

// Two runs of one game share its copy: the second run's save goes through
// while the first one's waits at the flush of its temporary file. Neither
// finds its file taken by the other, nothing warns, and the registry file
// holds the tree of the save that renamed last.
TEST_F(registry_file_test, two_runs_saving_at_once_each_write_a_whole_file)
{
    registry_t second_run;
    second_run.host = &host;
    registry.set_value(u"K", u"first", dword(1));
    second_run.set_value(u"K", u"second", dword(2));
    layer->hold_first_flush();
    std::thread first_save([&] { registry.save(drives); });
    const bool first_waits = layer->flushes_reach(1);
    if (first_waits) {
        second_run.save(drives);
        EXPECT_EQ(reload(), second_run.keys);
    }
    layer->release_flushes();
    first_save.join();
    ASSERT_TRUE(first_waits) << "the first save never reached its flush";
    EXPECT_EQ(host.warnings, std::vector<std::string>{});
    EXPECT_EQ(registry.changed, 0);
    EXPECT_EQ(second_run.changed, 0);
    EXPECT_EQ(reload(), registry.keys);
    EXPECT_EQ(files(), std::vector<std::string>{"REGISTRY.REG"});
}

// What a save of a stopped process left goes at the next start; a file of
// a running process (the system's first, or this one's other registry)
// stays for its save to rename.
TEST_F(registry_file_test, temporary_files_of_stopped_runs_go_at_the_next_load)
{
    const pid_t child = lib_test::stopped_process_id();
    ASSERT_GT(child, 0);
    write_registry(u"\r\n[K]\r\n\"a\"=dword:00000001\r\n");
    const std::string stopped = "REGISTRY." + std::to_string(child) + "-0.TMP";
    const std::string running[] = {"REGISTRY.1-0.TMP", "registry." + std::to_string(getpid()) + "-9.tmp",
                                   "REGISTRY.TMP", "REGISTRY.BAD"};
    for (const std::string& name : {stopped, running[0], running[1], running[2], running[3]})
        write(("C:\\" + name).c_str(), {0});
    registry.load(drives);
    EXPECT_FALSE(exists(("C:\\" + stopped).c_str()));
    for (const std::string& name : running)
        EXPECT_TRUE(exists(("C:\\" + name).c_str())) << name;
    EXPECT_EQ(registry.get_value(u"K", u"a"), dword(1));
}

TEST_F(registry_file_test, with_only_the_temporary_file_left_a_short_write_loses_nothing)
{
    write_registry(u"\r\n[K]\r\n\"a\"=dword:00000001\r\n", "C:\\REGISTRY.TMP");
    const bytes_t only_copy = read("C:\\REGISTRY.TMP");
    registry.load(drives);
    EXPECT_EQ(registry.get_value(u"K", u"a"), dword(1));
    registry.set_value(u"K", u"b", dword(2));
    layer->short_writes = true;
    registry.save(drives);
    EXPECT_EQ(read("C:\\REGISTRY.REG"), only_copy);
    EXPECT_FALSE(exists("C:\\REGISTRY.TMP"));
}

TEST_F(registry_file_test, a_store_while_a_save_writes_is_saved_by_the_next_save)
{
    registry.set_value(u"K", u"a", dword(1));
    layer->hold_writes();
    std::thread writer([&] { registry.save(drives); });
    const bool writing = layer->writes_reach(1);
    // The text was built before this store.
    registry.set_value(u"K", u"b", dword(2));
    layer->release_writes();
    writer.join();
    ASSERT_TRUE(writing) << "the save never reached its write";
    EXPECT_EQ(registry.changed, 1);
    EXPECT_FALSE(reload()[u"K"].contains(u"b"));
    registry.save(drives);
    EXPECT_EQ(reload(), registry.keys);
}

TEST_F(registry_file_test, concurrent_stores_and_saves)
{
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done) {
            registry.get_value(u"K0", u"v1");
            registry.list_subkeys(u"K");
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&, t] {
            const text_t key = u"K" + text_t(1, char16_t(u'0' + t));
            for (uint32_t k = 0; k < 500; ++k) {
                text_t name = u"v";
                for (char c : std::to_string(k))
                    name.push_back(char16_t(c));
                registry.set_value(key, name, dword(k));
                registry.save(drives);
            }
        });
    }
    for (std::thread& writer : writers)
        writer.join();
    done = true;
    reader.join();
    EXPECT_EQ(registry.changed, 0);
    const registry_t::key_map_t loaded = reload();
    EXPECT_EQ(loaded, registry.keys);
    EXPECT_EQ(loaded.size(), 4u);
}

} // namespace
} // namespace windows_test
