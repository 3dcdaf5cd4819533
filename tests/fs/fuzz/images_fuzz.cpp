// Mounts the input as each kind of image and archive, lists everything and
// reads every file whole. The documented errors of damaged images are fine;
// any other exception, a crash or a hang is a fault.
//
// The first byte picks the format; the rest is the image (ZIP, FAT, ISO), the
// descriptor (CUE, MDS, CCD) beside a fixed small ISO as data file, or a
// program SETUP.EXE that the collection mounts when it is a self-extracting
// archive.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "fs/filesystem_ccdimg.h"
#include "fs/filesystem_collection.h"
#include "fs/filesystem_cuebin.h"
#include "fs/filesystem_img.h"
#include "fs/filesystem_iso.h"
#include "fs/filesystem_mdsmdf.h"
#include "fs/filesystem_zip.h"
#include "tests/fs/iso_builder.h"

namespace {

namespace stdfs = std::filesystem;

const stdfs::path& work_folder() {
    static const stdfs::path folder = [] {
        stdfs::path made = stdfs::temp_directory_path() / ("velmox-fuzz-" + std::to_string(getpid()));
        stdfs::create_directories(made);
        std::vector<uint8_t> iso =
            fs_test::iso_builder_t().build({fs_test::iso_file("A.TXT", "a"), fs_test::iso_folder("D", {})}, false);
        for (const char* name : {"data.bin", "disc.mdf", "disc.img"})
            std::ofstream(made / name, std::ios::binary).write(reinterpret_cast<const char*>(iso.data()), iso.size());
        return made;
    }();
    return folder;
}

stdfs::path write_input(const char* name, const uint8_t* data, size_t size) {
    stdfs::path path = work_folder() / name;
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}

void walk(filesystem_base_t& filesystem, const dospath_t& folder, int depth) {
    std::vector<filesystem_base_t::dirent_t> entries;
    dospath_t pattern = folder;
    pattern.append("*");
    filesystem.list(pattern, entries, false);
    std::vector<uint8_t> buffer(65536);
    for (const auto& entry : entries) {
        dospath_t path = folder;
        path.append(entry.name);
        if (entry.attributes & filesystem_base_t::ATTRIB_DIRECTORY) {
            if (depth < 64)
                walk(filesystem, path, depth + 1);
        } else if (auto file = filesystem.open(path, 0)) {
            while (file->read(buffer.data(), uint32_t(buffer.size())) == buffer.size()) {
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Deflate expands at most about 1,030 times, so a member's cache stays
    // near 1 GiB, under the RSS limit.
    if (size < 1 || size > (1 << 20))
        return 0;
    const uint8_t* image = data + 1;
    size_t length = size - 1;
    std::unique_ptr<zul::ram_file_t> stream;
    std::unique_ptr<filesystem_base_t> filesystem;
    try {
        switch (data[0] % 7) {
        case 0:
            stream = std::make_unique<zul::ram_file_t>(image, length);
            filesystem = std::make_unique<filesystem_zip_t>(*stream, "", "fuzz.zip");
            break;
        case 1:
            filesystem = std::make_unique<filesystem_img_t>(write_input("disk.ima", image, length), "");
            break;
        case 2:
            filesystem = std::make_unique<filesystem_iso_t>(write_input("disc.iso", image, length), "");
            break;
        case 3:
            filesystem = std::make_unique<filesystem_cuebin_t>(write_input("disc.cue", image, length), "");
            break;
        case 4:
            filesystem = std::make_unique<filesystem_mdsmdf_t>(write_input("disc.mds", image, length), "");
            break;
        case 5:
            filesystem = std::make_unique<filesystem_ccdimg_t>(write_input("disc.ccd", image, length), "");
            break;
        case 6: {
            filesystem_collection_t drives;
            if (drives.mount("C:\\", write_input("SETUP.EXE", image, length), "", 0, true) >= 0)
                walk(drives, dospath_t("C:"), 0);
            return 0;
        }
        }
        walk(*filesystem, dospath_t(), 0);
    } catch (const zul::string_exception_t&) {
        // filesys_exception_t, safe_buffer_error_t and the ZIP member errors
    }
    return 0;
}
