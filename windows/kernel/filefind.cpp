#include "windows/kernel/filefind.h"

namespace windows {

zul::string_t<char> filefind_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[FileFind:%d/%d]", handle_value, int(next), int(entries.size()));
}

} // namespace windows
