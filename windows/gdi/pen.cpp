/*
 * Formats a pen as its hexadecimal handle and six-digit RGB colour.
 */
#include "windows/gdi/pen.h"

namespace windows {

zul::string_t<char> pen_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[Pen:%06X]", handle_value, colour & 0xFFFFFF);
}

} // namespace windows
