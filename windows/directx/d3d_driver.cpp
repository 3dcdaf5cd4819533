// The one emulated 3D device as the guest sees it: the driver description
// block with its device descriptions, z-buffer format and texture formats,
// the enumerations over it, and the device's GetCaps and GetInfo.

#include "windows/core/guid.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/directx/d3d_records.h"
#include "windows/directx/dd_lookup.h"
#include "windows/directx/directdraw.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace windows {

namespace {

constexpr guid_t d3d_device_id{0x12345678, 0x9ABC, 0xDEF0, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x02}};

// Offsets in the block.
constexpr uint32_t guid_at = 4, description_at = 20, name_at = 36, device_desc_at = 68, device_desc7_at = 320,
                   zbuffer_format_at = 556, texture_formats_at = 588;
constexpr uint32_t block_size = 1236;
constexpr uint32_t device_desc_size = 252, device_desc7_size = 236;
constexpr uint32_t texture_format_size = 108, texture_format_count = 6;
// The DDPIXELFORMAT inside a texture format's DDSURFACEDESC.
constexpr uint32_t pixel_format_in_desc = 72;
constexpr uint32_t d3ddevinfo_texturemanager = 1, texture_manager_info_size = 44;

using block_t = std::array<uint8_t, block_size>;

void put32(block_t& block, uint32_t offset, uint32_t value) { std::memcpy(block.data() + offset, &value, 4); }
void put16(block_t& block, uint32_t offset, uint16_t value) { std::memcpy(block.data() + offset, &value, 2); }
void put_float(block_t& block, uint32_t offset, float value) { std::memcpy(block.data() + offset, &value, 4); }

// D3DPRIMCAPS, the same for lines and triangles.
void put_primitive_caps(block_t& block, uint32_t at)
{
    constexpr uint32_t words[14] = {
        56,         // dwSize
        0x60,       // CULLCW, CULLCCW
        0x00100171, // DITHER, ZTEST, SUBPIXEL, SUBPIXELX, FOGTABLE, WFOG
        0xFF,       // every z comparison
        0x3FF,      // source blends ZERO to INVDESTCOLOR
        0x3FF,      // destination blends
        0xFF,       // every alpha comparison
        0x000C500A, // flat and Gouraud colour, alpha and fog
        0x87,       // PERSPECTIVE, POW2, ALPHA, ALPHAPALETTE
        0x03000303, // NEAREST, LINEAR and their MIN and MAG forms
        0xF,        // DECAL, MODULATE, DECALALPHA, MODULATEALPHA
        5,          // WRAP, CLAMP
        0,
        0,
    };
    for (uint32_t i = 0; i < 14; ++i)
        put32(block, at + 4 * i, words[i]);
}

// The fields D3DDEVICEDESC and D3DDEVICEDESC7 share, from the texture sizes
// to wMaxSimultaneousTextures.
void put_texture_limits(block_t& block, uint32_t at)
{
    const uint32_t sizes[] = {1, 1, 256, 256};
    for (uint32_t i = 0; i < 4; ++i)
        put32(block, at + 4 * i, sizes[i]);
}
void put_shared_tail(block_t& block, uint32_t at)
{
    put32(block, at, 256);      // dwMaxTextureRepeat
    put32(block, at + 4, 256);  // dwMaxTextureAspectRatio
    put32(block, at + 8, 1);    // dwMaxAnisotropy
    put_float(block, at + 12, -10000.0f);
    put_float(block, at + 16, -10000.0f);
    put_float(block, at + 20, 10000.0f);
    put_float(block, at + 24, 10000.0f);
    put32(block, at + 32, 0xFF);       // dwStencilCaps
    put32(block, at + 36, 1);          // dwFVFCaps: one texture set
    put32(block, at + 40, 0x00FFFFFF); // dwTextureOpCaps
    put16(block, at + 44, 4);          // wMaxTextureBlendStages
    put16(block, at + 46, 256);        // wMaxSimultaneousTextures
}

constexpr uint32_t dev_caps = 0x000BFFFF;
constexpr uint32_t render_depths = 0x500, zbuffer_depths = 0x400;

void put_device_desc(block_t& block)
{
    constexpr uint32_t at = device_desc_at;
    put32(block, at, device_desc_size);
    put32(block, at + 4, 0x7FF); // every D3DDD_ flag
    put32(block, at + 8, 2);     // D3DCOLOR_RGB
    put32(block, at + 12, dev_caps);
    put32(block, at + 16, 8); // dtcTransformCaps: CLIP
    put32(block, at + 20, 1);
    put32(block, at + 24, 1); // bClipping
    put32(block, at + 28, 16); // dlcLightingCaps
    put32(block, at + 32, 0x1F);
    put32(block, at + 36, 1);
    put32(block, at + 40, 10);
    put_primitive_caps(block, at + 44);
    put_primitive_caps(block, at + 100);
    put32(block, at + 156, render_depths);
    put32(block, at + 160, zbuffer_depths);
    put32(block, at + 164, 0x100000); // dwMaxBufferSize
    put32(block, at + 168, 0x1000);   // dwMaxVertexCount
    put_texture_limits(block, at + 172);
    put_shared_tail(block, at + 204);
}

void put_device_desc7(block_t& block)
{
    constexpr uint32_t at = device_desc7_at;
    put32(block, at, dev_caps);
    put_primitive_caps(block, at + 4);
    put_primitive_caps(block, at + 60);
    put32(block, at + 116, render_depths);
    put32(block, at + 120, zbuffer_depths);
    put_texture_limits(block, at + 124);
    put_shared_tail(block, at + 140);
    std::memcpy(block.data() + at + 196, &d3d_device_id, 16);
    put16(block, at + 212, 6);    // wMaxUserClipPlanes
    put16(block, at + 214, 6);    // wMaxVertexBlendMatrices
    put32(block, at + 216, 0x3F); // dwVertexProcessingCaps
}

struct texture_format_t {
    uint32_t flags, bits, red, green, blue, alpha;
};
// The layouts the texel conversion reads.
constexpr texture_format_t texture_formats[texture_format_count] = {
    {0x40, 16, 0xF800, 0x07E0, 0x001F, 0},
    {0x40, 16, 0x7C00, 0x03E0, 0x001F, 0},
    {0x41, 16, 0x7C00, 0x03E0, 0x001F, 0x8000},
    {0x41, 16, 0x0F00, 0x00F0, 0x000F, 0xF000},
    {0x40, 32, 0xFF0000, 0xFF00, 0x00FF, 0},
    {0x41, 32, 0xFF0000, 0xFF00, 0x00FF, 0xFF000000},
};

void put_formats(block_t& block)
{
    put32(block, zbuffer_format_at, 32);
    put32(block, zbuffer_format_at + 4, 0x400); // DDPF_ZBUFFER
    put32(block, zbuffer_format_at + 12, 16);
    for (uint32_t k = 0; k < texture_format_count; ++k) {
        const uint32_t at = texture_formats_at + texture_format_size * k;
        const texture_format_t& format = texture_formats[k];
        put32(block, at + 4, 0x1001);    // DDSD_CAPS, DDSD_PIXELFORMAT
        put32(block, at + 104, 0x7000);  // TEXTURE, 3DDEVICE, VIDEOMEMORY
        const uint32_t pixel_format[] = {32, format.flags, 0, format.bits, format.red, format.green, format.blue,
                                         format.alpha};
        std::memcpy(block.data() + at + pixel_format_in_desc, pixel_format, sizeof pixel_format);
    }
}

} // namespace

uint32_t windows_process_t::build_d3d_driver_block()
{
    if (d3d_driver_block != 0)
        return d3d_driver_block;
    block_t block{};
    std::memcpy(block.data() + guid_at, &d3d_device_id, 16);
    std::strcpy(reinterpret_cast<char*>(block.data() + description_at), "Emulated d3d");
    std::strcpy(reinterpret_cast<char*>(block.data() + name_at), "Emulated d3d driver");
    put_device_desc(block);
    put_device_desc7(block);
    put_formats(block);
    const uint32_t address = heap_alloc(process_heap.handle(), 0, block_size);
    if (address != 0) {
        write_guest(address, block.data(), block_size);
        d3d_driver_block = address;
        std::memcpy(d3d_device_guid.data(), &d3d_device_id, 16);
    }
    return address;
}

namespace {

// The object check of an enumerating body and the block: DD_OK with the
// block's address, or the failure.
template <class T>
std::pair<uint32_t, uint32_t> driver_block_for(windows_process_t& process, uint32_t self)
{
    if (!held_object<T>(*process.handles, process.com_object_handle(self)))
        return {e_invalidarg, 0};
    const uint32_t block = process.build_d3d_driver_block();
    return {block != 0 ? dd_ok : e_outofmemory, block};
}

// The six texture formats, DDSURFACEDESC records or their pixel formats
// alone, until the callback answers 0.
uint32_t enumerate_texture_formats(windows_process_t& process, uint32_t self, uint32_t callback, uint32_t argument,
                                   uint32_t offset_in_record)
{
    const auto [result, block] = driver_block_for<d3_device_t>(process, self);
    for (uint32_t k = 0; result == dd_ok && k < texture_format_count; ++k) {
        const uint32_t arguments[] = {block + texture_formats_at + texture_format_size * k + offset_in_record,
                                      argument};
        if (process.call_guest32(callback, arguments, 2) == 0)
            break;
    }
    return result;
}

} // namespace

uint32_t windows_process_t::ID3_EnumDevices(uint32_t self, uint32_t lpEnumDevicesCallback, uint32_t lpUserArg)
{
    const auto [result, block] = driver_block_for<direct3d_t>(*this, self);
    if (result != dd_ok)
        return result;
    // The one description serves as hardware and software description.
    const uint32_t arguments[] = {block + guid_at,        block + description_at, block + name_at,
                                  block + device_desc_at, block + device_desc_at, lpUserArg};
    call_guest32(lpEnumDevicesCallback, arguments, 6);
    return dd_ok;
}

uint32_t windows_process_t::ID37_EnumDevices(uint32_t self, uint32_t lpEnumDevicesCallback, uint32_t lpUserArg)
{
    const auto [result, block] = driver_block_for<direct3d_t>(*this, self);
    if (result != dd_ok)
        return result;
    const uint32_t arguments[] = {block + description_at, block + name_at, block + device_desc7_at, lpUserArg};
    call_guest32(lpEnumDevicesCallback, arguments, 4);
    return dd_ok;
}

uint32_t windows_process_t::ID33_EnumZBufferFormats(uint32_t self, uint32_t, uint32_t lpEnumCallback,
                                                    uint32_t lpContext)
{
    const auto [result, block] = driver_block_for<direct3d_t>(*this, self);
    if (result != dd_ok)
        return result;
    const uint32_t arguments[] = {block + zbuffer_format_at, lpContext};
    call_guest32(lpEnumCallback, arguments, 2);
    return dd_ok;
}

uint32_t windows_process_t::ID3D_EnumTextureFormats(uint32_t self, uint32_t lpd3dEnumTextureProc, uint32_t lpArg)
{
    return enumerate_texture_formats(*this, self, lpd3dEnumTextureProc, lpArg, 0);
}

uint32_t windows_process_t::ID3D3_EnumTextureFormats(uint32_t self, uint32_t lpd3dEnumPixelProc, uint32_t lpArg)
{
    return enumerate_texture_formats(*this, self, lpd3dEnumPixelProc, lpArg, pixel_format_in_desc);
}

uint32_t windows_process_t::ID3D7_GetCaps(uint32_t self, uint32_t lpD3DDevDesc)
{
    const auto [result, block] = driver_block_for<d3_device_t>(*this, self);
    if (result != dd_ok)
        return result;
    std::array<uint8_t, device_desc7_size> desc;
    read_guest(block + device_desc7_at, desc.data(), device_desc7_size);
    write_guest(lpD3DDevDesc, desc.data(), device_desc7_size);
    return dd_ok;
}

uint32_t windows_process_t::ID3D7_GetInfo(uint32_t self, uint32_t dwDevInfoID, uint32_t pDevInfoStruct,
                                          uint32_t dwSize)
{
    const live_handle_t<d3_device_t> device = held_object<d3_device_t>(*handles, com_object_handle(self));
    if (!device || !device->render_target || dwDevInfoID != d3ddevinfo_texturemanager)
        return e_invalidarg;
    // No texture manager to report on: its first field, bThrashing, gets
    // the size the structure would have.
    const uint32_t first = std::min(dwSize, texture_manager_info_size);
    write_guest(pDevInfoStruct, &first, 4);
    return dd_ok;
}

} // namespace windows
