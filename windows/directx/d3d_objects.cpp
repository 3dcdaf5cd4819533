// The Direct3D object and its devices: creation through DirectDraw's and a
// surface's QueryInterface and through CreateDevice, the device's
// QueryInterface, the releases, and the floating-point set-up every device
// body relies on.

#include "windows/core/guid.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/directx/d3d_records.h"
#include "windows/directx/dd_lookup.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"
#include "windows/directx/interface_ids.h"

#include "cpu/x87_rounding.h"
#include "board/system.h"

namespace windows {

namespace {

// All exceptions masked, 24-bit precision, round to nearest.
constexpr uint16_t d3d_control_word = 0x007F;

// The rasterisers draw into 16- and 32-bit targets only.
bool renderable(const dd_surface_t& surface)
{
    return surface.bits_per_pixel() == 16 || surface.bits_per_pixel() == 32;
}

} // namespace

void windows_process_t::d3d_fpu_setup(bool force)
{
    if (cpu->fpu_cw == d3d_control_word || (fpu_preserve && !force))
        return;
    cpu->fpu_cw = d3d_control_word;
    // The CPU's rounding image for the guest, and this body's own rounding.
    i386::install_guest_rounding(cpu);
}

live_handle_t<direct3d_t> windows_process_t::create_direct3d(uint32_t version)
{
    return handles->create<direct3d_t>(version);
}

live_handle_t<d3_device_t> windows_process_t::create_device(const live_handle_t<direct3d_t>& creator,
                                                            const live_handle_t<dd_surface_t>& target)
{
    return handles->create<d3_device_t>(creator, target);
}

uint32_t windows_process_t::ID3_Release(uint32_t self)
{
    com_release(self, {});
    return 0;
}

// The three CreateDevice bodies: the class id is never compared.
template <uint32_t version>
uint32_t windows_process_t::create_device_interface(uint32_t self, uint32_t lpDDS, uint32_t out)
{
    static constexpr const char* names[] = {"IDirect3DDevice2", "IDirect3DDevice3", "IDirect3DDevice7"};
    const live_handle_t<direct3d_t> direct3d = held_object<direct3d_t>(*handles, com_object_handle(self));
    const live_handle_t<dd_surface_t> surface = surface_of(lpDDS);
    if (!direct3d || !surface)
        return e_invalidarg;
    if (surface->lost())
        return dderr_surfacelost;
    if (!renderable(*surface.object()))
        return dderr_invalidpixelformat;
    const live_handle_t<d3_device_t> device = create_device(direct3d, surface);
    if (!device)
        return e_outofmemory;
    if (new_com_object(out, names[version == 7 ? 2 : version - 2], device.handle(), version) == 0) {
        handles->close(device.handle());
        return e_outofmemory;
    }
    d3d_fpu_setup(true);
    // Given back by the device's Release.
    surface->add_ref();
    create_renderer(*surface.object(), direct3d->version);
    return dd_ok;
}

uint32_t windows_process_t::ID32_CreateDevice(uint32_t self, uint32_t, uint32_t lpDDS, uint32_t lplpD3DDevice)
{
    return create_device_interface<2>(self, lpDDS, lplpD3DDevice);
}

uint32_t windows_process_t::ID33_CreateDevice(uint32_t self, uint32_t, uint32_t lpDDS, uint32_t lplpD3DDevice,
                                              uint32_t)
{
    return create_device_interface<3>(self, lpDDS, lplpD3DDevice);
}

uint32_t windows_process_t::ID37_CreateDevice(uint32_t self, uint32_t, uint32_t lpDDS, uint32_t lplpD3DDevice)
{
    return create_device_interface<7>(self, lpDDS, lplpD3DDevice);
}

uint32_t windows_process_t::query_surface_device(const live_handle_t<dd_surface_t>& surface, uint32_t out)
{
    if (!renderable(*surface.object()))
        return dderr_invalidpixelformat;
    const live_handle_t<d3_device_t> device = create_device({}, surface);
    if (!device)
        return e_outofmemory;
    if (new_com_object(out, "IDirect3DDevice", device.handle(), 1) == 0) {
        handles->close(device.handle());
        return e_outofmemory;
    }
    surface->device = device;
    surface->add_ref();
    create_renderer(*surface.object(), 1);
    return dd_ok;
}

uint32_t windows_process_t::ID3D_QueryInterface(uint32_t self, uint32_t riid, uint32_t ppvObj)
{
    const live_handle_t<d3_device_t> device = held_object<d3_device_t>(*handles, com_object_handle(self));
    if (!device)
        return e_invalidarg;
    const guid_t asked = read_guid(riid);
    if (!guid_equal(asked, iid_idirect3ddevice))
        machine->fatal_error("Unsupported interface %s in IDirect3DDevice::QueryInterface",
                             guid_to_string(asked).c_str());
    if (new_com_interface(ppvObj, "IDirect3DDevice", device.handle(), 1) == 0)
        return e_outofmemory;
    // Every device Release gives one back.
    if (device->render_target)
        device->render_target->add_ref();
    return dd_ok;
}

uint32_t windows_process_t::ID3D_Release(uint32_t self)
{
    // The workers may still draw into the target this release may close.
    wait_renderer_idle();
    const live_handle_t<d3_device_t> device = held_object<d3_device_t>(*handles, com_object_handle(self));
    if (!device)
        return e_invalidarg;
    const live_handle_t<dd_surface_t> target = device->render_target;
    com_release(self, {});
    if (target)
        target->release(target.handle());
    return 0;
}

} // namespace windows
