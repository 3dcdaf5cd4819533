/*
 * Checks the in-memory file system: which opens and writes it allows, how names are looked up, and
 * how long the bytes of a file live. A test fills a filesystem_ramfiles_t through add_file or by
 * opening a new name in mode 2, then works on it through open files and through the tree. Entries
 * and open files share one store of bytes, which is why many checks change one side and look at
 * the other. The last tests cover the growth budget of a mounted RAM drive and
 * filesystem_static_t, which fills a tree from a constant table.
 */
#include "fs/filesystem_ramfiles.h"

#include <ctime>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "fs/filesystem_collection.h"
#include "fs/filesystem_static.h"
#include "fs_test_support.h"

namespace {

using fs_test::read_all;
using fs_test::write_text;
using dirent_t = filesystem_base_t::dirent_t;

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

const uint8_t fixed_bytes[] = {'F', 'I', 'X', 'E', 'D'};

TEST(filesystem_ids, consecutive_file_systems_count_up_by_one) {
    filesystem_ramfiles_t first("a");
    filesystem_ramfiles_t second("b");
    // The sum is an int, so the cast is needed for an id of 65535 to be followed by 0.
    EXPECT_EQ(uint16_t(first.id() + 1), second.id());
}

TEST(filesystem_ids, ids_taken_on_several_threads_are_distinct) {
    constexpr int threads = 8, per_thread = 500;
    // Sized before the threads start, and each thread appends to its own inner vector, so no lock
    // is needed.
    std::vector<std::vector<uint16_t>> ids(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&ids, t] {
            for (int i = 0; i < per_thread; ++i)
                ids[t].push_back(filesystem_ramfiles_t("x").id());
        });
    for (auto& worker : workers)
        worker.join();
    std::set<uint16_t> all;
    for (const auto& list : ids)
        all.insert(list.begin(), list.end());
    // 8 * 500 = 4000 ids stay far below the 65536 a uint16_t can hold, so any repeat comes from
    // the counting and not from wrapping round.
    EXPECT_EQ(all.size(), size_t(threads * per_thread));
}

// What each mode gives on each kind of entry: no file, a file for reading
// only, or a file that takes writes.
enum class opens_t { none, read_only, writable };

TEST(filesystem_ramfiles, open_modes_by_kind_of_entry) {
    filesystem_ramfiles_t tree("ram");
    tree.add_file("PLAIN.DAT", 0x20, 0, bytes_of("plain"));
    // The read-only attribute 0x01 refuses modes 1 and 2 but not mode 0. FIXED.DAT is refused them
    // for its kind, as its attribute 0x20 has no read-only bit.
    tree.add_file("LOCKED.DAT", 0x01, 0, bytes_of("locked"));
    tree.add_fixed_file("FIXED.DAT", 0x20, 0, fixed_bytes, sizeof fixed_bytes);
    tree.add_file("FOLDER", 0x10, 0);

    struct row_t {
        const char* path;
        int mode;
        opens_t expected;
    } rows[] = {
        {"MISSING.DAT", 0, opens_t::none},  {"MISSING.DAT", 1, opens_t::none},
        {"PLAIN.DAT", 0, opens_t::read_only}, {"PLAIN.DAT", 1, opens_t::writable},
        {"PLAIN.DAT", 2, opens_t::writable},  {"LOCKED.DAT", 0, opens_t::read_only},
        {"LOCKED.DAT", 1, opens_t::none},     {"LOCKED.DAT", 2, opens_t::none},
        {"FIXED.DAT", 0, opens_t::read_only}, {"FIXED.DAT", 1, opens_t::none},
        {"FIXED.DAT", 2, opens_t::none},      {"FOLDER", 0, opens_t::none},
        {"FOLDER", 1, opens_t::none},         {"FOLDER", 2, opens_t::none},
        {"NEW.DAT", 2, opens_t::writable},
    };
    // The rows share one tree. PLAIN.DAT grows as they write to it, and MISSING.DAT must not come
    // into being when mode 0 or 1 fails to find it.
    for (const row_t& row : rows) {
        SCOPED_TRACE(std::string(row.path) + " mode " + std::to_string(row.mode));
        auto file = tree.open(row.path, row.mode);
        if (row.expected == opens_t::none) {
            EXPECT_EQ(file, nullptr);
            continue;
        }
        ASSERT_NE(file, nullptr);
        // Mode 2 also starts at the beginning of an existing file, not at its end.
        EXPECT_EQ(file->tell(), 0u);
        uint8_t byte = '!';
        // A write at the end has to grow the file, so a result of 1 proves more than room to
        // overwrite.
        file->seek(file->size());
        EXPECT_EQ(file->write(&byte, 1), row.expected == opens_t::writable ? 1u : 0u);
    }
}

TEST(filesystem_ramfiles, mode_2_creates_an_empty_file_and_keeps_existing_bytes) {
    filesystem_ramfiles_t tree("ram");
    // Taken before the file is created; together with the clock read afterwards it brackets the
    // entry's time without relying on an exact second.
    uint32_t before = uint32_t(std::time(nullptr));
    ASSERT_NE(tree.open("NEW.DAT", 2), nullptr);
    std::vector<dirent_t> entries;
    tree.list("*.*", entries, false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].size, 0u);
    EXPECT_EQ(entries[0].attributes, 0);
    EXPECT_GE(entries[0].time, before);
    EXPECT_LE(entries[0].time, uint32_t(std::time(nullptr)));

    // Mode 2 does not empty a file that is already there.
    tree.add_file("OLD.DAT", 0x20, 0, bytes_of("keep"));
    auto file = tree.open("OLD.DAT", 2);
    EXPECT_EQ(read_all(*file), "keep");
}

TEST(ram_file, writes_extend_only_from_the_end_and_seeks_clamp) {
    filesystem_ramfiles_t tree("ram");
    auto file = tree.open("F.DAT", 2);
    uint8_t out[32];
    EXPECT_EQ(file->read(out, sizeof out), 0u);  // empty file
    EXPECT_EQ(write_text(*file, "0123456789"), 10u);
    EXPECT_EQ(file->seek(4), 4u);
    // From offset 4 the ten letters overwrite six digits and add four bytes, so the size is 4 + 10
    // = 14 and not 20.
    EXPECT_EQ(write_text(*file, "abcdefghij"), 10u);
    EXPECT_EQ(file->size(), 14u);
    EXPECT_EQ(file->read(out, sizeof out), 0u);  // at the end
    // A seek past the end stops at the end, so a write cannot leave a gap in the file.
    EXPECT_EQ(file->seek(100), 14u);
    EXPECT_EQ(read_all(*file), "0123abcdefghij");
    EXPECT_EQ(file->seek(10), 10u);
    // Asked for 32 bytes at offset 10 of 14, the read gives the 4 that are left and stops at the
    // end.
    EXPECT_EQ(file->read(out, sizeof out), 4u);
    EXPECT_EQ(file->tell(), 14u);
}

TEST(filesystem_ramfiles, lookups_ignore_case_and_the_first_duplicate_wins) {
    filesystem_ramfiles_t tree("ram");
    tree.add_file("SOUND\\MUSIC.DAT", 0x20, 1, bytes_of("first"));
    // add_file does not replace an entry of the same name. Both stay, in the order added, and a
    // lookup finds the first.
    tree.add_file("SOUND\\MUSIC.DAT", 0x20, 2, bytes_of("second"));
    EXPECT_TRUE(tree.exists("sound\\music.dat"));
    EXPECT_EQ(read_all(*tree.open("sound/Music.dat", 0)), "first");

    std::vector<dirent_t> entries;
    // A listing shows both duplicates, and names come without their folder.
    tree.list("SOUND\\*.DAT", entries, true);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].time, 1u);
    EXPECT_EQ(entries[1].time, 2u);
    EXPECT_EQ(entries[0].name.text(), "MUSIC.DAT");

    // Rename and remove act on the first; the second then shows.
    EXPECT_TRUE(tree.rename("SOUND\\RENAMED.DAT", "SOUND\\MUSIC.DAT"));
    EXPECT_EQ(read_all(*tree.open("SOUND\\MUSIC.DAT", 0)), "second");
    EXPECT_TRUE(tree.remove("SOUND\\MUSIC.DAT"));
    EXPECT_FALSE(tree.exists("SOUND\\MUSIC.DAT"));
    EXPECT_FALSE(tree.remove("SOUND\\MUSIC.DAT"));
    EXPECT_FALSE(tree.rename("X", "SOUND\\MUSIC.DAT"));
}

TEST(filesystem_ramfiles, rename_keeps_bytes_attributes_and_time) {
    filesystem_ramfiles_t tree("ram");
    tree.add_file("A.TXT", 0x21, 1234, bytes_of("bytes"));
    // The new name comes first. No entry for DIR is needed: a folder in a path may exist in the
    // name alone.
    ASSERT_TRUE(tree.rename("DIR\\B.TXT", "A.TXT"));
    const auto* entry = tree.find_entry("dir\\b.txt");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->attributes, 0x21);
    EXPECT_EQ(entry->time, 1234u);
    EXPECT_EQ(tree.file_size("DIR\\B.TXT"), 5u);
    // A name that is not found has size 0, so file_size alone cannot tell a missing file from an
    // empty one.
    EXPECT_EQ(tree.file_size("A.TXT"), 0u);
}

// As on a host folder: a writer renaming its new file over the old one
// leaves one file of that name, the new one.
TEST(filesystem_ramfiles, rename_replaces_a_file_at_the_new_name) {
    filesystem_ramfiles_t tree("ram");
    tree.add_file("DATA.REG", 0, 1, bytes_of("old"));
    tree.add_file("DATA.TMP", 0, 2, bytes_of("new"));
    // Here the old entry must go, unlike with add_file: if both stayed, a lookup would find the
    // first, DATA.REG with the old bytes.
    ASSERT_TRUE(tree.rename("DATA.REG", "data.tmp"));
    std::vector<dirent_t> entries;
    tree.list("*.*", entries, false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name.text(), "DATA.REG");
    EXPECT_EQ(read_all(*tree.open("DATA.REG", 0)), "new");
}

TEST(filesystem_ramfiles, folders_are_markers_only) {
    filesystem_ramfiles_t tree("ram");
    // Attribute 0x10 makes the entry a folder. This is how one comes into the tree, since
    // make_directory refuses new and existing names alike.
    tree.add_file("GAMES", 0x10, 0);
    EXPECT_TRUE(tree.is_directory("games"));
    EXPECT_TRUE(tree.exists("GAMES"));
    EXPECT_FALSE(tree.make_directory("NEW"));
    EXPECT_FALSE(tree.make_directory("GAMES"));
    EXPECT_FALSE(tree.remove_directory("GAMES"));
    EXPECT_TRUE(tree.exists("GAMES"));
}

TEST(filesystem_ramfiles, list_appends_and_tags_entries_with_the_tree) {
    filesystem_ramfiles_t tree("ram");
    tree.add_file("A.TXT", 0x20, 0, bytes_of("12345"));
    tree.add_file("SUB\\B.TXT", 0x20, 0, bytes_of("1"));
    // One entry is there beforehand, to show that list adds to the vector and does not clear it.
    std::vector<dirent_t> entries(1);
    entries[0].name = "KEPT";
    tree.list("*.*", entries, false);
    ASSERT_EQ(entries.size(), 2u);  // SUB\B.TXT lies in another folder
    EXPECT_EQ(entries[0].name.text(), "KEPT");
    EXPECT_EQ(entries[1].name.text(), "A.TXT");
    EXPECT_EQ(entries[1].size, 5u);
    EXPECT_EQ(entries[1].fsid, tree.id());
}

// An open file keeps its bytes alive and reads them through the shared
// store, whatever happens to its entry or tree.
TEST(ram_file, open_file_outlives_changes_to_its_entry) {
    struct change_t {
        const char* name;
        // Takes the owning pointer by reference so that one of the changes can destroy the tree.
        void (*apply)(std::unique_ptr<filesystem_ramfiles_t>&);
    } changes[] = {
        {"thousand more entries",
         [](std::unique_ptr<filesystem_ramfiles_t>& tree) {
             // So many additions make a growing container move its elements, which would break an
             // open file that pointed at its entry.
             for (int i = 0; i < 1000; ++i)
                 tree->add_file(dospath_t(std::to_string(i).c_str()), 0, 0, std::vector<uint8_t>(16, uint8_t(i)));
         }},
        {"new files by mode 2",
         [](std::unique_ptr<filesystem_ramfiles_t>& tree) {
             for (int i = 0; i < 1000; ++i)
                 tree->open(dospath_t(std::to_string(i).c_str()), 2);
         }},
        {"entry removed", [](std::unique_ptr<filesystem_ramfiles_t>& tree) { tree->remove("DATA.BIN"); }},
        {"entry renamed", [](std::unique_ptr<filesystem_ramfiles_t>& tree) { tree->rename("OTHER.BIN", "DATA.BIN"); }},
        {"tree destroyed", [](std::unique_ptr<filesystem_ramfiles_t>& tree) { tree.reset(); }},
    };
    for (const change_t& change : changes) {
        SCOPED_TRACE(change.name);
        auto tree = std::make_unique<filesystem_ramfiles_t>("ram");
        tree->add_file("DATA.BIN", 0x20, 0, bytes_of("payload"));
        // Opened before the change is applied and used only after it; the tree itself may be gone
        // by then.
        auto file = tree->open("DATA.BIN", 1);
        change.apply(tree);
        EXPECT_EQ(read_all(*file), "payload");
        // Growth must work as well as reading, even with no tree left: 7 bytes of payload and 5
        // more.
        file->seek(file->size());
        EXPECT_EQ(write_text(*file, "+more"), 5u);
        EXPECT_EQ(read_all(*file), "payload+more");
    }
}

TEST(ram_file, two_open_files_share_growth) {
    filesystem_ramfiles_t tree("ram");
    tree.add_file("DATA.BIN", 0x20, 0, bytes_of("abc"));
    auto reader = tree.open("DATA.BIN", 0);
    auto writer = tree.open("DATA.BIN", 1);
    writer->seek(3);
    // Growth this large is likely to move the bytes to another place in memory. The reader, opened
    // before, must see the new size and content through the shared store.
    write_text(*writer, std::string(100000, 'x'));
    EXPECT_EQ(reader->size(), 100003u);
    EXPECT_EQ(reader->seek(99999), 99999u);
    uint8_t tail[8];
    // The file ends at 100003, so 4 bytes are left from offset 99999 although 8 are asked for.
    EXPECT_EQ(reader->read(tail, sizeof tail), 4u);
    EXPECT_EQ(tree.file_size("DATA.BIN"), 100003u);
}

// A RAM drive's files share its budget: a write past it puts out what
// fits, and a file's bytes come back once neither its entry nor an open
// file holds them.
TEST(ram_file, a_ram_drive_holds_its_budget_and_a_removed_open_file_until_it_closes) {
    filesystem_collection_t drives;
    const int32_t ram = drives.mount("R:\\", "ram", "", 0, false);
    // The collection returns a general file system, and the budget belongs to the RAM kind, hence
    // the cast. The assertion below ends the test if either is missing.
    auto* tree = dynamic_cast<filesystem_ramfiles_t*>(drives.find_filesystem(uint16_t(ram)));
    ASSERT_TRUE(tree && tree->budget());
    growth_budget_t& budget = *tree->budget();
    budget.set_limits({.growth = 1000, .host_reserve = 0});
    auto first = drives.open("R:\\A.BIN", 2);
    auto second = drives.open("R:\\B.BIN", 2);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(write_text(*first, std::string(600, 'a')), 600u);
    // 1000 - 600 leaves 400 of the 600 bytes asked for. The write is cut short rather than
    // refused, and the next one takes nothing.
    EXPECT_EQ(write_text(*second, std::string(600, 'b')), 400u);
    EXPECT_EQ(write_text(*second, "b"), 0u);
    first->seek(0);
    EXPECT_EQ(write_text(*first, std::string(600, 'c')), 600u) << "an overwrite takes nothing";
    EXPECT_EQ(budget.grown(), 1000);

    EXPECT_TRUE(drives.remove("R:\\A.BIN"));
    // The entry is gone but the open file still holds its 600 bytes, so they still count against
    // the limit.
    EXPECT_EQ(budget.grown(), 1000);
    EXPECT_EQ(write_text(*first, "c"), 0u);
    // Closing the last holder gives the 600 bytes back. B.BIN, with 400 bytes so far, can then
    // take 600 more and reach 1000.
    first.reset();
    EXPECT_EQ(budget.grown(), 400);
    EXPECT_EQ(write_text(*second, std::string(600, 'b')), 600u);
    second.reset();
    // B.BIN keeps its bytes after closing, because its entry still holds them.
    EXPECT_EQ(drives.open("R:\\B.BIN", 0)->size(), 1000u);
}

TEST(filesystem_static, table_rows_become_fixed_read_only_files) {
    // The texts stand side by side with no terminator, so a row's offset and size alone bound its
    // file: WORLD.TXT is 5 bytes from offset 5.
    static const uint8_t block[] = {'h', 'e', 'l', 'l', 'o', 'w', 'o', 'r', 'l', 'd'};
    // A row gives name, size, attributes, time and offset into the block, and a null name ends the
    // table. Spaces around a name are dropped, and a forward slash separates folders as a
    // backslash does.
    static const filesystem_static_t::static_entry_t table[] = {
        {" data/hello.txt ", 5, 0x20, 100, 0},
        {"WORLD.TXT", 5, 0x21, 200, 5},
        {nullptr, 0, 0, 0, 0},
    };
    filesystem_static_t tree(table, block, "static");
    EXPECT_EQ(tree.name(), "static");
    auto file = tree.open("DATA\\HELLO.TXT", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(read_all(*file), "hello");
    EXPECT_EQ(write_text(*file, "x"), 0u);
    // The attribute 0x20 of this row has no read-only bit; the open is refused because the file is
    // fixed.
    EXPECT_EQ(tree.open("DATA\\HELLO.TXT", 1), nullptr);
    EXPECT_EQ(read_all(*tree.open("world.txt", 0)), "world");
    EXPECT_EQ(tree.find_entry("WORLD.TXT")->time, 200u);
}

}  // namespace
