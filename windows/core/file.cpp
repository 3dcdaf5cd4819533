#include "windows/core/file.h"

namespace windows {

zul::string_t<char> file_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[File]", handle_value);
}

// Run on the thread that closes, as the stream's own close is: the host
// keeps the bytes of a file removed while another stream has it open until
// that one closes, and the drives' budgets count them until then.
void file_t::close(uint32_t)
{
    if (!deleted_at_close)
        return;
    filesystem_collection_t& drives = *deleted_at_close->drives;
    if (drives.identity_of(deleted_at_close->name) == deleted_at_close->identity)
        drives.remove(deleted_at_close->name);
    deleted_at_close.reset();
}

} // namespace windows
