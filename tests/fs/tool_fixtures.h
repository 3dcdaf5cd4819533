#pragma once

// Fixtures made by real image and archive tools at test time, and the
// comparison of what a mount shows with the host tree they were made from.
// A test whose tool is missing skips with a message.

#include <cctype>
#include <cstdlib>
#include <map>
#include <string>

#include "fs/filesystem_collection.h"
#include "fs_test_support.h"

namespace fs_test {

// Tools write times through the C library: pin the zone and the locale.
inline void pin_tool_environment() {
    setenv("TZ", "UTC", 1);
    setenv("LC_ALL", "C", 1);
    setenv("MTOOLS_SKIP_CHECK", "1", 1);
    tzset();
}

inline bool have_tool(const std::string& name) {
    return std::system(("command -v " + name + " > /dev/null 2>&1").c_str()) == 0;
}

#define REQUIRE_TOOL(name)                                 \
    do {                                                   \
        if (!fs_test::have_tool(name))                     \
            GTEST_SKIP() << name << " is not installed";   \
    } while (0)

// Runs a shell command quietly; true when it succeeds.
inline bool run_tool(const std::string& command) {
    return std::system(("(" + command + ") > /dev/null 2>&1").c_str()) == 0;
}

inline std::string quoted(const stdfs::path& path) { return "'" + path.string() + "'"; }

inline std::string upper(std::string text) {
    for (char& c : text)
        c = char(std::toupper(uint8_t(c)));
    return text;
}

// Upper-cased relative path ('\'-separated) to contents; a folder maps to
// "<dir>". Names compare without case in every file system, so upper case
// lets a Joliet or VFAT tree be compared with an 8.3 one.
using tree_t = std::map<std::string, std::string>;

inline tree_t host_tree(const stdfs::path& folder) {
    tree_t tree;
    for (const auto& entry : stdfs::recursive_directory_iterator(folder)) {
        std::string name = stdfs::relative(entry.path(), folder).string();
        for (char& c : name)
            c = c == '/' ? '\\' : c;
        tree[upper(name)] = entry.is_directory() ? "<dir>" : read_host_file(entry.path());
    }
    return tree;
}

// Every file and folder below `root` ("D:\"), read through the collection;
// volume labels and long-name slots are not files. A listed size that
// differs from the bytes read shows as a mismatch.
inline void walk_mounted(filesystem_collection_t& drives, const std::string& root, const std::string& relative,
                         tree_t& tree) {
    std::vector<filesystem_base_t::dirent_t> entries;
    drives.list(dospath_t((root + relative + "*.*").c_str()), entries, false);
    for (const auto& entry : entries) {
        std::string name = entry.name.c_str();
        if (name == "." || name == ".." || (entry.attributes & filesystem_base_t::ATTRIB_VOLUME))
            continue;
        std::string path = upper(relative + name);
        if (entry.attributes & filesystem_base_t::ATTRIB_DIRECTORY) {
            tree[path] = "<dir>";
            walk_mounted(drives, root, path + "\\", tree);
            continue;
        }
        auto file = drives.open(dospath_t((root + path).c_str()), 0);
        std::string bytes = file ? read_all(*file) : "<cannot open>";
        tree[path] = bytes.size() == entry.size ? bytes : "<listed size " + std::to_string(entry.size) + ">";
    }
}

// What one tree has and the other lacks or holds otherwise, one name a line;
// empty when they agree.
inline std::string tree_difference(const tree_t& expected, const tree_t& actual) {
    std::string lines;
    for (const auto& [path, bytes] : expected) {
        auto found = actual.find(path);
        if (found == actual.end())
            lines += "missing " + path + "\n";
        else if (found->second != bytes)
            lines += "differs " + path + " (" + std::to_string(found->second.size()) + " bytes, expected " +
                     std::to_string(bytes.size()) + ")\n";
    }
    for (const auto& entry : actual)
        if (!expected.count(entry.first))
            lines += "extra " + entry.first + "\n";
    return lines;
}

inline tree_t mounted_tree(filesystem_collection_t& drives, const std::string& root = "D:\\") {
    tree_t tree;
    walk_mounted(drives, root, "", tree);
    return tree;
}

// A source tree with the shapes that matter to every reader: a crowded
// folder (more entries than one directory sector holds), nesting, an empty
// file and a program, all with 8.3 names so every format keeps them.
inline void write_game_tree(const stdfs::path& folder) {
    write_host_file(folder / "GAME.EXE", "MZ" + std::string(3000, 'g'));
    write_host_file(folder / "EMPTY.DAT", "");
    write_host_file(folder / "DATA/X.BIN", std::string(5000, 'x') + "end");
    write_host_file(folder / "DATA/LEVELS/DEEP/LEVEL1.MAP", "deep");
    for (int i = 0; i < 45; ++i)
        write_host_file(folder / ("CROWD/FILE" + std::to_string(i) + ".TXT"), std::string(size_t(i) * 37, char('a' + i % 26)));
}

}  // namespace fs_test
