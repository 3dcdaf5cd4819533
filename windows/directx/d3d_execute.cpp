// Execute buffers: the buffer object of IDirect3DDevice, its interface, and
// Execute, which carries out the subset of the instruction stream that
// games drawing transformed, lit vertices use. The stream and the vertices
// are read in place in the buffer's own memory, after the layout has been
// checked against the buffer's size.

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/directx/d3d_execute_walk.h"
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
constexpr uint32_t rs_texturehandle = 1;

// D3DEXECUTEBUFFERDESC.
struct execute_buffer_desc_t {
    uint32_t dwSize;
    uint32_t dwFlags;
    uint32_t dwCaps;
    uint32_t dwBufferSize;
    uint32_t lpData;
};
constexpr uint32_t debdesc_all = 7, debcaps_videomemory = 2;

} // namespace

// What the walk of one Execute does with what it finds.
class execute_sink_t {
public:
    execute_sink_t(windows_process_t& process, const uint8_t* vertices, uint32_t vertex_count)
        : process(process), renderer(*process.renderer), vertices(vertices), vertex_count(vertex_count)
    {
    }

    // Each vertex once per Execute, however many triangles use it; a
    // triangle naming a vertex past the count is dropped.
    void triangle(uint16_t first, uint16_t second, uint16_t third)
    {
        const uint16_t corners[3] = {first, second, third};
        for (const uint16_t index : corners)
            if (index >= vertex_count)
                return;
        for (const uint16_t index : corners)
            if (process.draw_scratch.first_use(index))
                renderer.add_vertex(index, vertex(index), 255);
        renderer.draw_triangles(1, corners);
    }
    void render_state(uint32_t state, uint32_t value)
    {
        if (state == rs_texturehandle)
            process.set_texture_handle(value);
        else if (state < render_state_count)
            renderer.set_render_state(state, value);
    }
    [[noreturn]] void unsupported(const char* name)
    {
        process.machine->fatal_error("Execute buffer included %s", name);
    }
    [[noreturn]] void non_copy(uint32_t flags)
    {
        process.machine->fatal_error("Execute buffer included PROCESSVERTICES with non-copy operation %d", flags);
    }

private:
    // A vertex at an offset the game chose may not be aligned for floats.
    const float* vertex(uint32_t index)
    {
        const uint8_t* const at = vertices + size_t(index) * tl_vertex_bytes;
        if ((reinterpret_cast<uintptr_t>(at) & 3) == 0)
            return reinterpret_cast<const float*>(at);
        std::memcpy(process.draw_scratch.vertex, at, tl_vertex_bytes);
        return process.draw_scratch.vertex;
    }

    windows_process_t& process;
    d3_renderer_t& renderer;
    const uint8_t* const vertices;
    const uint32_t vertex_count;
};

uint32_t windows_process_t::ID3D_CreateExecuteBuffer(uint32_t self, uint32_t lpDesc,
                                                     uint32_t lplpDirect3DExecuteBuffer, uint32_t)
{
    const live_handle_t<d3_device_t> device = held_object<d3_device_t>(*handles, com_object_handle(self));
    if (!device)
        return e_invalidarg;
    execute_buffer_desc_t desc;
    read_guest(lpDesc, &desc, sizeof desc);
    // Only the size is taken: the buffer is always the system's own memory.
    guest_block_t memory(owner, own_handle());
    try {
        memory.resize(desc.dwBufferSize, true);
    } catch (const zul::string_exception_t&) {
        return e_outofmemory;
    }
    const live_handle_t<d3_execbuffer_t> buffer = handles->create<d3_execbuffer_t>(device, std::move(memory));
    if (!buffer)
        return e_outofmemory;
    if (new_com_object(lplpDirect3DExecuteBuffer, "IDirect3DExecuteBuffer", buffer.handle(), 1) == 0) {
        handles->close(buffer.handle());
        return e_outofmemory;
    }
    return d3d_ok;
}

uint32_t windows_process_t::ID3EB_Lock(uint32_t self, uint32_t lpDesc)
{
    const live_handle_t<d3_execbuffer_t> buffer = held_object<d3_execbuffer_t>(*handles, com_object_handle(self));
    if (!buffer)
        return e_invalidarg;
    const execute_buffer_desc_t desc = {sizeof desc, debdesc_all, debcaps_videomemory, buffer->memory.size,
                                        buffer->memory.guest_address};
    write_guest(lpDesc, &desc, sizeof desc);
    return d3d_ok;
}

uint32_t windows_process_t::ID3EB_Unlock(uint32_t self)
{
    return held_object<d3_execbuffer_t>(*handles, com_object_handle(self)) ? d3d_ok : e_invalidarg;
}

uint32_t windows_process_t::ID3EB_SetExecuteData(uint32_t self, uint32_t lpData)
{
    const live_handle_t<d3_execbuffer_t> buffer = held_object<d3_execbuffer_t>(*handles, com_object_handle(self));
    if (!buffer)
        return e_invalidarg;
    read_guest(lpData, &buffer->execute_data, sizeof buffer->execute_data);
    return d3d_ok;
}

uint32_t windows_process_t::ID3EB_Release(uint32_t self)
{
    if (!held_object<d3_execbuffer_t>(*handles, com_object_handle(self)))
        return e_invalidarg;
    com_release(self, {});
    return 0;
}

uint32_t windows_process_t::ID3D_Execute(uint32_t self, uint32_t lpDirect3DExecuteBuffer, uint32_t lpDirect3DViewport,
                                         uint32_t dwFlags)
{
    const live_handle_t<d3_device_t> device = held_object<d3_device_t>(*handles, com_object_handle(self));
    if (!device || !renderer)
        return e_invalidarg;
    const live_handle_t<d3_execbuffer_t> buffer =
        held_object<d3_execbuffer_t>(*handles, com_object_handle(lpDirect3DExecuteBuffer));
    if (!buffer)
        return e_invalidarg;
    const live_handle_t<windows::d3_viewport_t> viewport =
        held_object<windows::d3_viewport_t>(*handles, com_object_handle(lpDirect3DViewport));
    if (!viewport)
        return e_invalidarg;
    d3d_fpu_setup(false);
    const d3_execute_data_t& data = buffer->execute_data;
    const execute_layout_t layout = {data.dwVertexOffset, data.dwVertexCount, data.dwInstructionOffset,
                                     data.dwInstructionLength};
    if (!execute_layout_fits(layout, buffer->memory.size))
        return e_invalidarg;
    renderer->set_viewport(reinterpret_cast<const uint8_t*>(&viewport->viewport_data));
    renderer->set_render_state(rs_clipping, dwFlags & 1);
    // The vertices are TL records whatever format a DrawPrimitive of
    // another interface left set.
    renderer->set_vertex_format(fvf_tlvertex);
    if (layout.instruction_length < 4)
        return d3d_ok;
    draw_scratch.next_call();
    const uint8_t* const base = buffer->memory.host;
    execute_sink_t sink(*this, base + layout.vertex_offset, layout.vertex_count);
    walk_execute(zul::safe_buffer_t(base + layout.instruction_offset, layout.instruction_length), sink);
    return d3d_ok;
}

} // namespace windows
