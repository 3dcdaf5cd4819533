// Program start: an FM Towns program runs under the DOS extender RUN386.EXE
// that ships beside it, with the program's path first in its command tail.

#include "machine/fmtowns.h"

#include "fs/filesystem_collection.h"
#include "fs/filesystem_diskpath.h"
#include "game/system_config.h"
#include "board/system.h"

#include <memory>
#include <vector>

namespace {

constexpr const char* extender = "RUN386.EXE";

dospath_t beside(const dospath_t& folder) { return dospath_t(folder).append(extender); }

// When the program's drive is a host folder whose host parent holds the
// extender, shows that parent read-only at <program folder>\__LAUNCH.
void mount_host_parent(filesystem_collection_t& drives, const dospath_t& program, dospath_t& candidate)
{
    std::vector<filesystem_base_t::dirent_t> entries;
    drives.list(program, entries, true);
    if (entries.empty())
        return;
    const auto* folder = dynamic_cast<filesystem_diskpath_t*>(drives.find_filesystem(entries.front().fsid));
    if (!folder)
        return;
    std::filesystem::path root = folder->root();
    if (!root.has_filename())
        root = root.parent_path();
    auto parent = std::make_unique<filesystem_diskpath_t>(root.parent_path(), drives.shared_growth_budget());
    if (!parent->exists(dospath_t(extender)))
        return;
    const dospath_t mount_point = dospath_t(program.directory()).append("__LAUNCH");
    drives.add_mount(mount_point, std::move(parent), filesystem_collection_t::MOUNT_READ_ONLY, true);
    candidate = beside(mount_point);
}

} // namespace

uint16_t fmtowns_t::launch_program(const dospath_t& program, const zul::string_t<char>& arguments,
                                   const dospath_t& directory, const environment_t& environment)
{
    filesystem_collection_t& drives = *system.config->filesystems;
    dospath_t candidate = beside(program.directory());
    if (!drives.exists(candidate)) {
        candidate = beside(program.directory().directory());
        if (!drives.exists(candidate))
            mount_host_parent(drives, program, candidate);
    }
    zul::string_t<char> tail = program.text();
    tail += " ";
    tail += arguments;
    return system.dos->launch(candidate, tail, directory, environment);
}
