/*
 * Names the Direct3D objects for description and keeps devices and viewports consistent as either
 * side goes away. A device holds its viewports in a list, while a viewport knows its device only
 * by handle, so the device's destructor clears those handles and a closing viewport takes itself
 * out of the list.
 */
#include "windows/directx/d3d_records.h"

#include "windows/core/handle_table.h"
#include "windows/directx/render_state.h"

#include <utility>
#include <vector>

namespace windows {

zul::string_t<char> direct3d_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirect3D]", handle_value);
}

zul::string_t<char> d3_device_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirect3DDevice]", handle_value);
}

d3_device_t::~d3_device_t()
{
    // At the table's teardown the others may be gone already.
    if (releases_suspended)
        return;
    // The viewports link back by handle. A render target linking back
    // holds the device, so that link is gone by now.
    for (const live_handle_t<d3_viewport_t>& viewport : viewports)
        viewport->device = 0;
}

void d3_device_t::remove_viewport(const d3_viewport_t& viewport)
{
    std::erase_if(viewports,
                  [&viewport](const live_handle_t<d3_viewport_t>& entry) { return entry.object() == &viewport; });
}

// A buffer of 100 vertices at 8 dwords each gets clip_offset 3200, the byte just past the last
// vertex. The initialiser reads vertex_dwords, so that field must stay declared before
// clip_offset. CreateVertexBuffer has already refused sizes past 32 bits, so the product does not
// wrap.
d3_vertexbuf_t::d3_vertexbuf_t(handle_table_t& owner, const live_handle_t<direct3d_t>& creator,
                               guest_block_t&& vertices, uint32_t format, uint32_t count, bool keeps_clip_codes)
    : comobj_t(owner, handle_type), direct3d(creator), memory(std::move(vertices)), fvf(format),
      vertex_dwords(win3d::vertex_words(format)), vertex_count(count),
      clip_offset(keeps_clip_codes ? count * vertex_dwords * 4 : 0)
{
}

zul::string_t<char> d3_vertexbuf_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirect3DVertexBuffer]", handle_value);
}

zul::string_t<char> d3_viewport_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirect3DViewport]", handle_value);
}

void d3_viewport_t::close(uint32_t)
{
    // The handle is looked up afresh because it does not keep the device alive. The type is
    // compared before the cast, so a handle that names some other kind of object is left alone.
    handle_base_t* const object = device != 0 ? table->lookup(device) : nullptr;
    device = 0;
    if (object && object->type == d3_device_t::handle_type)
        static_cast<d3_device_t*>(object)->remove_viewport(*this);
}

zul::string_t<char> d3_execbuffer_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirect3DExecuteBuffer]", handle_value);
}

zul::string_t<char> d3_material_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirect3DMaterial]", handle_value);
}

} // namespace windows
