// IDirect3D7's vertex buffers: a block of guest memory the game writes
// through the address Lock gives, then, for screen-space buffers that clip,
// one clip code per vertex. ProcessVertices transforms lit vertices of one
// buffer into screen-space vertices of another; the drawing calls copy
// what they use into the render queue, so the workers never read a buffer.

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/directx/d3d_fvf.h"
#include "windows/directx/d3d_records.h"
#include "windows/directx/dd_lookup.h"
#include "windows/directx/directdraw.h"
#include "windows/directx/renderer.h"

#include "board/system.h"

#include <cstring>

namespace windows {

using namespace win3d;

namespace {

constexpr uint32_t d3d_ok = 0;
constexpr uint32_t vbcaps_donotclip = 1;
constexpr uint32_t vop_clip = 4;
// A vertex whose code was never computed.
constexpr uint8_t no_clip_code = 255;

// D3DVERTEXBUFFERDESC.
struct vertex_buffer_desc_t {
    uint32_t dwSize;
    uint32_t dwCaps;
    uint32_t dwFVF;
    uint32_t dwNumVertices;
};

} // namespace

uint32_t windows_process_t::ID37_CreateVertexBuffer(uint32_t self, uint32_t lpVBDesc, uint32_t lplpD3DVertexBuffer,
                                                    uint32_t)
{
    const live_handle_t<direct3d_t> creator = held_object<direct3d_t>(*handles, com_object_handle(self));
    if (!creator)
        return e_invalidarg;
    vertex_buffer_desc_t desc;
    read_guest(lpVBDesc, &desc, sizeof desc);
    const bool keeps_clip_codes =
        (desc.dwFVF & fvf_position_mask) == fvf_xyzrhw && !(desc.dwCaps & vbcaps_donotclip);
    // Counted in 64 bits: a size past 4 GB is memory the process cannot have.
    const uint64_t vertex_bytes = uint64_t(desc.dwNumVertices) * vertex_words(desc.dwFVF) * 4;
    const uint64_t size = vertex_bytes + (keeps_clip_codes ? desc.dwNumVertices : 0);
    if (size > UINT32_MAX)
        return e_outofmemory;
    guest_block_t memory(owner, own_handle());
    try {
        memory.resize(uint32_t(size), true);
    } catch (const zul::string_exception_t&) {
        return e_outofmemory;
    }
    if (keeps_clip_codes)
        std::memset(memory.host + vertex_bytes, no_clip_code, desc.dwNumVertices);
    const live_handle_t<d3_vertexbuf_t> buffer =
        handles->create<d3_vertexbuf_t>(creator, std::move(memory), desc.dwFVF, desc.dwNumVertices, keeps_clip_codes);
    if (!buffer)
        return e_outofmemory;
    if (new_com_object(lplpD3DVertexBuffer, "IDirect3DVertexBuffer7", buffer.handle(), 7) == 0) {
        handles->close(buffer.handle());
        return e_outofmemory;
    }
    return d3d_ok;
}

uint32_t windows_process_t::ID3VB_Lock(uint32_t self, uint32_t, uint32_t lplpData, uint32_t lpdwSize)
{
    const live_handle_t<d3_vertexbuf_t> buffer = held_object<d3_vertexbuf_t>(*handles, com_object_handle(self));
    if (!buffer)
        return e_invalidarg;
    write_guest(lplpData, &buffer->memory.guest_address, 4);
    if (lpdwSize != 0)
        write_guest(lpdwSize, &buffer->memory.size, 4);
    return d3d_ok;
}

uint32_t windows_process_t::ID3VB_Unlock(uint32_t self)
{
    return held_object<d3_vertexbuf_t>(*handles, com_object_handle(self)) ? d3d_ok : e_invalidarg;
}

uint32_t windows_process_t::ID3VB_Release(uint32_t self)
{
    if (!held_object<d3_vertexbuf_t>(*handles, com_object_handle(self)))
        return e_invalidarg;
    com_release(self, {});
    return 0;
}

// Lighting and extents are not computed: the colours are the source's own,
// and the transformation is made whatever the operations ask.
uint32_t windows_process_t::ID3VB_ProcessVertices(uint32_t self, uint32_t dwVertexOp, uint32_t dwDestIndex,
                                                  uint32_t dwCount, uint32_t lpSrcBuffer, uint32_t dwSrcIndex,
                                                  uint32_t lpD3DDevice, uint32_t)
{
    const live_handle_t<d3_vertexbuf_t> target = held_object<d3_vertexbuf_t>(*handles, com_object_handle(self));
    if (!target)
        return e_invalidarg;
    const live_handle_t<d3_vertexbuf_t> source = held_object<d3_vertexbuf_t>(*handles, com_object_handle(lpSrcBuffer));
    if (!source || !held_object<d3_device_t>(*handles, com_object_handle(lpD3DDevice)) || !renderer)
        return e_invalidarg;
    if (uint64_t(dwSrcIndex) + dwCount > source->vertex_count || uint64_t(dwDestIndex) + dwCount > target->vertex_count)
        return e_invalidarg;
    if (target->fvf != fvf_tlvertex)
        machine->fatal_error("ID3VB_ProcessVertices: Target format %Xh is unexpected", target->fvf);
    if (source->fvf != fvf_lvertex)
        machine->fatal_error("ID3VB_ProcessVertices: Source format %Xh is unexpected", source->fvf);
    if ((dwVertexOp & vop_clip) && target->clip_offset == 0)
        return e_invalidarg;
    d3d_fpu_setup(false);
    const uint32_t words = target->vertex_dwords;
    const uint8_t* from = source->memory.host + size_t(dwSrcIndex) * 4 * source->vertex_dwords;
    uint8_t* to = target->memory.host + size_t(dwDestIndex) * 4 * words;
    uint8_t* const codes = target->clip_offset ? target->memory.host + target->clip_offset + dwDestIndex : nullptr;
    for (uint32_t k = 0; k < dwCount; ++k, from += 4 * source->vertex_dwords, to += 4 * words) {
        float position[3];
        float screen[4];
        std::memcpy(position, from, sizeof position);
        const uint8_t code = renderer->state.transform_vertex(screen, position);
        std::memcpy(to, screen, sizeof screen);
        // Past the position both formats hold diffuse, specular and one
        // texture set; the source's reserved dword is dropped.
        std::memcpy(to + 16, from + 16, 4 * (words - 4));
        if (codes)
            codes[k] = dwVertexOp & vop_clip ? code : no_clip_code;
    }
    return d3d_ok;
}

} // namespace windows
