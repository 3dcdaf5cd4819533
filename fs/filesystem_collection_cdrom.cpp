// What the collection knows of CD-ROM drives.

#include "fs/filesystem_cdrom.h"
#include "fs/filesystem_collection.h"
#include "fs/filesystem_diskpath.h"
#include "host_port/os_interface.h"

// Disc images are CD-ROMs; a host folder is one when the host says it lies
// on one.
bool filesystem_collection_t::is_cdrom(uint16_t fsid, os_interface_t& host) {
    std::lock_guard<std::recursive_mutex> hold(lock);
    mount_t* mount = find_locked(fsid);
    if (!mount)
        return false;
    if (dynamic_cast<filesystem_cdrom_t*>(mount->filesystem.get()))
        return true;
    auto* folder = dynamic_cast<filesystem_diskpath_t*>(mount->filesystem.get());
    return folder && host.is_cdrom_path(folder->root());
}
