#include "windows/directx/dd_surface.h"

namespace windows {

zul::string_t<char> dd_surface_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirectDrawSurface:%dx%dx%d]", handle_value, int(width()), int(height()),
                                        int(bits_per_pixel()));
}

void dd_surface_t::prepare_texels() { texels_dirty = 0; }

} // namespace windows
