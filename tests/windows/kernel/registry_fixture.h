#pragma once

// A registry over a drive C: of a fake RAM layer, whose writes and renames
// the tests can make fail, on a host that records warnings.

#include "tests/fs/fake_layer.h"
#include "tests/machine/fake_host.h"

#include "fs/filesystem_collection.h"
#include "lib/file.h"
#include "windows/kernel/registry.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace windows_test {

using registry_t = windows::registry_t;
using text_t = registry_t::text_t;
using value_t = registry_t::value_t;
using bytes_t = std::vector<uint8_t>;

inline value_t dword(uint32_t number)
{
    return {registry_t::reg_dword, {uint8_t(number), uint8_t(number >> 8), uint8_t(number >> 16), uint8_t(number >> 24)}};
}

// The file form of a text: its units, little-endian.
inline bytes_t file_bytes(const std::u16string& text)
{
    bytes_t bytes;
    for (char16_t unit : text) {
        bytes.push_back(uint8_t(unit));
        bytes.push_back(uint8_t(unit >> 8));
    }
    return bytes;
}

class registry_fixture_t : public ::testing::Test {
protected:
    registry_fixture_t()
    {
        layer = fs_test::mount_fake_layer(drives, "C:\\");
        registry.host = &host;
    }

    bool exists(const char* path) { return drives.exists(dospath_t(path)); }
    bytes_t read(const char* path)
    {
        std::unique_ptr<zul::file_interface_t> file = drives.open(dospath_t(path), 0);
        if (!file)
            return {};
        bytes_t bytes(size_t(file->size()));
        file->read(bytes.data(), uint32_t(bytes.size()));
        return bytes;
    }
    void write(const char* path, const bytes_t& bytes)
    {
        std::unique_ptr<zul::file_interface_t> file = drives.open(dospath_t(path), 2);
        ASSERT_TRUE(file);
        ASSERT_EQ(file->write(bytes.data(), uint32_t(bytes.size())), bytes.size());
    }
    // A registry file of the header and `body`.
    void write_registry(const std::u16string& body, const char* path = "C:\\REGISTRY.REG")
    {
        write(path, file_bytes(u"\uFEFFREGEDIT4\r\n" + body));
    }
    // The names of the files in C:\ of `c_drive`, as it lists them.
    static std::vector<std::string> files_in(filesystem_collection_t& c_drive)
    {
        std::vector<filesystem_base_t::dirent_t> entries;
        c_drive.list(dospath_t("C:\\*.*"), entries, false);
        std::vector<std::string> names;
        for (const filesystem_base_t::dirent_t& entry : entries)
            names.push_back(entry.name.text().c_str());
        return names;
    }
    // The names of the files in C:\ of the test's drives.
    std::vector<std::string> files() { return files_in(drives); }
    // The tree a fresh registry reads from the drive.
    registry_t::key_map_t reload()
    {
        registry_t fresh;
        fresh.load(drives);
        return fresh.keys;
    }

    machine_test::fake_host_t host;
    filesystem_collection_t drives;
    fs_test::fake_layer_t* layer = nullptr;
    registry_t registry;
};

} // namespace windows_test
