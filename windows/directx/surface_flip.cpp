// Flip, GetFlipStatus and the gamma-control interface of a surface. Flip
// copies nothing: the primary and its back buffer trade pixel blocks after
// the next vertical blank, and the screen composition shows the primary's.

#include "windows/core/windows_process.h"
#include "windows/directx/dd_lookup.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"

#include "board/system.h"
#include "video/video_system.h"

#include <utility>

namespace windows {

namespace {

constexpr uint32_t ddflip_wait = 1;
constexpr uint32_t infinite = 0xFFFFFFFF;
// The gamma methods answer S_FALSE.
constexpr uint32_t gamma_result = 1;

// Only surfaces of one size and format may trade blocks.
bool same_layout(const dd_surface_t& a, const dd_surface_t& b)
{
    // The pitch counts too: after a swap each surface reads the other's block with its own lPitch,
    // so equal widths with unequal pitches would skew every row.
    return a.width() == b.width() && a.height() == b.height() && a.desc.lPitch == b.desc.lPitch &&
           a.bits_per_pixel() == b.bits_per_pixel();
}

} // namespace

uint32_t windows_process_t::IDDS_Flip(uint32_t self, uint32_t lpDDSurfaceTargetOverride, uint32_t dwFlags)
{
    live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    if (surface->lost())
        return dderr_surfacelost;
    if (surface->owner)
        surface->owner->gdi_visible = 0;
    live_handle_t<dd_surface_t> target =
        lpDDSurfaceTargetOverride != 0 ? surface_of(lpDDSurfaceTargetOverride) : surface->back_buffer;
    if (!target)
        return dderr_invalidobject;
    if (target->lost())
        return dderr_surfacelost;
    // Only a target the guest names is compared; the surface's own back buffer is taken as
    // matching.
    if (lpDDSurfaceTargetOverride != 0 && !same_layout(*surface.object(), *target.object()))
        return dderr_invalidparams;
    // Both references are given up before the waits and only the numeric handles kept, since a
    // surface may be released or lost meanwhile. They are looked up again below, and one that has
    // gone by then answers dderr_surfacelost.
    const uint32_t surface_handle = std::exchange(surface, {}).handle();
    const uint32_t target_handle = std::exchange(target, {}).handle();
    // ddflip_wait governs only the busy renderer; the vertical blank below is waited for with or
    // without it.
    if (renderer_busy_with(nullptr, nullptr)) {
        if (!(dwFlags & ddflip_wait))
            return dderr_wasstilldrawing;
        wait_renderer_idle();
    }
    WaitForSingleObject(vblank_event, infinite);
    // Resetting after the wait uses up this blank, so the next flip waits until the event is set
    // again.
    ResetEvent(vblank_event);
    surface = held_object<dd_surface_t>(*handles, surface_handle);
    target = held_object<dd_surface_t>(*handles, target_handle);
    if (!surface || !target || surface->lost() || target->lost())
        return dderr_surfacelost;
    dd_surface_t::swap_pixels(*surface.object(), *target.object());
    if (machine->video)
        machine->video->update(true);
    return dd_ok;
}

uint32_t windows_process_t::IDDS_GetFlipStatus(uint32_t self, uint32_t)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    // Flip has finished its swap by the time it returns dd_ok, so there is no pending state to
    // report and the flags are ignored.
    return surface->lost() ? dderr_surfacelost : dd_ok;
}

uint32_t windows_process_t::IDDGC_GetGammaRamp(uint32_t self, uint32_t, uint32_t lpRampData)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    if (surface->gamma_ramp) {
        write_guest(lpRampData, surface->gamma_ramp->data(), sizeof(dd_gamma_ramp_t));
        return gamma_result;
    }
    // Entry i of every channel is i.
    dd_gamma_ramp_t ramp;
    // The mask restarts the count every 256 entries: entry 255 is 255, entry 256 is 0 again.
    for (uint32_t i = 0; i < ramp.size(); ++i)
        ramp[i] = uint16_t(i & 0xFF);
    write_guest(lpRampData, ramp.data(), sizeof ramp);
    return gamma_result;
}

uint32_t windows_process_t::IDDGC_SetGammaRamp(uint32_t self, uint32_t, uint32_t lpRampData)
{
    const live_handle_t<dd_surface_t> surface = surface_of(self);
    if (!surface)
        return dderr_invalidobject;
    dd_gamma_ramp_t ramp;
    read_guest(lpRampData, ramp.data(), sizeof ramp);
    // The ramp is allocated on the first set only; its presence is what makes IDDGC_GetGammaRamp
    // return it instead of the default.
    if (!surface->gamma_ramp)
        surface->gamma_ramp = std::make_unique<dd_gamma_ramp_t>();
    *surface->gamma_ramp = ramp;
    return gamma_result;
}

uint32_t windows_process_t::IDDGC_Release(uint32_t self)
{
    if (!surface_of(self))
        return dderr_invalidobject;
    // The result of the release is dropped, so a valid surface answers 0 whatever references
    // remain.
    com_release(self, {});
    return 0;
}

} // namespace windows
