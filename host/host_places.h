#pragma once

// Where the host looks for removable media and installed games; tests point
// these at fixtures.

#include "lib/string.h"

#include <cstdint>
#include <filesystem>
#include <vector>

struct host_places_t {
    std::filesystem::path mountinfo = "/proc/self/mountinfo";
    std::filesystem::path block_devices = "/sys/dev/block";
    std::filesystem::path home;  // empty: $HOME
};

// Removable mounts in the mount table's order, then the game store's library.
std::vector<zul::string_t<char>> find_game_search_roots(const host_places_t& places);

// A device is removable when its "removable" flag is 1, or its parent disk's
// is, for a partition.
bool is_removable_device(const std::filesystem::path& block_devices, uint32_t major, uint32_t minor);

// A mount-table field with its octal escapes ("\040" for a blank) decoded.
std::string decode_mount_field(const std::string& field);

struct volume_facts_t {
    bool queried = false;
    bool removable = false;
    bool read_only = false;
    uint64_t block_size = 0;
};
volume_facts_t query_volume(const std::filesystem::path& path, const std::filesystem::path& block_devices);
// A removable, read-only volume of 2,048-byte blocks.
bool is_cdrom_volume(const volume_facts_t& facts);
