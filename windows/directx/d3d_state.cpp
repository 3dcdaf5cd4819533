// The device's state bodies: scenes, render and texture-stage states, the
// texture, transforms, the viewport, clip planes and Clear. The state is
// the process renderer's, shared by every device: a change is stored and,
// inside a scene, queued.

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/directx/d3d_records.h"
#include "windows/directx/dd_lookup.h"
#include "windows/directx/dd_surface.h"
#include "windows/directx/directdraw.h"
#include "windows/directx/renderer.h"

#include "board/system.h"

#include <algorithm>
#include <cstdint>

namespace windows {

namespace {

constexpr uint32_t d3derr_scene_in_scene = 0x887602F8;
constexpr uint32_t d3derr_scene_not_in_scene = 0x887602F9;
constexpr uint32_t d3drenderstate_texturehandle = 1;
constexpr uint32_t d3dtss_address = 12, d3dtss_addressu = 13, d3dtss_addressv = 14;
constexpr uint32_t d3dclear_target = 1, d3dclear_zbuffer = 2;

} // namespace

uint32_t windows_process_t::ID3D_BeginScene(uint32_t self)
{
    // The wait comes before the lookup because the device may go while the thread waits. The
    // checks below then describe the device as it is when the scene opens.
    wait_renderer_idle();
    const live_handle_t<d3_device_t> device = held_object<d3_device_t>(*handles, com_object_handle(self));
    if (!device || !device->render_target || !renderer)
        return e_invalidarg;
    if (device->render_target->lost())
        return dderr_surfacelost;
    if (renderer->scene_open)
        return d3derr_scene_in_scene;
    // The scene number is raised only once every check has passed, so a refused call uses none up.
    renderer->begin_scene(device->render_target, ++scene_count);
    return dd_ok;
}

// The open scene belongs to the shared renderer, so the device is only checked for being valid,
// not for being the one that began the scene.
uint32_t windows_process_t::ID3D_EndScene(uint32_t self)
{
    if (!held_object<d3_device_t>(*handles, com_object_handle(self)) || !renderer)
        return e_invalidarg;
    if (!renderer->scene_open)
        return d3derr_scene_not_in_scene;
    renderer->flush();
    // Each ended scene counts every kept texture down by one: an entry with 2 scenes left survives
    // this call and is dropped by the next. The scene clear_device opens for itself flushes
    // without coming through here, so it does not count.
    std::erase_if(texture_keepalive, [](texture_keepalive_t& entry) { return --entry.scenes_left == 0; });
    return dd_ok;
}

uint32_t windows_process_t::ID3D2_GetRenderState(uint32_t self, uint32_t dwRenderStateType, uint32_t lpdwRenderState)
{
    if (!held_object<d3_device_t>(*handles, com_object_handle(self)) || !renderer)
        return e_invalidarg;
    // A type past the table still returns success, and the caller's dword is left unwritten.
    if (dwRenderStateType < win3d::render_state_count)
        write_guest(lpdwRenderState, &renderer->state.render_state[dwRenderStateType], 4);
    return dd_ok;
}

// Shared by the texture-handle render state and SetTexture. Handle 0 passes an empty holder, which
// leaves stage 0 without a texture. The renderer is used unchecked, so callers must have tested it
// first.
void windows_process_t::set_texture_handle(uint32_t handle)
{
    renderer->set_texture(0, handle != 0 ? held_object<dd_surface_t>(*handles, handle) : live_handle_t<dd_surface_t>());
}

uint32_t windows_process_t::ID3D2_SetRenderState(uint32_t self, uint32_t dwRenderStateType, uint32_t dwRenderState)
{
    if (!held_object<d3_device_t>(*handles, com_object_handle(self)) || !renderer)
        return e_invalidarg;
    renderer->set_render_state(dwRenderStateType, dwRenderState);
    // DirectX 5 programs bind their textures by handle.
    if (dwRenderStateType == d3drenderstate_texturehandle)
        set_texture_handle(dwRenderState);
    return dd_ok;
}

uint32_t windows_process_t::ID3D2_GetTransform(uint32_t self, uint32_t dtstTransformStateType, uint32_t lpD3DMatrix)
{
    if (!held_object<d3_device_t>(*handles, com_object_handle(self)) || !renderer)
        return e_invalidarg;
    // Types 1, 2 and 3 are world, view and projection, so type 2 reads stored[1]. The range check
    // has to stay ahead of the indexing, as type 0 would wrap to a huge index. The 64 bytes
    // written are the 16 floats of one matrix.
    const float* const stored[] = {renderer->state.world, renderer->state.view, renderer->state.projection};
    if (dtstTransformStateType < 1 || dtstTransformStateType > 3)
        machine->fatal_error("Unsupported transform %d\n", int(dtstTransformStateType));
    write_guest(lpD3DMatrix, stored[dtstTransformStateType - 1], 64);
    return dd_ok;
}

uint32_t windows_process_t::ID3D2_SetTransform(uint32_t self, uint32_t dtstTransformStateType, uint32_t lpD3DMatrix)
{
    if (!held_object<d3_device_t>(*handles, com_object_handle(self)) || !renderer)
        return e_invalidarg;
    // Without force, a process with fpu_preserve set keeps its own control word here, whereas
    // CreateDevice imposes the Direct3D one regardless.
    d3d_fpu_setup(false);
    float matrix[16];
    read_guest(lpD3DMatrix, matrix, sizeof matrix);
    if (dtstTransformStateType < 1 || dtstTransformStateType > 3)
        machine->fatal_error("Invalid transform type in SetTransform: %d", int(dtstTransformStateType));
    renderer->set_transform(dtstTransformStateType, matrix);
    return dd_ok;
}

uint32_t windows_process_t::ID3D2_SetCurrentViewport(uint32_t self, uint32_t lpd3dViewport)
{
    const live_handle_t<d3_device_t> device = held_object<d3_device_t>(*handles, com_object_handle(self));
    const live_handle_t<d3_viewport_t> viewport =
        held_object<d3_viewport_t>(*handles, com_object_handle(lpd3dViewport));
    if (!device || !viewport || !renderer)
        return e_invalidarg;
    // The device's holder keeps the viewport alive for as long as it is current, and replaces the
    // holder of the previous one.
    device->current_viewport = viewport;
    d3d_fpu_setup(false);
    renderer->set_viewport(reinterpret_cast<const uint8_t*>(&viewport->viewport_data));
    return dd_ok;
}

uint32_t windows_process_t::ID3D7_SetViewport(uint32_t self, uint32_t lpViewport)
{
    if (!held_object<d3_device_t>(*handles, com_object_handle(self)) || !renderer)
        return e_invalidarg;
    // The DirectX 7 viewport is six dwords: x, y, width, height, and the minimum and maximum
    // depth. It lacks the size, scale and extent fields of the 44-byte record, so it goes through
    // a renderer call of its own.
    uint8_t record[24];
    read_guest(lpViewport, record, sizeof record);
    d3d_fpu_setup(false);
    renderer->set_viewport7(record);
    return dd_ok;
}

uint32_t windows_process_t::ID3D7_SetClipPlane(uint32_t self, uint32_t dwIndex, uint32_t pPlaneEquation)
{
    // Planes 0 to 5 are accepted; index 6 and up is refused before guest memory is read or the
    // renderer touched.
    if (!held_object<d3_device_t>(*handles, com_object_handle(self)) || !renderer || dwIndex >= 6)
        return e_invalidarg;
    d3d_fpu_setup(false);
    float plane[4];
    read_guest(pPlaneEquation, plane, sizeof plane);
    renderer->set_clip_plane(dwIndex, plane);
    return dd_ok;
}

uint32_t windows_process_t::ID3D3_SetTexture(uint32_t self, uint32_t dwStage, uint32_t lpTexture)
{
    if (!held_object<d3_device_t>(*handles, com_object_handle(self)) || !renderer)
        return e_invalidarg;
    if (dwStage != 0)
        machine->fatal_error("ID3D3_SetTexture - stage %d specified", int(dwStage));
    // The interface pointer is reduced to its object's handle, so this binds exactly as render
    // state 1 does.
    set_texture_handle(com_object_handle(lpTexture));
    return dd_ok;
}

uint32_t windows_process_t::ID3D3_SetTextureStageState(uint32_t self, uint32_t dwStage, uint32_t dwState,
                                                       uint32_t dwValue)
{
    if (!held_object<d3_device_t>(*handles, com_object_handle(self)) || !renderer)
        return e_invalidarg;
    if (dwStage != 0)
        machine->fatal_error("ID3D3_SetTextureStageState - stage %d specified", int(dwStage));
    if (dwState >= win3d::stage_state_count)
        return e_invalidarg;
    renderer->set_stage_state(0, dwState, dwValue);
    // The combined address state stands for both axes: setting state 12 to 3 also sets 13 and 14
    // to 3. Without the two extra calls, the per-axis states would keep their earlier values.
    if (dwState == d3dtss_address) {
        renderer->set_stage_state(0, d3dtss_addressu, dwValue);
        renderer->set_stage_state(0, d3dtss_addressv, dwValue);
    }
    return dd_ok;
}

// Works in either of two situations. Inside an open scene the clears join that scene's queue;
// outside one, the function begins a scene on the device's target, queues the clears and flushes
// it before returning.
uint32_t windows_process_t::clear_device(uint32_t device_handle, uint32_t flags, uint32_t color, uint32_t depth_bits)
{
    if (!held_object<d3_device_t>(*handles, device_handle) || !renderer)
        return e_invalidarg;
    d3d_fpu_setup(false);
    // Remembered now because begin_scene below changes what scene_open would say, and the end of
    // the function must know who opened the scene.
    const bool own_scene = !renderer->scene_open;
    if (own_scene) {
        wait_renderer_idle();
        // The device may have gone while the thread waited.
        const live_handle_t<d3_device_t> device = held_object<d3_device_t>(*handles, device_handle);
        // The first lookup kept no holder, so the device is fetched again and held from here while
        // its target is used.
        if (!device)
            return dderr_surfacelost;
        if (!device->render_target)
            return e_invalidarg;
        if (device->render_target->lost())
            return dderr_surfacelost;
        renderer->begin_scene(device->render_target, ++scene_count);
    }
    // The rectangles are not looked at: a clear covers the viewport.
    if (flags & d3dclear_target)
        renderer->clear_target(color);
    // The two flags are independent: 3 clears both colour and depth, and 0 clears neither, though
    // outside a scene it still begins and flushes an empty one.
    if (flags & d3dclear_zbuffer)
        renderer->clear_zbuffer(depth_bits);
    // A scene the game began is left open, so that its later draws and its own EndScene still find
    // it.
    if (own_scene)
        renderer->flush();
    return dd_ok;
}

uint32_t windows_process_t::ID3D7_Clear(uint32_t self, uint32_t, uint32_t, uint32_t dwFlags, uint32_t dwColor,
                                        uint32_t dvZ, uint32_t)
{
    // The depth is a float argument carried as its raw bits, so 1.0 arrives as 0x3F800000 and is
    // passed on without conversion. The rectangle count, rectangle list and stencil value are
    // ignored.
    return clear_device(com_object_handle(self), dwFlags, dwColor, dvZ);
}

uint32_t windows_process_t::ID3D_AddViewport(uint32_t self, uint32_t lpDirect3DViewport)
{
    const live_handle_t<d3_device_t> device = held_object<d3_device_t>(*handles, com_object_handle(self));
    const live_handle_t<d3_viewport_t> viewport =
        held_object<d3_viewport_t>(*handles, com_object_handle(lpDirect3DViewport));
    if (!device || !viewport)
        return e_invalidarg;
    // A viewport the device has already is refused as Windows refuses it,
    // so that its list holds each viewport once.
    if (std::ranges::any_of(device->viewports, [&](const live_handle_t<d3_viewport_t>& added) {
            return added.base() == viewport.base();
        }))
        return e_invalidarg;
    device->viewports.push_back(viewport);
    // Both directions are set together: the list keeps the viewport alive, while the plain handle
    // back avoids a cycle of holders. The viewport's close uses this handle to find the list it
    // must leave.
    viewport->device = device.handle();
    return dd_ok;
}

} // namespace windows
