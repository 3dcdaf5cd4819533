// Mounting by type: the file system is chosen from the host path and built
// before anything is added, so a damaged image leaves the collection as it
// was.

#include <cctype>
#include <ctime>

#include "fs/filesys_exception.h"
#include "fs/filesystem_ccdimg.h"
#include "fs/filesystem_collection.h"
#include "fs/filesystem_cuebin.h"
#include "fs/filesystem_diskpath.h"
#include "fs/filesystem_img.h"
#include "fs/filesystem_iso.h"
#include "fs/filesystem_mdsmdf.h"
#include "fs/filesystem_remap.h"
#include "fs/filesystem_zip.h"

namespace {

// The largest file mount_file takes, 1,073,741,824 bytes. One of exactly that size still passes,
// since the test there is "greater than".
constexpr uint64_t single_file_limit = uint64_t(1) << 30;

// A RAM drive starts empty, so its room is the free space a guest is told it
// has: the most any drive reports (D: to Windows, 153,600 clusters of 2 KiB),
// so that a guest writing what it was told is free never finds it full.
constexpr int64_t ram_drive_bytes = int64_t(153600) * 2048;

// Each call makes a new budget, so two RAM drives do not use up each other's room. The reserve is
// 0 and the callback answers UINT64_MAX for any path, which leaves 153600 * 2048 = 314,572,800
// bytes as the only finite figure given.
std::shared_ptr<growth_budget_t> ram_drive_budget() {
    return std::make_shared<growth_budget_t>(growth_limits_t{.growth = ram_drive_bytes, .host_reserve = 0},
                                             [](const std::filesystem::path&) { return UINT64_MAX; });
}

// From the last '.' of the last component, upper-cased byte by byte.
std::string upper_extension(const std::filesystem::path& path) {
    std::string name = path.filename().string();
    size_t dot = name.rfind('.');
    // Unlike path::extension(), this gives ".ISO" for a file named just ".iso". A name without a
    // dot gives an empty string, which matches no image type in mount.
    std::string extension = dot == std::string::npos ? std::string() : name.substr(dot);
    // The cast matters: std::toupper is undefined for a negative char other than EOF.
    for (char& c : extension)
        c = char(std::toupper(uint8_t(c)));
    return extension;
}

}  // namespace

// Returns at most `maximum` bytes from the start of the file. A file that cannot be opened and one
// of zero length both give an empty vector, so a caller cannot tell them apart.
std::vector<uint8_t> read_file_contents(const std::filesystem::path& path, uint64_t maximum) {
    zul::input_file_t file(path.string());
    if (!file.is_open())
        return {};
    std::vector<uint8_t> bytes(std::min(file.size(), maximum));
    uint64_t done = 0;
    while (done < bytes.size()) {
        // Pieces of up to 1 MiB keep the count within 32 bits: a file of 2.5 MiB takes three
        // reads, the last of 512 KiB.
        uint32_t piece = uint32_t(std::min<uint64_t>(bytes.size() - done, 1 << 20));
        uint32_t got = file.read(bytes.data() + done, piece);
        done += got;
        // Without this stop a read that keeps giving 0 would loop forever. The resize below then
        // cuts off the part that was not filled.
        if (got < piece)
            break;
    }
    bytes.resize(done);
    return bytes;
}

int32_t filesystem_collection_t::mount(const dospath_t& mount_point, const std::filesystem::path& host_path,
                                       const dospath_t& subpath, uint32_t flags, bool append,
                                       const std::function<void()>& stop_check) {
    std::unique_ptr<filesystem_base_t> filesystem;
    // Images are mounted read-only whatever the caller asked for; the RAM, remap and folder
    // branches put the caller's own flags back.
    uint32_t image_flags = flags | MOUNT_READ_ONLY;
    std::string extension = upper_extension(host_path);
    std::filesystem::path folder = host_path;
    if (!subpath.empty())
        folder += "/" + subpath.host_path();
    std::error_code error;
    // An image's own errors do not say which file they are about.
    try {
        // Compared exactly and before the host is looked at, so a host folder of this name has to
        // be given in another form, such as "./ram".
        if (host_path.native() == "ram") {
            filesystem = std::make_unique<filesystem_ramfiles_t>("ram", ram_drive_budget());
            image_flags = flags;
        } else if (host_path.native() == "remap") {
            filesystem = std::make_unique<filesystem_remap_t>(*this, subpath);
            image_flags = flags;
        } else if (std::filesystem::is_directory(folder, error)) {
            filesystem = std::make_unique<filesystem_diskpath_t>(host_path, growth);
            image_flags = flags;
        } else if (extension == ".ISO") {
            filesystem = std::make_unique<filesystem_iso_t>(host_path, subpath);
        } else if (extension == ".CUE" || extension == ".INS") {
            filesystem = std::make_unique<filesystem_cuebin_t>(host_path, subpath);
        } else if (extension == ".MDS") {
            filesystem = std::make_unique<filesystem_mdsmdf_t>(host_path, subpath);
        } else if (extension == ".CCD") {
            filesystem = std::make_unique<filesystem_ccdimg_t>(host_path, subpath);
        } else if (extension == ".IMG" || extension == ".VFD" || extension == ".IMA") {
            filesystem = std::make_unique<filesystem_img_t>(host_path, subpath);
        } else if (extension == ".ZIP" || extension == ".IFS" ||
                   (extension == ".EXE" && filesystem_zip_t::is_zip_archive(host_path))) {
            // An .EXE gets here only when it holds a zip archive; any other ends in the -1 below.
            filesystem = std::make_unique<filesystem_zip_t>(host_path, subpath, stop_check);
        } else {
            // An unknown type is a plain -1, while a known type that fails to load throws.
            return -1;
        }
    } catch (const zul::string_exception_t& failure) {
        throw filesys_exception_t("Error processing '%s': %s", host_path.string().c_str(), failure.what());
    }
    // Kept outside the try, so a failure in add_mount is not reported as an error of the image.
    return add_mount(mount_point, std::move(filesystem), image_flags, append);
}

int32_t filesystem_collection_t::mount_file(const dospath_t& mount_point, const std::filesystem::path& host_path,
                                            uint32_t flags, bool append) {
    // A longer file would be mounted cut short: refuse it instead.
    std::error_code error;
    uint64_t size = std::filesystem::file_size(host_path, error);
    if (error || size > single_file_limit)
        return -1;
    std::vector<uint8_t> bytes = read_file_contents(host_path, single_file_limit);
    // Refuses an empty host file as well as one that could not be read.
    if (bytes.empty())
        return -1;
    auto tree = std::make_unique<filesystem_ramfiles_t>(zul::string_t<char>(host_path.string()));
    // The entry carries the time of mounting, not the host file's own.
    tree->add_file(dospath_t(host_path.filename().c_str()), ATTRIB_ARCHIVE, uint32_t(std::time(nullptr)),
                   std::move(bytes));
    return add_mount(mount_point, std::move(tree), flags, append);
}

int32_t filesystem_collection_t::mount_remap(const dospath_t& mount_point, filesystem_collection_t& target,
                                             const dospath_t& target_path, uint32_t flags, bool append) {
    return add_mount(mount_point, std::make_unique<filesystem_remap_t>(target, target_path), flags | MOUNT_READ_ONLY,
                     append);
}

int32_t filesystem_collection_t::mount_remap_self(const dospath_t& mount_point, const dospath_t& target_path,
                                                  uint32_t flags, bool append) {
    // Goes through mount_remap, so this mount is read-only too.
    return mount_remap(mount_point, *this, target_path, flags, append);
}

int32_t filesystem_collection_t::mount_static(const dospath_t& mount_point,
                                              const filesystem_static_t::static_entry_t* table, const uint8_t* data,
                                              zul::string_t<char> name, uint32_t flags, bool append) {
    return add_mount(mount_point, std::make_unique<filesystem_static_t>(table, data, std::move(name)),
                     flags | MOUNT_READ_ONLY, append);
}
