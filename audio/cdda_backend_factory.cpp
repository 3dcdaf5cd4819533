#include "audio/cdda_backend_factory.h"

#include "audio/cdda_cdimage_backend.h"
#include "fs/filesystem_cdrom.h"
#include "fs/filesystem_collection.h"

std::unique_ptr<cdda_backend_t> make_cdda_backend(filesystem_collection_t& drives, uint16_t fsid, os_interface_t&) {
    auto* disc = dynamic_cast<filesystem_cdrom_t*>(drives.find_filesystem(fsid));
    if (!disc)
        return nullptr;
    std::unique_ptr<cdda_backend_t> source;
    try {
        source = std::make_unique<cdda_cdimage_backend_t>(nullptr, *disc);
    } catch (...) {
        return nullptr;
    }
    // Track 1 and the lead-out alone carry no CD audio.
    if (source->tracks.size() < 3)
        return nullptr;
    return source;
}
