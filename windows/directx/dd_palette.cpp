/*
 * Undoes the links between a palette or clipper and its surface when the object closes. The
 * surface's side is cleared first, since it is reached through the object's own link, which goes
 * after it.
 */
#include "windows/directx/dd_palette.h"

#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"

namespace windows {

zul::string_t<char> dd_palette_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirectDrawPalette]", handle_value);
}

void dd_palette_t::close(uint32_t)
{
    // A surface given another palette since keeps that one.
    if (surface && surface->palette.object() == this)
        surface->palette.reset();
    surface.reset();
    owner.reset();
}

zul::string_t<char> dd_clipper_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirectDrawClipper]", handle_value);
}

void dd_clipper_t::close(uint32_t)
{
    // The interface word and the holder go together, so the surface does not go on naming an
    // interface of the closed clipper.
    if (surface) {
        surface->clipper_iface = 0;
        surface->clipper.reset();
    }
    surface.reset();
}

} // namespace windows
