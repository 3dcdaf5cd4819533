#pragma once

// The host objects behind the Direct3D interfaces: the Direct3D object, the
// device, the vertex buffer, the viewport, the execute buffer and the
// material. Each is a COM object of the process's handle table; links
// between them are holders, except the viewport's link back to its device,
// which is a handle value: a device destroyed first unlinks its viewports,
// and a viewport reaching its device by handle cannot find a freed one.

#include "windows/core/comobj.h"
#include "windows/core/guest_block.h"
#include "windows/core/handle_base.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace windows {

class dd_surface_t;
class d3_viewport_t;
class d3_material_t;

// IDirect3D, 2, 3 and 7; `version` is the interface it was made for.
class direct3d_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 34;

    direct3d_t(handle_table_t& owner, uint32_t interface_version)
        : comobj_t(owner, handle_type), version(interface_version)
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;

    const uint32_t version;
};

// A device drawing into `render_target`; the surface links back to it.
class d3_device_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 35;

    // `creator` is empty for a device made by a surface's QueryInterface.
    d3_device_t(handle_table_t& owner, const live_handle_t<direct3d_t>& creator,
                const live_handle_t<dd_surface_t>& target)
        : comobj_t(owner, handle_type), direct3d(creator), render_target(target)
    {
    }
    // Unlinks the viewports.
    ~d3_device_t() override;

    zul::string_t<char> describe(uint32_t handle_value) const override;
    // Takes every entry of `viewport` out of `viewports`, the others keeping
    // their order.
    void remove_viewport(const d3_viewport_t& viewport);

    live_handle_t<direct3d_t> direct3d;
    live_handle_t<dd_surface_t> render_target;
    live_handle_t<d3_viewport_t> current_viewport;
    // In the order AddViewport added them, each viewport once.
    std::vector<live_handle_t<d3_viewport_t>> viewports;
};

// IDirect3DVertexBuffer7: `vertex_count` vertices of `vertex_dwords` words
// in `memory`, then, from `clip_offset` (0 for none), one clip code each.
class d3_vertexbuf_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 36;

    // `vertices` is taken over; `keeps_clip_codes` says whether the block
    // holds the clip codes after the vertices.
    d3_vertexbuf_t(handle_table_t& owner, const live_handle_t<direct3d_t>& creator, guest_block_t&& vertices,
                   uint32_t format, uint32_t count, bool keeps_clip_codes);

    zul::string_t<char> describe(uint32_t handle_value) const override;

    live_handle_t<direct3d_t> direct3d;
    guest_block_t memory;
    const uint32_t fvf;
    const uint32_t vertex_dwords;
    const uint32_t vertex_count;
    const uint32_t clip_offset;
};

// D3DVIEWPORT, 44 bytes in the guest's layout.
struct d3_viewport_data_t {
    uint32_t dwSize;
    uint32_t dwX;
    uint32_t dwY;
    uint32_t dwWidth;
    uint32_t dwHeight;
    float dvScaleX;
    float dvScaleY;
    float dvMaxX;
    float dvMaxY;
    float dvMinZ;
    float dvMaxZ;
};
static_assert(sizeof(d3_viewport_data_t) == 44);

// IDirect3DViewport3, whichever IDirect3D made it.
class d3_viewport_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 37;

    d3_viewport_t(handle_table_t& owner, const live_handle_t<direct3d_t>& creator)
        : comobj_t(owner, handle_type), direct3d(creator)
    {
    }
    zul::string_t<char> describe(uint32_t handle_value) const override;
    // The game's last reference went: the viewport leaves the list of the
    // device it was added to last, which would otherwise hold it for the
    // device's whole life.
    void close(uint32_t handle_value) override;

    // The handle of the device AddViewport added it to last, 0 for none.
    uint32_t device = 0;
    live_handle_t<direct3d_t> direct3d;
    live_handle_t<d3_material_t> background;
    d3_viewport_data_t viewport_data{};
};

// D3DEXECUTEDATA up to dsStatus.dwFlags.
struct d3_execute_data_t {
    uint32_t dwSize;
    uint32_t dwVertexOffset;
    uint32_t dwVertexCount;
    uint32_t dwInstructionOffset;
    uint32_t dwInstructionLength;
    uint32_t dwHVertexOffset;
    uint32_t dwStatusFlags;
};
static_assert(sizeof(d3_execute_data_t) == 28);

// IDirect3DExecuteBuffer: the buffer's bytes and its last SetExecuteData.
class d3_execbuffer_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 38;

    d3_execbuffer_t(handle_table_t& owner, const live_handle_t<d3_device_t>& creator, guest_block_t&& buffer)
        : comobj_t(owner, handle_type), device(creator), memory(std::move(buffer))
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;

    live_handle_t<d3_device_t> device;
    guest_block_t memory;
    d3_execute_data_t execute_data{};
};

// D3DMATERIAL, 80 bytes in the guest's layout; stored, never lit with.
struct d3_material_data_t {
    uint32_t dwSize;
    std::array<float, 4> diffuse;
    std::array<float, 4> ambient;
    std::array<float, 4> specular;
    std::array<float, 4> emissive;
    float dvPower;
    uint32_t hTexture;
    uint32_t dwRampSize;
};
static_assert(sizeof(d3_material_data_t) == 80);

// IDirect3DMaterial and IDirect3DMaterial2; its handle is the material
// handle.
class d3_material_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 39;

    d3_material_t(handle_table_t& owner, const live_handle_t<direct3d_t>& creator)
        : comobj_t(owner, handle_type), direct3d(creator)
    {
    }

    zul::string_t<char> describe(uint32_t handle_value) const override;

    live_handle_t<direct3d_t> direct3d;
    d3_material_data_t material_data{};
};

} // namespace windows
