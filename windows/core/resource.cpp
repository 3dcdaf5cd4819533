/*
 * Turns a resource handle's value into hexadecimal text with a type label.
 */
#include "windows/core/resource.h"

namespace windows {

zul::string_t<char> resource_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[Resource]", handle_value);
}

} // namespace windows
