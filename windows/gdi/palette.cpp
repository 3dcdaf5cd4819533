/*
 * Formats a palette as its hexadecimal handle and its entry count.
 */
#include "windows/gdi/palette.h"

namespace windows {

zul::string_t<char> palette_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[Palette%d]", handle_value, int(entries.size()));
}

} // namespace windows
