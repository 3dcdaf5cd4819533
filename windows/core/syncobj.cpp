#include "windows/core/syncobj.h"

namespace windows {

zul::string_t<char> syncobj_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[Sync]", handle_value);
}

} // namespace windows
