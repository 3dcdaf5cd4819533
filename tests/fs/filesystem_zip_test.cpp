/*
 * Builds ZIP archives, mounts them from memory or from a host file, and reads them back as a
 * read-only tree with DOS paths. Mounting indexes the central directory, and damage found there
 * throws at once; opening a member finds it in that index. Members of up to 32 MiB are decoded and
 * checked when opened and share a bounded cache, while larger stored or deflated ones are decoded
 * as they are read, so a wrong CRC in those appears as a short read. Expected errors are compared
 * by their exact text.
 */
#include "fs/filesystem_zip.h"

#include <ctime>

#include <gtest/gtest.h>

#include "fs_test_support.h"
#include "lib/exception.h"
#include "implode_encoder.h"
#include "zip_builder.h"

namespace {

using namespace fs_test;
using dirent_t = filesystem_base_t::dirent_t;

// An archive held in memory, mounted through the stream constructor.
struct archive_t {
    // The bytes are copied, so a temporary from build_zip can be passed. Members are constructed
    // in the order of their declaration, so file must stay ahead of zip, which is built from it.
    explicit archive_t(const std::string& bytes, const char* subpath = "")
        : file(std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end()), true), zip(file, subpath, "test.zip") {}
    zul::ram_file_t file;
    filesystem_zip_t zip;
};

TEST(filesystem_zip, members_and_the_folders_they_imply) {
    // Folder "a" has no entry of its own and so no stored time; the time listed for it must be no
    // earlier than this moment before the mount.
    uint32_t before = uint32_t(std::time(nullptr));
    archive_t archive(build_zip({
        {.name = "a/b/c.txt", .data = std::string(5000, 'c')},
        {.name = "README.TXT", .data = "read me", .method = 0},
        {.name = "Zed.txt", .data = "z"},
    }));
    filesystem_zip_t& zip = archive.zip;
    EXPECT_EQ(zip.name(), "test.zip");
    // Only a/b/c.txt is in the archive; "a" and "A\B" exist because its name implies them, and
    // case does not matter.
    for (const char* path : {"a", "A\\B", "a\\b\\C.TXT", "readme.txt"})
        EXPECT_TRUE(zip.exists(path)) << path;
    EXPECT_TRUE(zip.is_directory("A"));
    EXPECT_FALSE(zip.is_directory("README.TXT"));
    EXPECT_EQ(zip.open("A", 0), nullptr);
    EXPECT_EQ(read_path(zip, "A\\B\\C.TXT"), std::string(5000, 'c'));
    EXPECT_EQ(read_path(zip, "README.TXT"), "read me");
    EXPECT_EQ(zip.member_size("a\\b\\c.txt"), 5000u);
    EXPECT_EQ(zip.member_size("A"), 0u);

    std::vector<dirent_t> entries;
    zip.list("*.*", entries, false);
    ASSERT_EQ(entries.size(), 3u);  // sorted without regard to case
    EXPECT_EQ(entries[0].name.text(), "a");
    EXPECT_EQ(entries[0].attributes, 0x10);
    EXPECT_EQ(entries[0].size, 0u);
    EXPECT_GE(entries[0].time, before);
    EXPECT_EQ(entries[1].name.text(), "README.TXT");
    EXPECT_EQ(entries[1].size, 7u);
    EXPECT_EQ(entries[1].attributes, 0x20);
    // A member's time comes from its DOS stamp in the archive, unlike that of the implied folder
    // above.
    EXPECT_EQ(entries[1].time, uint32_t(dos_datetime_to_time_t(0x50210000)));
    EXPECT_EQ(entries[1].fsid, zip.id());
    EXPECT_EQ(entries[2].name.text(), "Zed.txt");
}

// Walking every folder of 1,024 members with 4,000-character names 200
// folders deep, as a listing command does, looks at each index entry once:
// a folder lists from its own entries, not from the whole index.
TEST(filesystem_zip, a_listing_looks_at_its_own_folder_only) {
    archive_t archive(build_zip(deep_named_members(1024, 200, 4000)));
    filesystem_zip_t& zip = archive.zip;
    // Holds the folders found so far, with an empty string for the root. The walk goes by index
    // because push_back may move the elements while the loop is running.
    std::vector<std::string> queue{""};
    size_t files = 0;
    for (size_t i = 0; i < queue.size(); ++i) {
        std::vector<dirent_t> entries;
        zip.list((queue[i].empty() ? std::string("*") : queue[i] + "\\*").c_str(), entries, false);
        for (const dirent_t& entry : entries)
            if (entry.attributes & 0x10)
                queue.push_back(queue[i].empty() ? std::string(entry.name.text()) : queue[i] + "\\" + entry.name.text());
            else
                ++files;
    }
    EXPECT_EQ(files, 1024u);
    // The root plus the 200 folders below it.
    EXPECT_EQ(queue.size(), 201u);
    // Each of the 1,024 files and 200 folders is looked at once. Scanning the whole index for
    // every folder would give 201 times as much.
    EXPECT_EQ(zip.listed_entries(), 1024u + 200u);

    // Member i lies in folder i mod 200, so D000 holds six files, M00000 to M01000 in steps of
    // 200. M01000 does not begin with M00, which leaves 5. D001 also holds six files, and its
    // subfolder D002 makes 7.
    const struct row_t {
        const char* pattern;
        bool fcb_style;
        size_t found;
    } rows[] = {
        {"D000\\M00*", false, 5},  // M00000, M00200 ... M00800 of D000's files
        {"D000\\M00?????.???", true, 5},
        {"d000\\d001\\*", false, 7},  // D002 and M00001 ... M01001
        {"NONE\\*", false, 0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.pattern);
        std::vector<dirent_t> entries;
        zip.list(row.pattern, entries, row.fcb_style);
        EXPECT_EQ(entries.size(), row.found);
    }
}

// 1,024 members with 4,000-character names, each in its own chain of 200
// folders: the index keeps each folder's own name once, no more characters
// than the names in the central directory, and still finds every path.
TEST(filesystem_zip, the_index_keeps_each_name_once_however_deep) {
    const std::vector<zip_member_t> members = own_chain_members(1024, 200, 4000);
    archive_t archive(build_zip(members));
    filesystem_zip_t& zip = archive.zip;
    uint64_t names = 0;
    for (const zip_member_t& member : members)
        names += member.name.size();
    // Keeping a whole path for each folder would break this bound, since a folder 200 deep would
    // repeat the names of the 199 above it.
    EXPECT_LE(zip.indexed_characters(), names);

    const std::string& last = members.back().name;
    // Names in the archive use forward slashes, while lookups here use backslashes.
    std::string path = last;
    std::replace(path.begin(), path.end(), '/', '\\');
    // Each member's data is its own number, so this shows that the right chain was followed and
    // not merely that some member was found.
    EXPECT_EQ(read_path(zip, path.c_str()), "1023");
    const std::string folder = path.substr(0, path.rfind('\\'));
    EXPECT_TRUE(zip.is_directory(folder.c_str()));
    std::vector<dirent_t> entries;
    zip.list((folder + "\\M*").c_str(), entries, false);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name.text(), path.substr(folder.size() + 1));
    // Finding the folder 200 levels down adds nothing to this count; only the one entry inside it
    // was looked at.
    EXPECT_EQ(zip.listed_entries(), 1u);
    entries.clear();
    // The leading backslash leaves an empty first component, which names no folder, so this is not
    // the same as listing "*".
    zip.list("\\*", entries, false);
    EXPECT_TRUE(entries.empty());
    // Near misses of a folder that exists: a trailing, a leading and a doubled backslash, and no
    // path at all. The message is cut to 20 characters because these paths run to thousands.
    for (const std::string& missing : {folder + "\\", "\\" + folder, folder + "\\\\M01023", std::string()})
        EXPECT_FALSE(zip.exists(missing.c_str())) << missing.substr(0, 20);
}

// The check comes between the members read and indexed; what it throws
// ends the construction at once.
TEST(filesystem_zip, a_stop_check_ends_the_indexing_where_it_throws) {
    const std::string bytes = build_zip(deep_named_members(64, 8, 100));
    // Each call builds a new file and archive from the same bytes, so every run passes the same
    // checks in the same order and their numbers can be compared.
    const auto mount = [&](const filesystem_zip_t::stop_check_t& check) {
        zul::ram_file_t file(std::make_shared<std::vector<uint8_t>>(bytes.begin(), bytes.end()), true);
        filesystem_zip_t zip(file, "", "test.zip", check);
    };
    int checks = 0;
    // This run never throws and so counts the checks of a complete mount, at least one for each of
    // the 64 members.
    mount([&] { ++checks; });
    EXPECT_GE(checks, 64);
    // Stops at the first check, in the middle and at the very last one, where the index is nearly
    // complete.
    for (const int last : {1, checks / 2, checks}) {
        SCOPED_TRACE(last);
        int made = 0;
        EXPECT_EQ(error_text([&] {
                      mount([&] {
                          if (++made == last)
                              throw zul::string_exception_t("stopped");
                      });
                  }),
                  "stopped");
        // A count above last would mean that indexing went on after the throw. With last at 1, no
        // second check may be made.
        EXPECT_EQ(made, last);
    }
}

TEST(filesystem_zip, the_archive_is_read_only) {
    archive_t archive(build_zip({{.name = "F.TXT", .data = "f"}}));
    filesystem_zip_t& zip = archive.zip;
    // Mode 2 is refused outright, whereas mode 1 below gives a file whose writes take 0 bytes.
    EXPECT_EQ(zip.open("F.TXT", 2), nullptr);
    auto file = zip.open("F.TXT", 1);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(write_text(*file, "x"), 0u);
    EXPECT_FALSE(zip.remove("F.TXT"));
    EXPECT_FALSE(zip.rename("G.TXT", "F.TXT"));
    EXPECT_FALSE(zip.make_directory("NEW"));
    EXPECT_FALSE(zip.remove_directory("NEW"));
}

TEST(filesystem_zip, an_open_member_outlives_its_archive) {
    auto archive = std::make_unique<archive_t>(build_zip({{.name = "F.TXT", .data = "kept"}}));
    auto file = archive->zip.open("F.TXT", 0);
    // Destroys the mount together with the memory file under it, so the open member has to keep
    // its own hold on its bytes.
    archive.reset();
    EXPECT_EQ(read_all(*file), "kept");
}

TEST(filesystem_zip, a_subpath_shows_one_folder) {
    // The entry for GAME/ comes after a member that already implied the folder, so the index meets
    // the folder twice and must keep what is in it.
    std::string bytes = build_zip({
        {.name = "GAME/DATA/X.DAT", .data = "x"},
        {.name = "OTHER/Y.DAT", .data = "y"},
        {.name = "GAME/", .data = "", .method = 0, .external = 0x10},
    });
    // The subpath matches without regard to case and with its leading backslash ignored. Names
    // become relative to it: GAME/DATA/X.DAT turns into DATA\X.DAT, while OTHER and GAME itself
    // are no longer visible.
    archive_t game(bytes, "\\game");
    EXPECT_EQ(read_path(game.zip, "DATA\\X.DAT"), "x");
    EXPECT_TRUE(game.zip.is_directory("DATA"));
    EXPECT_FALSE(game.zip.exists("OTHER"));
    EXPECT_FALSE(game.zip.exists("GAME"));
    // A subpath of nothing but backslashes selects the whole archive.
    archive_t whole(bytes, "\\\\");
    EXPECT_TRUE(whole.zip.exists("OTHER\\Y.DAT"));
    EXPECT_TRUE(whole.zip.is_directory("GAME"));
}

TEST(filesystem_zip, the_first_of_a_name_wins_and_unsafe_names_are_dropped) {
    // A component of ".." drops the whole member, while empty and "." components are merely
    // skipped, so "a//b" becomes A\B and "./c" becomes C. Names that differ only in case count as
    // the same name.
    archive_t archive(build_zip({
        {.name = "Same.TXT", .data = "first"},
        {.name = "SAME.txt", .data = "second"},
        {.name = "../x", .data = "escape"},
        {.name = "a//b", .data = "b"},
        {.name = "./c", .data = "c"},
        {.name = "SOUND/", .data = "", .method = 0, .external = 0x10},
    }));
    filesystem_zip_t& zip = archive.zip;
    EXPECT_EQ(read_path(zip, "same.txt"), "first");
    // The dropped member must leave neither a folder named ".." nor an x at the root.
    EXPECT_FALSE(zip.exists(".."));
    EXPECT_FALSE(zip.exists("x"));
    EXPECT_EQ(read_path(zip, "A\\B"), "b");
    EXPECT_EQ(read_path(zip, "C"), "c");
    EXPECT_TRUE(zip.is_directory("SOUND"));
    EXPECT_EQ(zip.open("SOUND", 0), nullptr);
    std::vector<dirent_t> entries;
    zip.list("*", entries, false);
    for (const dirent_t& entry : entries)
        EXPECT_NE(entry.name.text(), "..");
}

TEST(filesystem_zip, names_with_a_drive_are_dropped) {
    // A colon drops the member even below a folder or without a slash after it. The leading slash
    // of "/abs/e" is only removed, and that member stays.
    std::vector<zip_member_t> members = {
        {.name = "OK.TXT", .data = "hello\n"},  {.name = "C:\\a", .data = "a"},
        {.name = "D:/b", .data = "b"},          {.name = "SUB\\C:\\c", .data = "c"},
        {.name = "C:d", .data = "d"},           {.name = "/abs/e", .data = "e"},
    };
    // Plain, and after the stub of a self-extracting program.
    for (const std::string& stub : {std::string(), "MZ" + std::string(46, '\0')}) {
        SCOPED_TRACE(stub.size());
        archive_t archive(build_zip(members, {.stub = stub}));
        filesystem_zip_t& zip = archive.zip;
        std::vector<dirent_t> entries;
        zip.list("*", entries, false);
        std::vector<std::string> names;
        for (const dirent_t& entry : entries)
            names.push_back(entry.name.c_str());
        // Two of the six members survive, one of them seen as its folder "abs". SUB is missing
        // too: a dropped member must not leave behind the folders its name would imply.
        EXPECT_EQ(names, (std::vector<std::string>{"abs", "OK.TXT"}));
        EXPECT_EQ(read_path(zip, "OK.TXT"), "hello\n");
        EXPECT_EQ(read_path(zip, "ABS\\E"), "e");
        for (const char* path : {"C:", "C:\\", "C:\\a", "D:", "D:\\b", "SUB", "SUB\\C:", "C:d"})
            EXPECT_FALSE(zip.exists(path)) << path;
    }
}

TEST(filesystem_zip, streamed_members_take_their_sizes_from_the_directory) {
    // Flag 0x08 marks a member whose sizes follow its data, so its local header cannot be relied
    // on for them.
    archive_t archive(build_zip({{.name = "S.DAT", .data = std::string(3000, 's'), .flags = 0x08}}));
    EXPECT_EQ(read_path(archive.zip, "S.DAT"), std::string(3000, 's'));
}

TEST(filesystem_zip, self_extracting_archives_count_offsets_from_the_file_start) {
    // The first member's header lies at offset 5000 and is recorded as such, not as 0.
    zip_options_t options{.stub = std::string(5000, 'M')};
    archive_t archive(build_zip({{.name = "IN.EXE", .data = "inside"}}, options));
    EXPECT_EQ(read_path(archive.zip, "IN.EXE"), "inside");
}

TEST(filesystem_zip, damaged_archives_fail_to_mount) {
    std::vector<zip_member_t> one = {{.name = "F.TXT", .data = "f"}};
    // The end record is searched for only near the end of the file, so a comment of 1,100 bytes
    // puts it out of reach. With offsets that leave out a stub of 100 bytes, the directory is
    // looked for 100 bytes too early. One entry for F.TXT takes 46 + 5 = 51 bytes, so a count of
    // two asks for another 46 at offset 51 of 51.
    struct row_t {
        const char* name;
        std::string bytes;
        const char* error;
    } rows[] = {
        {"comment over 1 KiB", build_zip(one, {.comment = std::string(1100, '#')}),
         "Unable to locate end of central directory"},
        {"no entries", build_zip(one, {.entry_count = 0}), "Unable to locate end of central directory"},
        {"too short", "PK", "Unable to locate end of central directory"},
        {"empty", "", "Unable to locate end of central directory"},
        {"directory past the end", build_zip(one, {.directory_offset = 100000}), "Error reading central directory"},
        {"offsets from the archive start", build_zip(one, {.stub = std::string(100, 'M'), .offsets_from_stub = false}),
         "Invalid central directory entry header"},
        {"entries past the directory", build_zip(one, {.entry_count = 2}),
         "Out of bounds subsetting size 46 from offset 51/51"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(error_text([&] { archive_t archive(row.bytes); }), row.error);
    }
}

// Each folder above a member is indexed with its whole path: folders nest
// 256 deep at most, so that one long name cannot cost the square of its
// length.
TEST(filesystem_zip, folders_nested_past_the_bound_fail_to_mount) {
    // nested(2, "F") gives "D/D/F". With an empty last part the name ends in a slash and stands
    // for the innermost folder itself.
    auto nested = [](size_t folders, const char* last) {
        std::string name;
        for (size_t level = 0; level < folders; ++level)
            name += "D/";
        return name + last;
    };
    // Exactly at the bound, 256 folders still mount, both as the path of a file and as a folder
    // entry.
    archive_t deepest(build_zip({{.name = nested(256, "F.TXT"), .data = "f"}, {.name = nested(256, ""), .data = ""}}));
    EXPECT_EQ(read_path(deepest.zip, (nested(256, "F.TXT")).c_str()), "f");
    // The last row has 32,767 times "D/" and one "F", 65,535 characters, the most a 16-bit name
    // length can state.
    const struct row_t {
        const char* name;
        std::string member;
    } rows[] = {
        {"a file in 257 folders", nested(257, "F.TXT")},
        {"the 257th folder", nested(257, "")},
        {"the longest name a ZIP holds", nested(32767, "F")},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(error_text([&] { archive_t archive(build_zip({{.name = row.member, .data = ""}})); }),
                  "Folders nested more than 256 deep");
    }
}

TEST(filesystem_zip, damaged_members_fail_every_time_they_are_opened) {
    std::string huge_stored(10, 's');
    // All of these throw from open itself. Too few bytes are as wrong as too many: 4 bytes of data
    // are declared as 5,000, and 1,000 as 10. The 40 MiB rows lie above the cache bound of 32 <<
    // 20 = 33,554,432 bytes and still fail here, the imploded one because that method is refused
    // at such a size.
    struct row_t {
        const char* name;
        zip_member_t member;
        const char* error;
    } rows[] = {
        {"flipped byte", {.name = "F", .data = "data", .wrong_crc = true}, "CRC mismatch on decompressed data"},
        {"bzip2", {.name = "F", .data = "data", .method = 12, .packed = {1, 2, 3}}, "Unsupported compression algorithm 12"},
        {"stored size beyond the data", {.name = "F", .data = "data", .method = 0, .declared_size = 0xFFFFFFF0},
         "Error reading uncompressed data"},
        {"compressed size beyond the data", {.name = "F", .data = "data", .compressed_size = 0xFFFFFFFF},
         "Error reading compressed data"},
        {"deflate gives fewer bytes", {.name = "F", .data = "data", .declared_size = 5000},
         "Error decompressing data"},
        {"deflate gives more bytes", {.name = "F", .data = std::string(1000, 'd'), .declared_size = 10},
         "Error decompressing data"},
        {"imploded member too large to cache", {.name = "F", .method = 6, .packed = {1, 2, 3}, .declared_size = 40u << 20},
         "Member 'F' is too large to decode: 41943040 bytes imploded, at most 33554432"},
        {"large stored member beyond the data", {.name = "F", .data = "data", .method = 0, .declared_size = 40u << 20},
         "Error reading uncompressed data"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        archive_t archive(build_zip({row.member}));
        // The second attempt shows that a failed open leaves nothing in the cache for a later one
        // to hand out.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_EQ(error_text([&] { archive.zip.open("F", 0); }), row.error);
    }
}

// Bytes that show where they came from: a wrong offset reads other values.
std::string numbered_bytes(uint32_t size) {
    std::string data(size, '\0');
    // The remainder by 251 does not line up with power-of-two block sizes, and the bits from 16 up
    // tell the 64 KiB blocks apart. Byte 0 is 0, while byte 65,536 is 25 ^ 1 = 24.
    for (uint32_t i = 0; i < size; ++i)
        data[i] = char(uint8_t(i % 251) ^ uint8_t(i >> 16));
    return data;
}

// Expects the seek to land exactly and a single read to deliver the full count, so the range must
// lie inside the file.
std::string read_at(zul::file_interface_t& file, uint64_t offset, uint32_t count) {
    std::string bytes(count, '\0');
    EXPECT_EQ(file.seek(offset), offset);
    EXPECT_EQ(file.read(reinterpret_cast<uint8_t*>(bytes.data()), count), count);
    return bytes;
}

// Reads from the position to the end in 64 KiB pieces; the count delivered.
uint64_t read_to_end(zul::file_interface_t& file, std::string* into = nullptr) {
    std::vector<uint8_t> piece(65536);
    uint64_t total = 0;
    // A read of 0 ends the loop both at the end of the file and at a fault. Callers tell the two
    // apart by comparing the total with the size.
    for (uint32_t got; (got = file.read(piece.data(), uint32_t(piece.size()))) != 0; total += got)
        if (into)
            into->append(piece.begin(), piece.begin() + got);
    return total;
}

TEST(filesystem_zip, members_above_the_cache_bound_stream) {
    constexpr uint32_t zero_size = 64u << 20;
    uint32_t zero_crc = 0;
    // Initialisers in braces are evaluated from left to right, so deflate_zeros has set zero_crc
    // by the time .crc copies it. Putting .crc ahead of .packed would store 0.
    zip_member_t zeros{.name = "ZEROS.BIN", .packed = deflate_zeros(zero_size, zero_crc), .crc = zero_crc,
                       .declared_size = zero_size};
    // Just above the 32 MiB bound, so the stored and the deflated copy are both streamed.
    const std::string numbered = numbered_bytes((32u << 20) + 300000);
    archive_t archive(build_zip({zeros, {.name = "STORED.BIN", .data = numbered, .method = 0},
                                 {.name = "DEFLATE.BIN", .data = numbered}}));
    filesystem_zip_t& zip = archive.zip;

    auto file = zip.open("ZEROS.BIN", 0);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->size(), zero_size);
    std::string bytes;
    EXPECT_EQ(read_to_end(*file, &bytes), zero_size);
    EXPECT_EQ(bytes, std::string(zero_size, '\0'));
    EXPECT_EQ(file->tell(), zero_size);
    EXPECT_EQ(zip.member_size("ZEROS.BIN"), zero_size);

    for (const char* name : {"STORED.BIN", "DEFLATE.BIN"}) {
        SCOPED_TRACE(name);
        auto member = zip.open(name, 0);
        ASSERT_NE(member, nullptr);
        EXPECT_EQ(member->write(reinterpret_cast<const uint8_t*>("x"), 1), 0u);
        // Ahead, a little back (inside the window), far back (from the start),
        // and the last bytes.
        for (uint64_t offset : {uint64_t(30u << 20), uint64_t((30u << 20) - 300000), uint64_t(1000),
                                uint64_t((32u << 20) + 100000), uint64_t(numbered.size() - 10)}) {
            SCOPED_TRACE(offset);
            EXPECT_EQ(read_at(*member, offset, 10), numbered.substr(offset, 10));
        }
        // The last offset in the loop read the final 10 bytes, so the position is now at the end
        // and nothing more may come.
        EXPECT_EQ(member->read(reinterpret_cast<uint8_t*>(bytes.data()), 1), 0u);
        // A seek past the end stops at the size and returns it.
        EXPECT_EQ(member->seek(uint64_t(1) << 40), numbered.size());
        std::string all;
        member->seek(0);
        EXPECT_EQ(read_to_end(*member, &all), numbered.size());
        // Compared inside EXPECT_TRUE so that a failure does not print more than 32 MiB of data.
        EXPECT_TRUE(all == numbered);
    }
}

TEST(filesystem_zip, a_streamed_member_fails_at_the_read_that_reaches_a_fault) {
    // Above the cache bound, so opening succeeds and the faults below are met only while reading.
    constexpr uint32_t size = 40u << 20;
    uint32_t crc = 0;
    std::vector<uint8_t> packed = deflate_zeros(size, crc);
    // The first half of the deflate data, which therefore ends before the declared size is
    // reached.
    std::vector<uint8_t> cut(packed.begin(), packed.begin() + packed.size() / 2);
    // A wrong CRC can be known only once the last byte is decoded. The ZIP64 row simply declares a
    // size far above the bound, so it opens and then has just 4 bytes to give. The last row
    // declares one byte less than its data decodes to.
    struct row_t {
        const char* name;
        zip_member_t member;
    } rows[] = {
        {"wrong CRC", {.name = "F", .packed = packed, .crc = crc ^ 1, .declared_size = size}},
        {"stored, wrong CRC", {.name = "F", .data = std::string(size, '\0'), .method = 0, .wrong_crc = true}},
        {"data cut short", {.name = "F", .packed = cut, .crc = crc, .declared_size = size}},
        {"declared ZIP64 size", {.name = "F", .data = "data", .declared_size = 0xFFFFFFFF}},
        {"deflate gives more bytes", {.name = "F", .packed = packed, .crc = crc, .declared_size = size - 1}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        archive_t archive(build_zip({row.member}));
        auto file = archive.zip.open("F", 0);
        ASSERT_NE(file, nullptr);
        uint64_t delivered = read_to_end(*file);
        // A fault has no other sign than missing bytes, so even a member whose only fault is its
        // CRC must hold back its last piece instead of delivering the full size.
        EXPECT_LT(delivered, file->size());
        // It stays failed, from the start too.
        file->seek(0);
        uint8_t byte;
        EXPECT_EQ(file->read(&byte, 1), 0u);
    }
    // What identification reads of a large member decodes without reaching
    // the fault at its end.
    archive_t archive(build_zip({rows[0].member}));
    auto file = archive.zip.open("F", 0);
    // Filled with 'x' so that bytes the read left untouched would differ from the zeros expected.
    std::string head(2 << 20, 'x');
    EXPECT_EQ(file->read(reinterpret_cast<uint8_t*>(head.data()), uint32_t(head.size())), head.size());
    EXPECT_EQ(head, std::string(2 << 20, '\0'));
}

TEST(filesystem_zip, a_look_at_a_member_caches_nothing) {
    std::string data = numbered_bytes(100000);
    // Both encoder options are on, and the member has to say so in its flags, 2 + 4 = 6, to be
    // decoded the same way.
    implode_encoder_t encoder(true, true);
    archive_t archive(build_zip({{.name = "D.BIN", .data = data},
                                 {.name = "S.BIN", .data = data, .method = 0},
                                 {.name = "I.BIN", .data = data, .method = 6, .flags = 6, .packed = encoder.encode(data)},
                                 {.name = "BAD.BIN", .data = data, .wrong_crc = true}}));
    filesystem_zip_t& zip = archive.zip;
    for (const char* name : {"D.BIN", "S.BIN", "I.BIN"}) {
        SCOPED_TRACE(name);
        auto file = zip.open_once(name);
        ASSERT_NE(file, nullptr);
        std::string bytes;
        EXPECT_EQ(read_to_end(*file, &bytes), data.size());
        EXPECT_TRUE(bytes == data);
        // The index refers to decoded bytes without keeping them alive. They count as expired even
        // though file is still open, so this way of opening leaves nothing for others to share.
        EXPECT_TRUE(zip.find_member(name)->bytes.expired());
    }
    // A member read to its end is checked as when it is cached.
    auto bad = zip.open_once("BAD.BIN");
    // Reading 100,000 bytes takes two pieces of 64 KiB, yet not even the first arrives: the check
    // comes before any byte is delivered.
    EXPECT_EQ(read_to_end(*bad), 0u);
    EXPECT_EQ(zip.open_once("NONE"), nullptr);
    // A cached member is looked at in its cache.
    zip.open("D.BIN", 0);
    EXPECT_EQ(read_path(zip, "D.BIN"), data);
    EXPECT_EQ(read_to_end(*zip.open_once("D.BIN")), data.size());
}

// Whether the file reads as `size` zero bytes from its start.
bool reads_zeros(zul::file_interface_t& file, uint64_t size) {
    std::vector<uint8_t> piece(65536);
    uint64_t total = 0;
    for (uint32_t got; (got = file.read(piece.data(), uint32_t(piece.size()))) != 0; total += got)
        if (std::any_of(piece.begin(), piece.begin() + got, [](uint8_t b) { return b != 0; }))
            return false;
    return total == size;
}

// Members no file holds open stay within a total, the most recently opened
// first; one dropped is decoded and checked again when next opened.
TEST(filesystem_zip, closed_members_share_a_bounded_total) {
    // The largest size that is still cached, so that few members are enough to fill the total.
    constexpr uint32_t size = 32u << 20;
    uint32_t crc = 0;
    const std::vector<uint8_t> packed = deflate_zeros(size, crc);
    std::vector<zip_member_t> members;
    for (int i = 0; i < 24; ++i)
        members.push_back({.name = "Z" + std::to_string(i), .packed = packed, .crc = crc, .declared_size = size});
    members.push_back({.name = "BAD", .packed = packed, .crc = crc ^ 1, .declared_size = size});
    archive_t archive(build_zip(members));
    filesystem_zip_t& zip = archive.zip;
    // True while either the cache or an open file keeps the member's decoded bytes alive.
    const auto held = [&](const char* name) { return !zip.find_member(name)->bytes.expired(); };

    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        // Decoding checked the CRC; the bytes are read where they come again.
        auto file = zip.open(members[i].name.c_str(), 0);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->size(), size);
        EXPECT_LE(zip.kept_bytes(), filesystem_zip_t::kept_limit);
    }
    // Of 24 members opened in turn, the last two remain: 2 * 32 MiB = 64 MiB.
    EXPECT_EQ(zip.kept_bytes(), 2 * uint64_t(size));
    EXPECT_TRUE(held("Z23") && held("Z22"));
    EXPECT_FALSE(held("Z21"));

    // An open member stays past the total, its files sharing the bytes.
    auto first = zip.open("Z0", 0);
    for (const char* name : {"Z1", "Z2", "Z3"})
        zip.open(name, 0);
    // Three other members were opened since, and the cache has room for two, so Z0 is still here
    // only because first holds it.
    EXPECT_TRUE(held("Z0"));
    EXPECT_LE(zip.kept_bytes(), filesystem_zip_t::kept_limit);
    auto second = zip.open("Z0", 0);
    EXPECT_TRUE(reads_zeros(*first, size) && reads_zeros(*second, size));
    first.reset();
    second.reset();
    // With both files closed nothing but the cache can keep Z0, and these two opens take up its
    // whole room.
    zip.open("Z4", 0);
    zip.open("Z5", 0);
    EXPECT_FALSE(held("Z0"));
    EXPECT_TRUE(reads_zeros(*zip.open("Z0", 0), size));
    // A failed check is not remembered as a decoded member, so the second open decodes again and
    // fails in the same way.
    for (int attempt = 0; attempt < 2; ++attempt)
        EXPECT_EQ(error_text([&] { zip.open("BAD", 0); }), "CRC mismatch on decompressed data");
}

TEST(filesystem_zip, a_streamed_host_member_outlives_its_archive) {
    // Declared first and so destroyed last, after the file that still reads from an archive in
    // this folder.
    temp_folder_t folder;
    uint32_t crc = 0;
    // At 33 MiB the member is streamed, so its data is still to be read from the host file after
    // the mount is gone. As above, .packed must come before .crc, which it fills in.
    write_host_file(folder / "big.zip", build_zip({{.name = "BIG.BIN", .packed = deflate_zeros(33u << 20, crc),
                                                    .crc = crc, .declared_size = 33u << 20}}));
    auto zip = std::make_unique<filesystem_zip_t>(folder / "big.zip", "");
    auto file = zip->open("BIG.BIN", 0);
    zip.reset();
    EXPECT_EQ(read_to_end(*file), 33u << 20);
}

TEST(filesystem_zip, a_missing_archive_is_an_error) {
    temp_folder_t folder;
    EXPECT_THROW(filesystem_zip_t(folder / "none.zip", ""), zul::file_error_t);
}

TEST(filesystem_zip, host_archives_open_by_path) {
    temp_folder_t folder;
    write_host_file(folder / "game.zip", build_zip({{.name = "GAME.EXE", .data = "MZ"}}));
    filesystem_zip_t zip(folder / "game.zip", "");
    // Without a name argument the mount is called by its host path.
    EXPECT_EQ(zip.name(), (folder / "game.zip").string());
    EXPECT_EQ(read_path(zip, "game.exe"), "MZ");
}

TEST(filesystem_zip, imploded_members_decode) {
    // The repeating words give the encoder earlier text to refer back to, while the changing
    // numbers keep some bytes that have to be coded singly.
    std::string data;
    for (int i = 0; i < 3000; ++i)
        data += "line " + std::to_string(i % 97) + (i % 5 ? " text\n" : " other words\n");
    // Bits 2 and 4 each switch one encoder option, so these four values cover every combination.
    for (uint16_t flags : {0, 2, 4, 6}) {
        SCOPED_TRACE(flags);
        implode_encoder_t encoder(flags & 2, flags & 4);
        archive_t archive(build_zip({{.name = "I.DAT", .data = data, .method = 6, .flags = flags,
                                      .packed = encoder.encode(data)}}));
        EXPECT_EQ(read_path(archive.zip, "I.DAT"), data);
    }
}

}  // namespace
