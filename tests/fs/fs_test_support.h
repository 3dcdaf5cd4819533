#pragma once

// Helpers shared by the file-system tests: fresh host folders, whole-file
// reads and writes through the host and through file interfaces.

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <pthread.h>

#include "fs/filesystem_base.h"
#include "lib/exception.h"
#include "lib/file.h"

namespace fs_test {

namespace stdfs = std::filesystem;

// A new, empty host folder, removed with everything in it at the end.
class temp_folder_t {
public:
    temp_folder_t() {
        std::string pattern = (stdfs::temp_directory_path() / "velmox-fs-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root = pattern;
    }
    ~temp_folder_t() {
        std::error_code error;
        stdfs::remove_all(root, error);
    }
    temp_folder_t(const temp_folder_t&) = delete;
    temp_folder_t& operator=(const temp_folder_t&) = delete;

    stdfs::path operator/(const std::string& relative) const { return root / relative; }

    stdfs::path root;
};

inline void write_host_file(const stdfs::path& path, const std::string& contents) {
    stdfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

inline std::string read_host_file(const stdfs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every path below a folder, relative to it.
inline std::set<std::string> tree_of(const stdfs::path& folder) {
    std::set<std::string> paths;
    for (const auto& entry : stdfs::recursive_directory_iterator(folder))
        paths.insert(stdfs::relative(entry.path(), folder).string());
    return paths;
}

inline std::string read_all(zul::file_interface_t& file) {
    std::string contents(file.size(), '\0');
    file.seek(0);
    uint32_t n = file.read(reinterpret_cast<uint8_t*>(contents.data()), uint32_t(contents.size()));
    contents.resize(n);
    return contents;
}

// A file's whole contents through a file system, or "<none>" when it does
// not open.
inline std::string read_path(filesystem_base_t& tree, const char* path) {
    auto file = tree.open(path, 0);
    return file ? read_all(*file) : "<none>";
}

inline uint32_t write_text(zul::file_interface_t& file, const std::string& text) {
    return file.write(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
}

// The text of the `exception_t` that `work` ends with, or "<no error>".
template <typename exception_t = zul::string_exception_t, typename work_t>
std::string error_text(work_t&& work) {
    try {
        work();
    } catch (const exception_t& error) {
        return error.what();
    }
    return "<no error>";
}

// Runs `work` on a thread of its own with a host stack of `bytes`, as small
// as the stack of the thread that mounts images, and gives back what it
// threw: a walk whose depth a file chooses overflows it instead.
template <typename work_t>
void run_on_stack(size_t bytes, work_t&& work) {
    struct call_t {
        work_t& work;
        std::exception_ptr thrown;
    } call{work, nullptr};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, bytes);
    pthread_t thread;
    const int made = pthread_create(
        &thread, &attributes,
        [](void* argument) -> void* {
            auto& call = *static_cast<call_t*>(argument);
            try {
                call.work();
            } catch (...) {
                call.thrown = std::current_exception();
            }
            return nullptr;
        },
        &call);
    pthread_attr_destroy(&attributes);
    ASSERT_EQ(made, 0);
    pthread_join(thread, nullptr);
    if (call.thrown)
        std::rethrow_exception(call.thrown);
}

}  // namespace fs_test
