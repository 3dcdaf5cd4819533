#include "audio/cdda_backend_factory.h"

#include "audio/cdda_cdimage_backend.h"
#include "audio/cdda_fake_backend.h"
#include "audio/cdda_ogg_vorbis_backend.h"
#include "audio/cdda_sou_backend.h"
#include "fs/filesystem_cdrom.h"
#include "fs/filesystem_collection.h"
#include "fs/filesystem_diskpath.h"
#include "host_port/os_interface.h"
#include "lib/exception.h"

namespace {

// The source that `make` builds, or null when it fails as sources do; any
// other exception is no missing source and goes on to the caller.
template <typename make_t>
std::unique_ptr<cdda_backend_t> try_source(make_t&& make) {
    try {
        return make();
    } catch (const zul::string_exception_t&) {
        return nullptr;
    }
}

}  // namespace

cdda_source_t choose_cdda_backend(system_t* machine, filesystem_collection_t& drives, os_interface_t& host,
                                  char drive) {
    const char letter[2] = {drive, 0};
    const std::string root = std::string(letter) + ":\\";
    const dospath_t container((root + "CDDA.SOU").c_str());
    const dospath_t folder((root + "~OGGMUSIC").c_str());

    if (drives.exists(container))
        if (auto source = try_source([&]() -> std::unique_ptr<cdda_backend_t> {
                return std::make_unique<cdda_sou_backend_t>(
                    machine, [&drives, container] { return drives.open(container, 0); }, container.c_str());
            }))
            return {std::move(source), "CDDA.SOU"};

    if (drives.is_directory(folder))
        if (auto source = try_source([&]() -> std::unique_ptr<cdda_backend_t> {
                return std::make_unique<cdda_ogg_vorbis_backend_t>(machine, drives, folder);
            }))
            return {std::move(source), folder.c_str()};

    for (const filesystem_collection_t::location_t& location : drives.resolve_all(dospath_t(root.c_str()), false)) {
        filesystem_base_t* filesystem = drives.find_filesystem(location.fsid);
        if (auto* disc = dynamic_cast<filesystem_cdrom_t*>(filesystem)) {
            // The image is the drive's disc, whether or not it has audio.
            if (auto source = try_source([&]() -> std::unique_ptr<cdda_backend_t> {
                    return std::make_unique<cdda_cdimage_backend_t>(machine, *disc);
                }))
                return {std::move(source), "CDImage"};
            break;
        }
        // The host's volume test works on any path of the volume, so the
        // folder itself is asked rather than the root of its host path.
        auto* hosted = dynamic_cast<filesystem_diskpath_t*>(filesystem);
        if (hosted && host.is_cdrom_path(hosted->root()))
            if (auto source =
                    try_source([&]() { return host.create_cdda_backend(machine, hosted->root()); }))
                return {std::move(source), "OSICD"};
    }

    return {std::make_unique<cdda_fake_backend_t>(machine), "Fake"};
}

std::unique_ptr<cdda_backend_t> make_cdda_backend(filesystem_collection_t& drives, uint16_t fsid, os_interface_t& host) {
    filesystem_base_t* filesystem = drives.find_filesystem(fsid);
    std::unique_ptr<cdda_backend_t> source;
    try {
        if (auto* disc = dynamic_cast<filesystem_cdrom_t*>(filesystem))
            source = std::make_unique<cdda_cdimage_backend_t>(nullptr, *disc);
        else if (auto* folder = dynamic_cast<filesystem_diskpath_t*>(filesystem);
                 folder && host.is_cdrom_path(folder->root()))
            source = host.create_cdda_backend(nullptr, folder->root());
    } catch (...) {
        return nullptr;
    }
    // Track 1 and the lead-out alone carry no CD audio.
    if (!source || source->tracks.size() < 3)
        return nullptr;
    return source;
}
