#pragma once

#include "fs/filesystem_collection.h"
#include "lib/dospath.h"
#include "lib/file.h"
#include "windows/core/syncobj.h"

#include <memory>
#include <mutex>
#include <optional>

namespace windows {

// An open file of the emulated drives, or a console stream. No operation
// sets `busy`, so a wait on a file handle is satisfied at once. A stream
// serves one operation at a time: host jobs and emulation-thread bodies
// hold `lock` around their stream calls.
class file_t : public syncobj_t {
public:
    static constexpr uint8_t handle_type = 4;

    file_t(handle_table_t& owner, std::unique_ptr<zul::file_interface_t> opened)
        : syncobj_t(owner, handle_type, kernel), stream(std::move(opened))
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;
    bool is_signaled() const override { return !busy; }
    bool acquire(const live_handle_t<thread_t>&) override { return is_signaled(); }
    // The last handle's close, a process's end included, deletes a file
    // opened to be deleted then.
    void close(uint32_t handle_value) override;

    std::unique_ptr<zul::file_interface_t> stream;
    // The name a file was opened by, when its share mode keeps a DeleteFile
    // or a MoveFile of it out while the handle is open; empty otherwise.
    dospath_t denies_delete;
    // A file opened to be deleted at its close: the name it goes by, which
    // follows a MoveFile, and what that name held at the open, so that a
    // file the program deleted and made again under the name stays.
    struct deleted_at_close_t {
        filesystem_collection_t* drives = nullptr;
        dospath_t name;
        filesystem_collection_t::identity_t identity;
    };
    std::optional<deleted_at_close_t> deleted_at_close;
    uint8_t busy = 0;
    std::mutex lock;
};

} // namespace windows
