// Many threads on one collection: a host folder, a RAM tree and a remap
// back into the same collection (which re-enters its lock), while another
// thread keeps changing sub-folder mounts.

#include <atomic>
#include <cstdio>
#include <map>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

#include "fs/filesystem_diskpath.h"
#include "fs/filesystem_ramfiles.h"
#include "fs/filesystem_remap.h"
#include "fs_test_support.h"

namespace {

using namespace fs_test;
using dirent_t = filesystem_base_t::dirent_t;

// Eight workers write, read back, list and sometimes remove files through three drives while a
// mounter thread adds, toggles and unmounts RAM trees below C:\MISC. A worker uses only folders
// named after its own number, so no other worker can change what it expects. Each one notes its
// last text per path, or an empty optional after a remove, in its own element of `expected`. Once
// all threads are joined, the main thread compares the drives with those notes.
TEST(collection_concurrency, every_file_holds_what_its_thread_wrote) {
    temp_folder_t folder;
    filesystem_collection_t drives;
    drives.add_mount("C:\\", std::make_unique<filesystem_diskpath_t>(folder.root), 0, true);
    drives.add_mount("R:\\", std::make_unique<filesystem_ramfiles_t>("ram"), 0, true);
    drives.add_mount("D:\\", std::make_unique<filesystem_remap_t>(drives, "C:\\VIA"), 0, true);

    constexpr int threads = 8, operations = 200;
    const char* const roots[] = {"C:\\", "R:\\", "D:\\"};
    // Sized before the threads start and never resized, so each worker's reference into it stays
    // valid and needs no lock.
    std::vector<std::map<std::string, std::optional<std::string>>> expected(threads);
    std::atomic<bool> done{false};

    // Bounded: ids wrap at 16 bits, and a reused id would unmount another drive.
    std::thread mounter([&] {
        for (int k = 0; !done && k < 5000; ++k) {
            std::string point = "C:\\MISC\\S" + std::to_string(k % 4);
            int16_t fsid = drives.add_mount(point.c_str(), std::make_unique<filesystem_ramfiles_t>("sub"), 0, k % 2);
            drives.set_disabled(uint16_t(fsid), true);
            drives.set_disabled(uint16_t(fsid), false);
            drives.unmount(uint16_t(fsid));
        }
    });

    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            auto& mine = expected[t];
            for (int i = 0; i < operations; ++i) {
                // The three roots and five names give 15 paths per thread. With t = 3, i = 41
                // writes D:\T3\F1.DAT with the text 03-0041.
                std::string folder_path = std::string(roots[i % 3]) + "T" + std::to_string(t);
                std::string path = folder_path + "\\F" + std::to_string(i % 5) + ".DAT";
                char text[16];
                std::snprintf(text, sizeof text, "%02d-%04d", t, i);  // one length: RAM files keep old bytes
                if (auto file = drives.open(path.c_str(), 2)) {
                    write_text(*file, text);
                } else {
                    ADD_FAILURE() << "cannot create " << path;
                    // Skips the note too, so `mine` still holds what the last successful round
                    // left.
                    continue;
                }
                mine[path] = text;
                // The writing handle went out of scope with the if above, so this reads through a
                // fresh one.
                auto file = drives.open(path.c_str(), 0);
                EXPECT_TRUE(file && read_all(*file) == text) << path;
                std::vector<dirent_t> entries;
                drives.list((folder_path + "\\*.DAT").c_str(), entries, false);
                EXPECT_FALSE(entries.empty()) << folder_path;
                // Must come after the listing, which counts on the file being there.
                if (i % 7 == 0) {
                    EXPECT_TRUE(drives.remove(path.c_str())) << path;
                    mine[path] = std::nullopt;
                }
            }
        });
    for (auto& worker : workers)
        worker.join();
    // Set only after the workers are joined, so the mounter can go on changing mounts while they
    // run, up to its own limit.
    done = true;
    mounter.join();

    for (const auto& mine : expected)
        for (const auto& [path, text] : mine) {
            auto file = drives.open(path.c_str(), 0);
            // Paths were last used in rounds 185 to 199, of which 189 and 196 removed theirs. So
            // each thread expects C:\..\F4.DAT and R:\..\F1.DAT to be gone and 13 files to remain.
            if (!text)
                EXPECT_EQ(file, nullptr) << path;
            else
                EXPECT_TRUE(file && read_all(*file) == *text) << path;
        }
}

}  // namespace
