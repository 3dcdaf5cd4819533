/*
 * Turns the directory tree of a floppy image into entries of the inherited RAM tree. The walker's
 * constructor cuts the image into allocation table, root directory and data area; walk_root then
 * goes through the folders depth first, following cluster chains to gather the bytes of files and
 * folders. The subpath becomes a prefix: only entries whose path starts with it are added, with
 * the prefix cut off. Reads that the buffer class refuses end in the same error as the checks made
 * here.
 */
#include "fs/filesystem_img.h"

#include <set>

#include "fs/filesys_exception.h"
#include "fs/image_path.h"
#include "lib/safe_buffer.h"

namespace {

constexpr uint32_t sector_size = 512;
constexpr uint32_t entry_size = 32;
constexpr uint16_t end_of_chain = 0xFF8;
constexpr uint8_t deleted_entry = 0xE5;

[[noreturn]] void damaged() { throw filesys_exception_t("Damaged or corrupt image file"); }

// The 8.3 name of a directory entry, or empty for ".", ".." and blank
// entries; names holding a separator would make paths of their own and are
// refused the same way.
zul::string_t<char> entry_name(const zul::safe_buffer_t& entry) {
    zul::string_t<char> base(reinterpret_cast<const char*>(entry.data()), 8);
    zul::string_t<char> extension(reinterpret_cast<const char*>(entry.data()) + 8, 3);
    // Trimming the joined name also drops a dot with nothing after it: "MAKE" with a blank
    // extension becomes "MAKE.   " and then "MAKE", while "." ends up empty.
    zul::string_t<char> name = base.trim(" \r\n\t");
    name.append(".").append(extension);
    name.trim(" .");
    if (name.find_first_of("/\\") != std::string::npos)
        return {};
    return name;
}

// Good for one walk: folders met stay in `walked`, so a second walk would take them for damage.
class fat_walker_t {
public:
    fat_walker_t(filesystem_ramfiles_t& tree, const zul::safe_buffer_t& image, dospath_t prefix)
        : tree(tree), prefix(std::move(prefix)) {
        if (image.size() < sector_size)
            damaged();
        uint16_t bytes_per_sector = image.get<uint16_t>(0x0B);
        if (bytes_per_sector != sector_size)
            throw filesys_exception_t("Unexpected bytes per sector of %d", int(bytes_per_sector));
        uint8_t sectors_per_cluster = image.get<uint8_t>(0x0D);
        if (sectors_per_cluster == 0)
            damaged();
        uint64_t reserved = image.get<uint16_t>(0x0E);
        uint64_t fats = image.get<uint8_t>(0x10);
        uint64_t root_entries = image.get<uint16_t>(0x11);
        uint64_t fat_sectors = image.get<uint16_t>(0x16);

        fat = image.subset(reserved * sector_size, fat_sectors * sector_size);
        // The root follows all copies of the table, though only the first copy is read: with 1
        // reserved sector and 2 copies of 9 sectors it starts at sector 19, byte 9728.
        uint64_t root_start = (reserved + fats * fat_sectors) * sector_size;
        root = image.subset(root_start, root_entries * entry_size);
        // Rounded up to whole sectors, where the data area begins: 20 entries fill 640 bytes but
        // take up 1024.
        uint64_t root_length = (root_entries * entry_size + sector_size - 1) / sector_size * sector_size;
        cluster_size = uint64_t(sectors_per_cluster) * sector_size;
        uint64_t data_start = root_start + root_length;
        // Has to precede the unsigned subtraction below, which would otherwise wrap to a huge
        // cluster count.
        if (data_start > image.size())
            damaged();
        cluster_count = (image.size() - data_start) / cluster_size;
        data = image.subset(data_start, cluster_count * cluster_size);
    }

    void walk_root() { walk(root, dospath_t(), 0); }

private:
    // Two 12-bit entries share three bytes. Cluster 4 takes byte 6 and the low half of byte 7;
    // cluster 5 takes the high half of byte 7 and the whole of byte 8, so bytes 60h 00h there give
    // cluster 6.
    uint16_t next_cluster(uint16_t cluster) const {
        uint64_t offset = uint64_t(cluster / 2) * 3;
        if (cluster % 2 == 0)
            return uint16_t(fat.get<uint8_t>(offset) | (fat.get<uint8_t>(offset + 1) & 0x0F) << 8);
        return uint16_t(fat.get<uint8_t>(offset + 1) >> 4 | fat.get<uint8_t>(offset + 2) << 4);
    }

    // Numbering starts at 2, so cluster 2 is the first of the data area and cluster_count + 1 the
    // highest accepted. This check also keeps the index into `met` in range.
    zul::safe_buffer_t cluster_bytes(uint16_t cluster) const {
        if (cluster < 2 || cluster - 2u >= cluster_count)
            damaged();
        return data.subset((cluster - 2u) * cluster_size, cluster_size);
    }

    // Calls take(cluster bytes) along the chain until it returns false. A
    // cluster met twice is a loop.
    template <typename take_t>
    void follow(uint16_t cluster, take_t&& take) const {
        std::vector<bool> met(cluster_count);
        for (; cluster < end_of_chain; cluster = next_cluster(cluster)) {
            zul::safe_buffer_t bytes = cluster_bytes(cluster);
            if (met[cluster - 2u])
                damaged();
            met[cluster - 2u] = true;
            if (!take(bytes))
                return;
        }
    }

    // `depth` counts the folders `current` lies in.
    void walk(const zul::safe_buffer_t& directory, const dospath_t& current, uint32_t depth) {
        for (uint64_t offset = 0; offset + entry_size <= directory.size(); offset += entry_size) {
            zul::safe_buffer_t entry = directory.subset(offset, entry_size);
            uint8_t first = entry.get<uint8_t>(0);
            if (first == 0)
                return;
            if (first == deleted_entry)
                continue;
            zul::string_t<char> name = entry_name(entry);
            if (name.empty())
                continue;
            dospath_t path = current;
            path.append(name.c_str());
            uint8_t attributes = entry.get<uint8_t>(0x0B);
            uint32_t modified = entry.get<uint16_t>(0x16) | uint32_t(entry.get<uint16_t>(0x18)) << 16;
            uint16_t first_cluster = entry.get<uint16_t>(0x1A);
            uint32_t size = entry.get<uint32_t>(0x1C);

            std::vector<uint8_t>* bytes = nullptr;
            // The prefix ends in a backslash, so "SUB\" matches "SUB\A.TXT", which is stored as
            // "A.TXT", but neither "SUB2\A.TXT" nor the folder "SUB" itself.
            bool below_prefix =
                prefix.empty() || dospath_t::strnicmp(path.c_str(), prefix.c_str(), prefix.length()) == 0;
            dospath_t local = below_prefix ? dospath_t(path.c_str() + prefix.length()) : dospath_t();
            if (below_prefix && !local.empty())
                bytes = &tree.add_file(local, attributes, uint32_t(dos_datetime_to_time_t(modified)));

            // Folders outside the prefix are entered too, since the prefix is reached through its
            // parents; damage in an unrelated folder thus fails the whole image.
            if (attributes & filesystem_base_t::ATTRIB_DIRECTORY) {
                // Each folder is walked once: a chain shared with another
                // folder or leading back up would never end. Folders nest no
                // deeper than images may.
                if (!walked.insert(first_cluster).second || depth == image_folder_depth_bound)
                    damaged();
                std::vector<uint8_t> folder;
                follow(first_cluster, [&](const zul::safe_buffer_t& cluster) {
                    folder.insert(folder.end(), cluster.data(), cluster.data() + cluster.size());
                    return true;
                });
                walk(zul::safe_buffer_t(folder.data(), folder.size()), path, depth + 1);
            } else if (bytes && !(attributes & filesystem_base_t::ATTRIB_VOLUME) && size > 0) {
                // Checked before reserving, so a corrupt size cannot ask for more memory than the
                // data area holds.
                if (size > cluster_count * cluster_size)
                    damaged();
                bytes->reserve(size);
                follow(first_cluster, [&](const zul::safe_buffer_t& cluster) {
                    // The last cluster is cut to what is left: 700 bytes in 512-byte clusters come
                    // as 512 and 188, and the chain is not followed further.
                    uint64_t piece = std::min<uint64_t>(cluster.size(), size - bytes->size());
                    bytes->insert(bytes->end(), cluster.data(), cluster.data() + piece);
                    return bytes->size() < size;
                });
                bytes->resize(size);  // a chain that ends early leaves zeros
            }
        }
    }

    filesystem_ramfiles_t& tree;
    dospath_t prefix;
    zul::safe_buffer_t fat, root, data;
    uint64_t cluster_size = 0, cluster_count = 0;
    std::set<uint16_t> walked;
};

}  // namespace

filesystem_img_t::filesystem_img_t(const std::filesystem::path& path, const dospath_t& subpath)
    : filesystem_ramfiles_t(zul::string_t<char>(path.string())) {
    zul::safe_buffer_t image;
    image.load_file(std::filesystem::absolute(path).string());

    zul::string_t<char> prefix_text = subpath.text();
    // A subpath of nothing but backslashes is erased entirely and, like an empty one, selects the
    // whole image.
    prefix_text.erase(0, prefix_text.find_first_not_of('\\'));
    dospath_t prefix(prefix_text.c_str());
    if (!prefix.empty())
        prefix.ensure_suffix("\\");
    try {
        fat_walker_t(*this, image, prefix).walk_root();
    } catch (const zul::safe_buffer_error_t&) {
        damaged();
    }
}
