#include "audio/cdda_backend_factory.h"

#include "audio/cdda_cdimage_backend.h"
#include "fs/filesystem_cdrom.h"
#include "fs/filesystem_collection.h"
#include "fs/filesystem_diskpath.h"
#include "host/os_interface.h"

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
