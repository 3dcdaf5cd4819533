/*
 * Lays out and writes an ISO image in memory. `build` first gives every directory of each tree its
 * blocks, then gives the files theirs once, so both trees point at the same data. Only then does
 * it write the descriptors, directory records and contents, because these need the finished
 * extents and sizes. The passes share tables keyed by the addresses of the caller's nodes, so the
 * node tree must stay in place during a build. Afterwards the setters change the builder's own
 * `image`.
 */
#pragma once

// Writes small ISO 9660 images for the tests: a primary tree and, on
// request, a Joliet tree over the same file data. Every record's offset in
// the image is kept by path ("P:" or "J:" + path) so that tests can damage
// or bend the image afterwards.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fs_test {

// A file or folder, told apart by `directory` alone: `children` is ignored for a file and `data`
// for a folder.
struct iso_node_t {
    std::string name;  // stored as given; files get ";1" unless `raw_name`
    std::string data;
    std::vector<iso_node_t> children;
    bool directory = false;
    bool raw_name = false;
    std::string joliet_name;  // the Joliet tree's name when it differs
};

inline iso_node_t iso_file(std::string name, std::string data) { return {.name = std::move(name), .data = std::move(data)}; }
inline iso_node_t iso_folder(std::string name, std::vector<iso_node_t> children) {
    return {.name = std::move(name), .children = std::move(children), .directory = true};
}

class iso_builder_t {
public:
    static constexpr uint32_t block = 2048;
    // Years count from 1900, so this is 15 June 1995, 12:30:45, with no offset from GMT. Every
    // record carries it.
    uint8_t date[7] = {95, 6, 15, 12, 30, 45, 0};

    std::vector<uint8_t> build(const std::vector<iso_node_t>& root, bool joliet) {
        // Blocks 0 to 15 are the system area and descriptors start at 16. At most three are used,
        // so the directories can start at block 20.
        image.assign(size_t(block) * 20, 0);
        uint32_t next = 20;
        uint32_t primary_root = layout(root, false, next);
        uint32_t joliet_root = joliet ? layout(root, true, next) : 0;
        data_extent = next;
        assign_files(root, next);
        // The image gets its full size here because the writers below store by index and never
        // grow it.
        image.resize(size_t(next) * block, 0);

        descriptor(16, 1, root, false, primary_root);
        uint32_t terminator = 17;
        if (joliet)
            descriptor(terminator++, 2, root, true, joliet_root);
        image[size_t(terminator) * block] = 255;
        std::copy_n("CD001", 5, image.begin() + terminator * block + 1);

        // The root is its own parent.
        write_tree(root, false, primary_root, primary_root, "");
        if (joliet)
            write_tree(root, true, joliet_root, joliet_root, "");
        write_data(root);
        // The caller gets a copy. After `set_extent` or `set_size`, take the bytes from `image`
        // instead.
        return image;
    }

    // Stores the value twice in eight bytes, little-endian and then big-endian: 20 becomes 14 00
    // 00 00 00 00 00 14 in hex.
    void put32(size_t offset, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            image[offset + i] = uint8_t(value >> (8 * i));
            image[offset + 7 - i] = uint8_t(value >> (8 * i));
        }
    }
    // Bends the record of one tree only; the other tree's record for the same file keeps its
    // value. An unknown key makes `at` throw, and the root has no key.
    void set_extent(const std::string& key, uint32_t extent) { put32(records.at(key) + 2, extent); }
    void set_size(const std::string& key, uint32_t size) { put32(records.at(key) + 10, size); }

    std::vector<uint8_t> image;
    std::map<std::string, size_t> records;     // "P:DATA\X.BIN" -> offset of its record
    std::map<std::string, uint32_t> extents;   // directory and file extents by the same keys
    // The first block after all directories, where file data begins.
    uint32_t data_extent = 0;

private:
    struct placed_t {
        uint32_t extent, size;
    };

    // Joliet names take two bytes a character, high byte first and zero here: "A.TXT;1" is 7 bytes
    // in the primary tree and 14 in the Joliet one.
    static std::vector<uint8_t> encoded(const iso_node_t& node, bool joliet) {
        std::string name = (joliet && !node.joliet_name.empty() ? node.joliet_name : node.name) +
                           (node.directory || node.raw_name ? "" : ";1");
        std::vector<uint8_t> bytes;
        for (char c : name) {
            if (joliet)
                bytes.push_back(0);
            bytes.push_back(uint8_t(c));
        }
        return bytes;
    }

    // 33 fixed bytes and the name, plus a pad byte when the name's length is even, so the total is
    // even: 7 name bytes give 40, 14 give 48.
    static uint32_t record_length(size_t name_bytes) { return uint32_t(33 + name_bytes + (name_bytes % 2 == 0)); }

    // Directory sizes in whole blocks; records never cross a block.
    static uint32_t directory_size(const std::vector<iso_node_t>& children, bool joliet) {
        // Starts with the folder's own record and its parent's, each 34 bytes with a one-byte
        // name. An empty folder therefore still takes a block.
        uint32_t used = 2 * 34, blocks = 1;
        for (const iso_node_t& child : children) {
            uint32_t length = record_length(encoded(child, joliet).size());
            // Must break exactly where `record` does, or the records would outgrow the extent
            // reserved for them. With 2,020 bytes used, a 40-byte record opens a new block.
            if (used + length > block)
                ++blocks, used = 0;
            used += length;
        }
        return blocks * block;
    }

    // Places a folder ahead of its subfolders and moves `next` past all of them. The address of
    // the `children` vector is the key, which also serves the root, as that has no node.
    uint32_t layout(const std::vector<iso_node_t>& children, bool joliet, uint32_t& next) {
        uint32_t extent = next;
        uint32_t size = directory_size(children, joliet);
        next += size / block;
        placed[&children][joliet] = {extent, size};
        for (const iso_node_t& child : children)
            if (child.directory)
                layout(child.children, joliet, next);
        return extent;
    }

    void assign_files(const std::vector<iso_node_t>& children, uint32_t& next) {
        for (const iso_node_t& child : children) {
            if (child.directory) {
                assign_files(child.children, next);
            } else {
                file_extent[&child] = next;
                // Rounds up to whole blocks: 2,049 bytes take two. An empty file takes none and
                // shares its extent number with whatever comes next.
                next += uint32_t((child.data.size() + block - 1) / block);
            }
        }
    }

    // Writes one directory record and leaves `at` just behind it, so that calls can be chained.
    // The name comes already encoded.
    void record(size_t& at, uint32_t extent, uint32_t size, uint8_t flags, const std::vector<uint8_t>& name) {
        uint32_t length = record_length(name.size());
        if (at % block + length > block)
            at = (at / block + 1) * block;
        image[at] = uint8_t(length);
        put32(at + 2, extent);
        put32(at + 10, size);
        std::copy_n(date, 7, image.begin() + at + 18);
        image[at + 25] = flags;
        // Volume sequence number 1, as 16 bits in both byte orders.
        image[at + 28] = 1, image[at + 31] = 1;
        image[at + 32] = uint8_t(name.size());
        std::copy(name.begin(), name.end(), image.begin() + at + 33);
        at += length;
    }

    void descriptor(uint32_t at, uint8_t type, const std::vector<iso_node_t>& root, bool joliet, uint32_t root_extent) {
        size_t base = size_t(at) * block;
        image[base] = type;
        std::copy_n("CD001", 5, image.begin() + base + 1);
        image[base + 6] = 1;
        // The escape sequence "%/E", by which readers tell a Joliet descriptor from other
        // supplementary ones.
        if (joliet)
            image[base + 88] = 0x25, image[base + 89] = 0x2F, image[base + 90] = 0x45;
        // The block size 2,048 as 16 bits, little-endian and then big-endian.
        image[base + 128] = 0x00, image[base + 129] = 0x08, image[base + 130] = 0x08, image[base + 131] = 0x00;
        // `record` advances its argument, hence a variable. The root record fits well inside the
        // block, so it stays at byte 156, where readers expect it.
        size_t record_at = base + 156;
        record(record_at, root_extent, placed[&root][joliet].size, 2, {0});
    }

    void write_tree(const std::vector<iso_node_t>& children, bool joliet, uint32_t self, uint32_t parent,
                    const std::string& path) {
        placed_t here = placed[&children][joliet];
        size_t at = size_t(here.extent) * block;
        // The one-byte names 0 and 1 stand for the folder itself and its parent.
        record(at, self, here.size, 2, {0});
        record(at, parent, placed[&children][joliet].size, 2, {1});
        std::string side = joliet ? "J:" : "P:";
        for (const iso_node_t& child : children) {
            // Keys use `name` in both trees, even where the Joliet record shows `joliet_name`.
            std::string child_path = path.empty() ? child.name : path + "\\" + child.name;
            records[side + child_path] = at;
            if (child.directory) {
                placed_t sub = placed[&child.children][joliet];
                extents[side + child_path] = sub.extent;
                record(at, sub.extent, sub.size, 2, encoded(child, joliet));
            } else {
                extents[side + child_path] = file_extent[&child];
                record(at, file_extent[&child], uint32_t(child.data.size()), 0, encoded(child, joliet));
            }
        }
        // Each subfolder is written into its own extent, with this folder's extent as its parent.
        for (const iso_node_t& child : children)
            if (child.directory)
                write_tree(child.children, joliet, placed[&child.children][joliet].extent, self,
                           path.empty() ? child.name : path + "\\" + child.name);
    }

    // Runs once for both trees. The rest of a file's last block keeps the zeros from `build`.
    void write_data(const std::vector<iso_node_t>& children) {
        for (const iso_node_t& child : children) {
            if (child.directory)
                write_data(child.children);
            else
                std::copy(child.data.begin(), child.data.end(), image.begin() + size_t(file_extent[&child]) * block);
        }
    }

    // By the address of a folder's `children`, then by tree: false for primary, true for Joliet.
    std::map<const void*, std::map<bool, placed_t>> placed;
    std::map<const iso_node_t*, uint32_t> file_extent;
};

}  // namespace fs_test
