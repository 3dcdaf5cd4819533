// File searches: what the drive collection lists, as records of both
// forms, taken once at FindFirstFile, and the budget open searches share.

#include "tests/windows/kernel/files_fixture.h"

#include "windows/kernel/filefind.h"

#include <set>
#include <vector>

namespace windows_test {
namespace {

// Runs searches through FindFirstFile, FindNextFile and FindClose and checks the records they
// write into guest memory. The pattern goes to the start of the scratch area and the record to a
// fixed offset, where each successful step overwrites the one before; a name must therefore be
// taken out before the next call. `names_of` walks a whole search this way and closes it, while
// the other tests hold handles open to look at single fields, the snapshot and the shared budget.
constexpr uint32_t invalid = 0xFFFFFFFF;

struct file_search : files_fixture_t {
    static constexpr uint32_t record = 0x1000;

    // The names a whole search delivers, and its handle's final answers.
    std::set<std::string> names_of(const std::string& pattern)
    {
        // A set, because the order in which a search delivers its names is not part of what is
        // tested.
        std::set<std::string> names;
        const result_t first = call("FindFirstFileA", {put(at(0), pattern), at(record)});
        if (first.eax == invalid) {
            // A pattern without a match fails with 2, ERROR_FILE_NOT_FOUND, and leaves no handle
            // to close. A pattern in a missing folder must give the same error.
            EXPECT_EQ(first.error, 2u);
            return names;
        }
        // FindFirstFile has already delivered the first entry, so it is taken before the loop asks
        // for the next.
        names.insert(text(at(record + 44)));
        while (call("FindNextFileA", {first.eax, at(record)}).eax == 1)
            names.insert(text(at(record + 44)));
        EXPECT_EQ(call("FindClose", {first.eax}).eax, 1u);
        return names;
    }
    uint32_t u32_at(uint32_t offset) const { return get32(at(record + offset)); }
};

TEST_F(file_search, patterns_match_as_windows_does)
{
    for (const char* name : {"README", "FILE.TXT", "FILE1.TXT", "FILE22.TXT", "DATA.DAT"})
        write_file(std::string("GAME\\") + name, "x");
    std::filesystem::create_directories(host_path("GAME\\SAVES"));
    using names_t = std::set<std::string>;
    // "*.*" also matches README, which has no dot, and the folder SAVES; no "." or ".." entry is
    // listed.
    EXPECT_EQ(names_of("*.*"), (names_t{"README", "FILE.TXT", "FILE1.TXT", "FILE22.TXT", "DATA.DAT", "SAVES"}));
    // The question mark stands for exactly one character: FILE.TXT has none in that place and
    // FILE22.TXT two.
    EXPECT_EQ(names_of("FILE?.TXT"), (names_t{"FILE1.TXT"}));
    EXPECT_EQ(names_of("c:\\game\\file*.txt"), (names_t{"FILE.TXT", "FILE1.TXT", "FILE22.TXT"}));
    EXPECT_EQ(names_of("NOTHING.*"), names_t{});
    EXPECT_EQ(names_of("C:\\MISSING\\*"), names_t{});
}

TEST_F(file_search, an_earlier_layer_hides_the_same_name_on_a_later_one)
{
    write_file("GAME\\SHARED.DAT", "front");
    fs_test::write_host_file(folder / "ro" / "GAME" / "shared.dat", "behind!");
    fs_test::write_host_file(folder / "ro" / "GAME" / "ONLY.DAT", "x");
    drives.mount("C:", folder / "ro", "", filesystem_collection_t::MOUNT_READ_ONLY, true);
    // Names are compared without regard to case, so "shared.dat" behind is hidden by "SHARED.DAT"
    // in front.
    EXPECT_EQ(names_of("*"), (std::set<std::string>{"SHARED.DAT", "ONLY.DAT"}));
    EXPECT_EQ(call("FindFirstFileA", {put(at(0), "SHARED.DAT"), at(record)}).eax != invalid, true);
    // The low half of the size tells the layers apart: "front" has 5 bytes, "behind!" has 7.
    EXPECT_EQ(u32_at(32), 5u);
}

TEST_F(file_search, records_carry_attributes_times_sizes_and_names)
{
    write_file("GAME\\A.BIN", std::string(0x7000, 'a'));
    std::filesystem::last_write_time(host_path("GAME\\A.BIN"), std::filesystem::file_time_type::clock::from_sys(
                                                                    std::chrono::sys_seconds(std::chrono::seconds(0))));
    // A filler other than zero shows which bytes the call writes and where it stops.
    std::memset(host(at(record)), 0xCC, 600);
    const result_t first = call("FindFirstFileA", {put(at(0), "A.BIN"), at(record)});
    ASSERT_NE(first.eax, invalid);
    EXPECT_EQ(u32_at(0), 0x80u);
    // Creation, access and write time all carry the host's write time. The Unix epoch is
    // 0x019DB1DED53E8000 in 100-nanosecond steps since 1601, low half first.
    for (uint32_t time : {4u, 12u, 20u}) {
        EXPECT_EQ(u32_at(time), 0xD53E8000u);
        EXPECT_EQ(u32_at(time + 4), 0x019DB1DEu);
    }
    EXPECT_EQ(u32_at(28), 0u);
    EXPECT_EQ(u32_at(32), 0x7000u);
    EXPECT_EQ(u32_at(36), 0u);
    EXPECT_EQ(u32_at(40), 0u);
    EXPECT_EQ(bytes(at(record + 44), 6), std::string("A.BIN\0", 6));
    // The name field has 260 bytes and the short name after it 14. Together they are 274, of which
    // all but the five letters must be zero.
    EXPECT_EQ(bytes(at(record + 44), 274), std::string("A.BIN") + std::string(269, '\0'));
    // The ANSI record ends at 44 + 274 = 318, and the byte after it must be untouched.
    EXPECT_EQ(host(at(record + 318))[0], 0xCC);

    std::filesystem::create_directories(host_path("GAME\\DIR"));
    std::memset(host(at(record)), 0xCC, 600);
    ASSERT_NE(call("FindFirstFileW", {put(at(0), u"DIR"), at(record)}).eax, invalid);
    EXPECT_EQ(u32_at(0), 0x10u);
    EXPECT_EQ(wide_text(at(record + 44)), u"DIR");
    // The wide name takes 520 bytes from offset 44, so the short name starts at 564; its 14
    // characters are 28 bytes and the record ends at 592.
    EXPECT_EQ(bytes(at(record + 564), 28), std::string(28, '\0'));
    EXPECT_EQ(host(at(record + 592))[0], 0xCC);
}

// The search is one snapshot; its end answers 18 for good; a handle of one
// form goes on in the other.
TEST_F(file_search, a_search_is_a_snapshot_continued_in_either_form)
{
    write_file("GAME\\ONE.DAT", "1");
    write_file("GAME\\TWO.DAT", "2");
    const result_t first = call("FindFirstFileA", {put(at(0), "*.DAT"), at(record)});
    ASSERT_NE(first.eax, invalid);
    write_file("GAME\\THREE.DAT", "3");
    std::filesystem::remove(host_path("GAME\\TWO.DAT"));
    std::set<std::string> names{text(at(record + 44))};
    // Whichever file came first, the other is still delivered, although TWO.DAT may be gone from
    // the host by now.
    ASSERT_EQ(call("FindNextFileW", {first.eax, at(record)}).eax, 1u);
    const std::u16string wide = wide_text(at(record + 44));
    names.insert(std::string(wide.begin(), wide.end()));
    EXPECT_EQ(names, (std::set<std::string>{"ONE.DAT", "TWO.DAT"}));
    // Asked twice, since the end must not wear off: 18 is ERROR_NO_MORE_FILES both times.
    for (int k = 0; k < 2; ++k) {
        const result_t end = call("FindNextFileA", {first.eax, at(record)});
        EXPECT_EQ(end.eax, 0u);
        EXPECT_EQ(end.error, 18u);
    }
    EXPECT_EQ(call("FindClose", {first.eax}).eax, 1u);
    const result_t again = call("FindClose", {first.eax});
    EXPECT_EQ(again.eax, 0u);
    EXPECT_EQ(again.error, 6u);
    const result_t not_search = call("FindNextFileA", {caller.handle(), at(record)});
    EXPECT_EQ(not_search.eax, 0u);
    EXPECT_EQ(not_search.error, 6u);
}

// Open searches of a large folder take from one budget, however little the
// files hold: past it FindFirstFile fails and writes no record, and a
// search closed gives its share back.
TEST_F(file_search, open_searches_share_a_budget_for_their_entries)
{
    for (int k = 0; k < 1000; ++k)
        write_file("GAME\\MANY\\" + std::string(200, 'N') + std::to_string(1000 + k), "");
    // The count is shared by all searches, so the test measures against what was held before it
    // began.
    const size_t before = windows::filefind_t::held_bytes();
    put(at(0), "MANY\\*");
    std::vector<uint32_t> searches;
    result_t refused{};
    // The cap ends the loop if no search is ever refused; the checks after it then fail.
    while (searches.size() < 4096) {
        const result_t first = call("FindFirstFileA", {at(0), at(record)});
        if (first.eax == invalid) {
            refused = first;
            break;
        }
        searches.push_back(first.eax);
    }
    ASSERT_FALSE(searches.empty());
    EXPECT_EQ(refused.eax, invalid);
    EXPECT_EQ(refused.error, 8u);
    // Every search lists the same folder, so the average is the cost of one.
    const size_t cost = (windows::filefind_t::held_bytes() - before) / searches.size();
    // The division rounds down to the number of whole searches that fit: with room for 10 and a
    // cost of 3, three would open and the fourth be refused.
    EXPECT_EQ(searches.size(), (windows::filefind_t::budget - before) / cost);
    std::memset(host(at(record)), 0xCC, 318);
    EXPECT_EQ(call("FindFirstFileA", {at(0), at(record)}).error, 8u);
    EXPECT_EQ(host(at(record))[0], 0xCC);

    EXPECT_EQ(call("FindClose", {searches.back()}).eax, 1u);
    // The room of one closed search is enough for exactly this one, which takes its place in the
    // list and is closed with the rest.
    searches.back() = call("FindFirstFileA", {at(0), at(record)}).eax;
    EXPECT_NE(searches.back(), invalid);
    for (uint32_t search : searches)
        call("FindClose", {search});
    EXPECT_EQ(windows::filefind_t::held_bytes(), before);
}

// An ANSI record holds the Windows-1252 bytes that CreateFileA reads back.
TEST_F(file_search, an_accented_name_comes_back_in_windows_1252_and_reopens)
{
    // Host names are UTF-8, where this letter takes two bytes; in Windows-1252 it is the single
    // byte E4.
    write_file("GAME\\Spiel_\xC3\xA4.sav", "saved");
    write_file("GAME\\\xE2\x82\xAC\xE4\xB8\xAD.sav", "x");
    const result_t first = call("FindFirstFileA", {put(at(0), "Spiel*"), at(record)});
    ASSERT_NE(first.eax, invalid);
    EXPECT_EQ(text(at(record + 44)), "Spiel_\xE4.sav");
    // The name is passed straight from the record, so the very bytes the search wrote must lead
    // back to the file.
    const result_t opened = call("CreateFileA", {at(record + 44), 0x80000000, 0, 0, 3, 0, 0});
    ASSERT_NE(opened.eax, invalid);
    EXPECT_EQ(call("GetFileSize", {opened.eax, 0}).eax, 5u);
    // The euro sign has a byte, the CJK character none.
    EXPECT_EQ(names_of("*.sav"), (std::set<std::string>{"Spiel_\xE4.sav", "\x80?.sav"}));
}

} // namespace
} // namespace windows_test
