#include "windows/gdi/brush.h"

namespace windows {

// Lower-case, unlike the other classes' texts.
zul::string_t<char> brush_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%xh[Brush:%06x]", handle_value, colour & 0xFFFFFF);
}

} // namespace windows
