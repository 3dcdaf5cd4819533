/*
 * Finds where games may be: mount points on removable devices, then the game store's folder under
 * the home directory. Device numbers from the mount table or from a file's status lead into the
 * block device tree, where small flag files tell whether the device is removable. The same test
 * feeds the volume facts from which a CD-ROM is recognised. Files that cannot be read count as
 * "no" rather than as errors.
 */
#include "host/host_places.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

bool flag_is_set(const std::filesystem::path& file)
{
    std::ifstream in(file);
    char value = 0;
    return in >> value && value == '1';
}

}

std::string decode_mount_field(const std::string& field)
{
    std::string text;
    for (size_t i = 0; i < field.size(); ++i) {
        // The first digit stops at 3 so that the value fits one byte: "\040" gives 0 * 64 + 4 * 8
        // + 0 = 32, a blank. An incomplete escape is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && field[i + 1] >= '0' && field[i + 1] <= '3' &&
            field[i + 2] >= '0' && field[i + 2] <= '7' && field[i + 3] >= '0' && field[i + 3] <= '7') {
            text.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
        } else {
            text.push_back(field[i]);
        }
    }
    return text;
}

bool is_removable_device(const std::filesystem::path& block_devices, uint32_t major, uint32_t minor)
{
    const std::filesystem::path device = block_devices / (std::to_string(major) + ":" + std::to_string(minor));
    if (flag_is_set(device / "removable"))
        return true;
    std::error_code error;
    if (!std::filesystem::exists(device / "partition", error))
        return false;
    // The entry is a link named by number, so its plain parent would be `block_devices` itself.
    // Resolving it leads to the partition's real directory, which lies inside that of its disk.
    const std::filesystem::path resolved = std::filesystem::canonical(device, error);
    return !error && flag_is_set(resolved.parent_path() / "removable");
}

std::vector<zul::string_t<char>> find_game_search_roots(const host_places_t& places)
{
    std::vector<zul::string_t<char>> roots;
    // Read afresh each time: media come and go.
    std::ifstream table(places.mountinfo);
    for (std::string line; std::getline(table, line);) {
        // id, parent id, major:minor, root, mount point, ...
        std::istringstream fields(line);
        std::string id, parent, device, root, mount_point;
        if (!(fields >> id >> parent >> device >> root >> mount_point))
            continue;
        uint32_t major = 0, minor = 0;
        if (std::sscanf(device.c_str(), "%u:%u", &major, &minor) != 2)
            continue;
        if (is_removable_device(places.block_devices, major, minor))
            roots.push_back(decode_mount_field(mount_point).c_str());
    }

    std::filesystem::path home = places.home;
    if (home.empty())
        if (const char* variable = std::getenv("HOME"))
            home = variable;
    if (!home.empty()) {
        const std::filesystem::path store = home / ".local/share/Steam/steamapps/common";
        std::error_code error;
        if (std::filesystem::exists(store, error))
            roots.push_back(store.string().c_str());
    }
    return roots;
}

volume_facts_t query_volume(const std::filesystem::path& path, const std::filesystem::path& block_devices)
{
    volume_facts_t facts;
    struct statfs volume {};
    struct stat file {};
    // Both calls must succeed; otherwise the caller gets the defaults with `queried` false, which
    // is_cdrom_volume rejects.
    if (::statfs(path.c_str(), &volume) != 0 || ::stat(path.c_str(), &file) != 0)
        return facts;
    facts.queried = true;
    facts.read_only = (volume.f_flags & ST_RDONLY) != 0;
    facts.block_size = static_cast<uint64_t>(volume.f_bsize);
    facts.removable = is_removable_device(block_devices, major(file.st_dev), minor(file.st_dev));
    return facts;
}

bool is_cdrom_volume(const volume_facts_t& facts)
{
    // A read-only stick with 4,096-byte blocks, for example, fails on the block size.
    return facts.queried && facts.removable && facts.read_only && facts.block_size == 2048;
}
