// What the collection knows of CD-ROM drives.

#include "fs/filesystem_collection.h"
#include "fs/filesystem_diskpath.h"
#include "host/os_interface.h"

// A host folder is a CD-ROM when the host says it lies on one.
bool filesystem_collection_t::is_cdrom(uint16_t fsid, os_interface_t& host) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    mount_t* mount = find_locked(fsid);
    auto* folder = mount ? dynamic_cast<filesystem_diskpath_t*>(mount->filesystem.get()) : nullptr;
    return folder && host.is_cdrom_path(folder->root());
}
