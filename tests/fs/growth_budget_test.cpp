// The growth budget of writable host folders, through a collection's host
// folders and by itself for its questions to the host.

#include "fs/growth_budget.h"

#include <gtest/gtest.h>

#include "fs/filesystem_collection.h"
#include "fs_test_support.h"

namespace {

using namespace fs_test;

// Written through at once, as the Windows files are, so the other handle
// sees the end.
uint32_t write_at(zul::file_interface_t& file, uint64_t position, uint32_t count) {
    const std::string bytes(count, 'x');
    file.seek(position);
    const uint32_t written = file.write(reinterpret_cast<const uint8_t*>(bytes.data()), count);
    file.sync();
    return written;
}

// Two host folders share the collection's 1,000 bytes; each file's end is
// asked at its write, so a second handle's growth is not counted twice.
TEST(growth_budget, writes_move_ends_within_the_bound_and_frees_come_back) {
    temp_folder_t first, second;
    filesystem_collection_t drives;
    drives.mount("C:", first.root, "", 0, false);
    drives.mount("D:", second.root, "", 0, false);
    growth_budget_t& budget = drives.growth_budget();
    budget.set_limits({.growth = 1000, .host_reserve = 0});

    auto a = drives.open("C:\\A.BIN", 2);
    auto again = drives.open("C:\\A.BIN", 1);
    auto b = drives.open("D:\\B.BIN", 2);
    ASSERT_TRUE(a && again && b);
    struct row_t {
        const char* what;
        zul::file_interface_t* file;
        uint64_t position;
        uint32_t count, written;
        int64_t grown;
    };
    const row_t rows[] = {
        {"a new end", a.get(), 0, 300, 300, 300},
        {"inside the end", again.get(), 100, 200, 200, 300},
        {"past the other handle's end", again.get(), 200, 200, 200, 400},
        {"a far seek's gap counts", b.get(), 200, 100, 100, 700},
        {"cut at the bound", b.get(), 300, 500, 300, 1000},
        {"nothing past it", a.get(), 400, 1, 0, 1000},
        {"still inside an end", a.get(), 0, 400, 400, 1000},
        {"a gap past the bound", a.get(), 2000, 1, 0, 1000},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(write_at(*row.file, row.position, row.count), row.written);
        EXPECT_EQ(budget.grown(), row.grown);
    }
    a.reset();
    again.reset();
    b.reset();
    EXPECT_EQ(std::filesystem::file_size(first / "A.BIN") + std::filesystem::file_size(second / "B.BIN"), 1000u);

    write_host_file(first / "OLD.BIN", std::string(50, 'o'));
    EXPECT_TRUE(drives.rename("C:\\OLD.BIN", "C:\\A.BIN"));  // replaces OLD.BIN's 50
    EXPECT_EQ(budget.grown(), 950);
    EXPECT_TRUE(drives.open("C:\\OLD.BIN", 2));  // empties A.BIN's 400
    EXPECT_EQ(budget.grown(), 550);
    EXPECT_TRUE(drives.remove("D:\\B.BIN"));
    EXPECT_EQ(budget.grown(), -50);
    EXPECT_TRUE(drives.open("C:\\OLD.BIN", 0));
    EXPECT_EQ(budget.grown(), -50);
}

// The host keeps a file removed or replaced while a handle, of any mode,
// has it open: its size counts, what is written after included, until its
// last handle closes.
TEST(growth_budget, a_file_removed_or_replaced_while_open_counts_until_its_last_handle_closes) {
    temp_folder_t folder;
    filesystem_collection_t drives;
    drives.mount("C:", folder.root, "", 0, false);
    growth_budget_t& budget = drives.growth_budget();
    budget.set_limits({.growth = 1000, .host_reserve = 0});

    auto writer = drives.open("C:\\A.BIN", 2);
    ASSERT_TRUE(writer);
    EXPECT_EQ(write_at(*writer, 0, 300), 300u);
    auto reader = drives.open("C:\\A.BIN", 0);
    ASSERT_TRUE(reader);
    EXPECT_TRUE(drives.remove("C:\\A.BIN"));
    EXPECT_EQ(budget.grown(), 300);
    EXPECT_EQ(write_at(*writer, 300, 100), 100u);
    writer.reset();
    EXPECT_EQ(budget.grown(), 400) << "the reader still holds the file";
    reader.reset();
    EXPECT_EQ(budget.grown(), 0);

    auto replaced = drives.open("C:\\B.BIN", 2);
    ASSERT_TRUE(replaced);
    EXPECT_EQ(write_at(*replaced, 0, 200), 200u);
    write_host_file(folder / "C.BIN", std::string(50, 'c'));
    EXPECT_TRUE(drives.rename("C:\\B.BIN", "C:\\C.BIN"));
    EXPECT_EQ(budget.grown(), 200);
    EXPECT_EQ(write_at(*replaced, 200, 900), 800u);
    replaced.reset();
    EXPECT_EQ(budget.grown(), 0);
}

// One handle empties the file again and again while another refills it
// from where it stands, its bytes sent out or still held: the growth counted
// stays the file's size, so the loop wins no room.
TEST(growth_budget, a_refill_after_another_handle_emptied_the_file_is_counted_whole) {
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "sent out" : "held");
        temp_folder_t folder;
        filesystem_collection_t drives;
        drives.mount("C:", folder.root, "", 0, false);
        growth_budget_t& budget = drives.growth_budget();
        budget.set_limits({.host_reserve = 0});
        auto writer = drives.open("C:\\LOOP.BIN", 2);
        ASSERT_TRUE(writer);
        const std::string bytes(100, 'x');
        for (int round = 1; round <= 3; ++round) {
            ASSERT_EQ(writer->write(reinterpret_cast<const uint8_t*>(bytes.data()), 100), 100u);
            if (sent)
                writer->sync();
            ASSERT_TRUE(drives.open("C:\\LOOP.BIN", 2));
        }
        writer->sync();
        EXPECT_EQ(int64_t(std::filesystem::file_size(folder / "LOOP.BIN")), budget.grown());
    }
}

// Small writes ask the host once a step; a write that would leave less than
// the reserve is cut to what leaves it, and the next one asks again.
TEST(growth_budget, the_host_is_asked_once_a_step_and_keeps_its_reserve) {
    uint64_t free_bytes = 10'000;
    int asked = 0;
    growth_budget_t budget({.host_reserve = 1000, .check_step = 1000}, [&](const std::filesystem::path& folder) {
        EXPECT_EQ(folder, "/games");
        ++asked;
        return free_bytes;
    });
    for (int k = 0; k < 100; ++k)
        EXPECT_EQ(budget.take("/games", 10 * k, 10 * k, 10), 10u);
    EXPECT_EQ(asked, 1);
    // An overwrite counts toward the step too: it may fill a gap.
    EXPECT_EQ(budget.take("/games", 5000, 0, 10), 10u);
    EXPECT_EQ(asked, 2);
    free_bytes = 1005;
    EXPECT_EQ(budget.take("/games", 0, 0, 2000), 5u);
    free_bytes = 1000;
    EXPECT_EQ(budget.take("/games", 5, 5, 1), 0u);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(budget.grown(), 1000 + 5);
}

}  // namespace
