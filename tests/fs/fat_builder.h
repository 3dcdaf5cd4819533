/*
 * Builds a floppy image in memory, one directory entry and one cluster chain at a time. The
 * constructor fills in the boot sector fields and the first two FAT entries; after that each added
 * node takes the next free clusters and the next free slot in its parent. A folder must therefore
 * be added before anything inside it. Tests take the finished image from `bytes()`, or first
 * change it through `set_fat`, `put16`, `put32` and the recorded offsets.
 */
#pragma once

// Writes small FAT12 floppy images for the tests. Files and folders take
// clusters in the order they are added; the offsets of every directory
// entry and the first cluster of every node are kept so that tests can
// damage the image on purpose.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fs_test {

// The defaults fit together: 1 boot sector, 2 x 9 FAT sectors and 14 root sectors (224 entries of
// 32 bytes) leave 2847 sectors for data.
struct fat_geometry_t {
    uint32_t total_sectors = 2880;  // 1.44 MB
    uint8_t sectors_per_cluster = 1;
    uint8_t fats = 2;
    uint16_t root_entries = 224;
    uint16_t fat_sectors = 9;
};

class fat_builder_t {
public:
    // `image` is declared before `g` and so is initialized first; that is why its size comes from
    // the parameter and not from `g`.
    explicit fat_builder_t(fat_geometry_t geometry = {}) : image(size_t(geometry.total_sectors) * 512), g(geometry) {
        put16(0x0B, 512);
        image[0x0D] = g.sectors_per_cluster;
        put16(0x0E, 1);
        image[0x10] = g.fats;
        put16(0x11, g.root_entries);
        put16(0x16, g.fat_sectors);
        set_fat(0, 0xFF0);
        set_fat(1, 0xFFF);
        root_next = root_start();
    }

    // `parent` is "" for the root or the path of a folder added before.
    void add_folder(const std::string& parent, const std::string& name83, uint16_t time = 0, uint16_t date = 0x5021) {
        // A folder gets a single cluster and never grows. With one sector per cluster that is 16
        // slots, two of them used by the dot entries, so a test may add 14 more.
        uint16_t cluster = allocate(1);
        std::string path = join(parent, name83);
        entry(parent, name83, 0x10, cluster, 0, time, date);
        folder_next[path] = cluster_offset(cluster);
        clusters[path] = cluster;
        // Written directly and not through `entry`, so the dot entries do not show up in
        // `entries`.
        write_entry(folder_next[path], ".          ", 0x10, cluster, 0, 0, 0);
        folder_next[path] += 32;
        write_entry(folder_next[path], "..         ", 0x10, 0, 0, 0, 0);
        folder_next[path] += 32;
    }

    // Adding the same name twice writes two directory entries, while the maps keep only the later
    // one.
    void add_file(const std::string& parent, const std::string& name83, const std::string& data, uint8_t attributes = 0x20,
                  uint16_t time = 0x6000, uint16_t date = 0x5021) {
        // Rounds up: with 512-byte clusters, 513 bytes need 2 and 512 need 1. An empty file needs
        // none and gets first cluster 0.
        uint32_t needed = uint32_t((data.size() + cluster_bytes() - 1) / cluster_bytes());
        uint16_t cluster = needed ? allocate(needed) : 0;
        entry(parent, name83, attributes, cluster, uint32_t(data.size()), time, date);
        clusters[join(parent, name83)] = cluster;
        // One plain run of bytes is enough because `allocate` hands out consecutive clusters.
        for (size_t i = 0; i < data.size(); ++i)
            image[cluster_offset(cluster) + i] = uint8_t(data[i]);
    }

    // Two 12-bit entries share three bytes, and every FAT copy gets the same change. Entry 3 with
    // value 0xABC starts from offset 515: the high half of byte 516 becomes 0xC and byte 517
    // becomes 0xAB. The low half of byte 516 belongs to entry 2 and is kept.
    void set_fat(uint32_t n, uint16_t value) {
        size_t o = 512 + n / 2 * 3;
        for (uint32_t copy = 0; copy < g.fats; ++copy, o += g.fat_sectors * 512u) {
            if (n % 2 == 0) {
                image[o] = uint8_t(value);
                image[o + 1] = uint8_t((image[o + 1] & 0xF0) | (value >> 8 & 0x0F));
            } else {
                image[o + 1] = uint8_t((image[o + 1] & 0x0F) | (value & 0x0F) << 4);
                image[o + 2] = uint8_t(value >> 4);
            }
        }
    }

    // Low byte first, as FAT stores its numbers.
    void put16(size_t offset, uint16_t v) { image[offset] = uint8_t(v), image[offset + 1] = uint8_t(v >> 8); }
    void put32(size_t offset, uint32_t v) { put16(offset, uint16_t(v)), put16(offset + 2, uint16_t(v >> 16)); }

    std::string bytes() const { return std::string(image.begin(), image.end()); }

    std::map<std::string, size_t> entries;      // path -> offset of its directory entry
    std::map<std::string, uint16_t> clusters;   // path -> first cluster
    std::vector<uint8_t> image;

private:
    // Turns the padded 11-character name into the key the maps use: parent DATA and "A       DAT"
    // give DATA\A.DAT. Tests look nodes up by this form.
    static std::string join(const std::string& parent, const std::string& name83) {
        std::string name = name83.substr(0, 8);
        name.erase(name.find_last_not_of(' ') + 1);
        std::string extension = name83.size() > 8 ? name83.substr(8) : "";
        extension.erase(extension.find_last_not_of(' ') + 1);
        if (!extension.empty())
            name += "." + extension;
        return parent.empty() ? name : parent + "\\" + name;
    }

    size_t root_start() const { return (1 + size_t(g.fats) * g.fat_sectors) * 512; }
    size_t cluster_bytes() const { return size_t(g.sectors_per_cluster) * 512; }
    size_t data_start() const { return root_start() + (g.root_entries * 32u + 511) / 512 * 512; }
    // Data clusters are numbered from 2. With the default geometry cluster 2 lies at offset 16896
    // and cluster 3 at 17408.
    size_t cluster_offset(uint16_t cluster) const { return data_start() + (cluster - 2u) * cluster_bytes(); }

    // Links the clusters into a chain and ends it with 0xFFF: three clusters from 5 on give 5 ->
    // 6, 6 -> 7, 7 -> end. A count of 0 would return a cluster that is still free, so `add_file`
    // does not call it for empty files.
    uint16_t allocate(uint32_t count) {
        uint16_t first = next_cluster;
        for (uint32_t i = 0; i < count; ++i, ++next_cluster)
            set_fat(next_cluster, i + 1 < count ? uint16_t(next_cluster + 1) : 0xFFF);
        return first;
    }

    void entry(const std::string& parent, std::string name83, uint8_t attributes, uint16_t cluster, uint32_t size,
               uint16_t time, uint16_t date) {
        name83.resize(11, ' ');
        // A reference, so the step at the end moves the parent's own position. `at` throws when
        // the parent was never added.
        size_t& next = parent.empty() ? root_next : folder_next.at(parent);
        entries[join(parent, name83)] = next;
        write_entry(next, name83, attributes, cluster, size, time, date);
        next += 32;
    }

    // Leaves the slot position alone; callers move it on by 32 themselves.
    void write_entry(size_t offset, const std::string& name83, uint8_t attributes, uint16_t cluster, uint32_t size,
                     uint16_t time, uint16_t date) {
        for (size_t i = 0; i < 11; ++i)
            image[offset + i] = uint8_t(i < name83.size() ? name83[i] : ' ');
        image[offset + 0x0B] = attributes;
        put16(offset + 0x16, time);
        put16(offset + 0x18, date);
        put16(offset + 0x1A, cluster);
        put32(offset + 0x1C, size);
    }

    fat_geometry_t g;
    uint16_t next_cluster = 2;
    size_t root_next = 0;
    // Path of a folder -> offset of its next free slot.
    std::map<std::string, size_t> folder_next;
};

}  // namespace fs_test
