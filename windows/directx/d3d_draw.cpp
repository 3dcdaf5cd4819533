// The DrawPrimitive family: each call hands the vertices it uses to the
// renderer once each, as numbered slots, then queues one primitive over
// them. Vertex and index arrays are read in place when the whole array lies
// in one reservation of the process (and is aligned for its elements), else
// through the checked copy, so that a bad pointer is the guest's page fault
// before anything is queued.

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/directx/d3d_draw_plan.h"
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

// D3DDP_ flags and the render states they stand for.
constexpr uint32_t dp_donotclip = 4, dp_donotupdateextents = 8, dp_donotlight = 0x10;
constexpr uint32_t rs_lighting = 137, rs_extents = 138;

// The mask works only for a unit that is a power of two. A null pointer passes, so callers test
// the host pointer as well.
bool aligned(const uint8_t* host, uint32_t unit) { return (reinterpret_cast<uintptr_t>(host) & (unit - 1)) == 0; }

} // namespace

// From 3 upwards the object's data value means that vertex_type is already the FVF. Below that,
// vertex_type_fvf has to translate it, and its refusal is the only way to get false.
bool windows_process_t::draw_format(uint32_t self, uint32_t vertex_type, uint32_t& fvf)
{
    fvf = vertex_type;
    return com_object_data(self) >= 3 || vertex_type_fvf(vertex_type, fvf);
}

// The common start of the draws. An empty handle means that nothing was changed, and callers
// answer it with e_invalidarg. It has to run before a caller takes its stride from
// renderer->state.vertex_size, because the format is set here.
live_handle_t<d3_device_t> windows_process_t::begin_draw(uint32_t self, uint32_t fvf, uint32_t flags)
{
    live_handle_t<d3_device_t> device = held_object<d3_device_t>(*handles, com_object_handle(self));
    if (!device || !renderer)
        return {};
    if (!drawable_position(fvf))
        machine->fatal_error("Unsupported FVF position format %d", fvf & fvf_position_mask);
    d3d_fpu_setup(false);
    renderer->set_vertex_format(fvf);
    // A device of IDirect3D7 has these as render states of their own.
    if (!device->direct3d || device->direct3d->version <= 6) {
        // The flags are negative, so a set bit writes 0: flags of 4 turn clipping off and leave
        // extents and lighting at 1. All three states are written on each such draw, so nothing
        // carries over from the flags of the draw before.
        renderer->set_render_state(rs_clipping, flags & dp_donotclip ? 0 : 1);
        renderer->set_render_state(rs_extents, flags & dp_donotupdateextents ? 0 : 1);
        renderer->set_render_state(rs_lighting, flags & dp_donotlight ? 0 : 1);
    }
    // Has to precede the first_use questions of queue_draw, which must concern this call's indices
    // and not those of an earlier draw.
    draw_scratch.next_call();
    return device;
}

// Puts vertex i of the array in slot i. With no scene open it returns before touching guest
// memory, so even a bad address goes unnoticed then. The vertices have no stored clip codes, so
// 255 is passed in their place.
void windows_process_t::queue_vertex_run(uint32_t address, uint32_t count)
{
    if (!renderer->scene_open)
        return;
    // Past slot 4,095 the renderer ends the run: nothing further is read.
    const uint32_t queued = std::min(count, draw_scratch_t::slot_count + 1);
    // vertex_size counts dwords, so 8 gives a stride of 32 bytes. The cap on queued also keeps the
    // product below within 32 bits.
    const uint32_t stride = 4 * renderer->state.vertex_size;
    const span_t span = guest_span(address, queued * stride);
    // The vertices are read as floats in place, so an address off a 4-byte boundary must take the
    // copy even when the span is found.
    if (span.host && aligned(span.host, 4)) {
        for (uint32_t i = 0; i < queued; ++i)
            renderer->add_vertex(i, reinterpret_cast<const float*>(span.host + i * stride), 255);
        return;
    }
    // The whole run is checked before its first vertex is queued.
    std::vector<uint8_t>& copy = draw_scratch.vertices;
    copy.resize(size_t(queued) * stride);
    read_guest(address, copy.data(), uint32_t(copy.size()));
    for (uint32_t i = 0; i < queued; ++i)
        renderer->add_vertex(i, reinterpret_cast<const float*>(copy.data() + i * stride), 255);
}

// The result points either into guest memory or into draw_scratch.indices, so it is good only
// until the next call that fills that scratch. The callers have already refused counts above
// max_draw_indices.
const uint16_t* windows_process_t::guest_indices(uint32_t address, uint32_t count)
{
    // An empty list still needs a pointer that is not null, because queue_draw takes null to mean
    // vertices in consecutive order. The element itself is not read, as the count is 0.
    static constexpr uint16_t none = 0;
    if (count == 0)
        return &none;
    const span_t span = guest_span(address, 2 * count);
    if (span.host && aligned(span.host, 2))
        return reinterpret_cast<const uint16_t*>(span.host);
    draw_scratch.indices.resize(count);
    read_guest(address, draw_scratch.indices.data(), 2 * count);
    return draw_scratch.indices.data();
}

// Checks the primitive type before any vertex is queued, using the count that will form the
// primitives: indices for an indexed draw, vertices otherwise. A consecutive draw gets null. The
// check and the index read happen whether or not a scene is open.
const uint16_t* windows_process_t::draw_indices(uint32_t primitive_type, draw_order_t order, uint32_t vertex_count,
                                                uint32_t indices_address, uint32_t index_count)
{
    const uint32_t count = order == draw_order_t::indexed ? index_count : vertex_count;
    if (plan_draw(primitive_type, count).kind == draw_kind_t::unsupported)
        machine->fatal_error("Unsupported primitive type %d", primitive_type);
    return order == draw_order_t::indexed ? guest_indices(indices_address, index_count) : nullptr;
}

// vertex_at returns a vertex pointer and its clip code. The pointer may lead to one scratch vertex
// that the next call overwrites, so each vertex goes to add_vertex before another is fetched.
template <class Vertex_at>
void windows_process_t::queue_draw(uint32_t primitive_type, uint32_t vertex_count, const uint16_t* indices,
                                   uint32_t index_count, Vertex_at vertex_at)
{
    if (!renderer->scene_open)
        return;
    if (!indices) {
        const uint32_t queued = std::min(vertex_count, draw_scratch_t::slot_count + 1);
        for (uint32_t i = 0; i < queued; ++i) {
            const auto [vertex, clip] = vertex_at(i);
            renderer->add_vertex(i, vertex, clip);
        }
        queue_primitive(primitive_type, vertex_count, nullptr);
        return;
    }
    // The slot number is the index itself. Indices 0 1 2 2 1 3 add four vertices, while the
    // primitive still gets all six indices.
    for (uint32_t i = 0; i < index_count; ++i) {
        const uint32_t index = indices[i];
        // Must come before first_use and vertex_at, since neither checks the index against this
        // array here: with 4 vertices, index 3 is the last accepted.
        if (index >= vertex_count)
            machine->fatal_error("Vertex index out of range!");
        if (draw_scratch.first_use(index)) {
            const auto [vertex, clip] = vertex_at(index);
            renderer->add_vertex(index, vertex, clip);
        }
    }
    // Queued last, when every slot it names has been filled.
    queue_primitive(primitive_type, index_count, indices);
}

// Expects the vertices to be in their slots already. Null indices mean that the primitive takes
// the slots in order from 0.
void windows_process_t::queue_primitive(uint32_t primitive_type, uint32_t count, const uint16_t* indices)
{
    const draw_plan_t plan = plan_draw(primitive_type, count);
    const int32_t primitives = int32_t(plan.primitives);
    switch (plan.kind) {
    case draw_kind_t::points: renderer->draw_points(primitives, indices); break;
    case draw_kind_t::lines: renderer->draw_lines(primitives, indices); break;
    case draw_kind_t::line_strip: renderer->draw_line_strip(primitives, indices); break;
    case draw_kind_t::triangles: renderer->draw_triangles(primitives, indices); break;
    case draw_kind_t::triangle_fan: renderer->draw_triangle_fan(primitives, indices); break;
    case draw_kind_t::triangle_strip:
        // Strips are handed over as a triangle list with three indices for each triangle, so 3
        // triangles need 9 entries. The list is built in the scratch even when the draw itself has
        // no indices.
        draw_scratch.triangles.resize(3 * size_t(plan.primitives));
        expand_strip(plan.primitives, indices, draw_scratch.triangles.data());
        renderer->draw_triangles(primitives, draw_scratch.triangles.data());
        break;
    case draw_kind_t::unsupported: machine->fatal_error("Unsupported primitive type %d", primitive_type);
    }
}

uint32_t windows_process_t::ID3D2_DrawPrimitive(uint32_t self, uint32_t d3dptPrimitiveType, uint32_t vertex_type,
                                                uint32_t lpvVertices, uint32_t dwVertexCount, uint32_t dwFlags)
{
    uint32_t fvf = 0;
    // draw_format goes first because it fills in the fvf that begin_draw needs, and a refused
    // vertex type then leaves the renderer's state alone.
    if (!draw_format(self, vertex_type, fvf) || !begin_draw(self, fvf, dwFlags))
        return e_invalidarg;
    // Called only for its check of the primitive type; a consecutive draw has no indices to
    // return.
    draw_indices(d3dptPrimitiveType, draw_order_t::consecutive, dwVertexCount, 0, 0);
    queue_vertex_run(lpvVertices, dwVertexCount);
    // Without an open scene queue_vertex_run has added nothing, so no primitive may follow. The
    // call still reports success.
    if (renderer->scene_open)
        queue_primitive(d3dptPrimitiveType, dwVertexCount, nullptr);
    return d3d_ok;
}

uint32_t windows_process_t::ID3D2_DrawIndexedPrimitive(uint32_t self, uint32_t d3dptPrimitiveType,
                                                       uint32_t vertex_type, uint32_t lpvVertices,
                                                       uint32_t dwVertexCount, uint32_t lpwIndices,
                                                       uint32_t dwIndexCount, uint32_t dwFlags)
{
    uint32_t fvf = 0;
    // The limits are tested before begin_draw, so a refused call sets no render states.
    // fits_local_vertex matters because a vertex may be copied into the fixed scratch vertex
    // below.
    if (dwIndexCount > max_draw_indices || !draw_format(self, vertex_type, fvf) || !fits_local_vertex(fvf) ||
        !begin_draw(self, fvf, dwFlags))
        return e_invalidarg;
    const uint16_t* const indices =
        draw_indices(d3dptPrimitiveType, draw_order_t::indexed, dwVertexCount, lpwIndices, dwIndexCount);
    const uint32_t stride = 4 * renderer->state.vertex_size;
    // The vertex count is not bounded here, so the product needs 64 bits: 0x10000000 vertices of
    // 32 bytes would wrap to 0 and pass as an empty array. A size beyond 32 bits goes to the copy
    // of single vertices.
    const uint64_t bytes = uint64_t(dwVertexCount) * stride;
    span_t span = bytes <= UINT32_MAX ? guest_span(lpvVertices, uint32_t(bytes)) : span_t{};
    if (span.host && !aligned(span.host, 4))
        span = {};
    float* const local = draw_scratch.vertex;
    // Only vertices named by an index are fetched, so without a usable span the rest of the array
    // need not be readable.
    queue_draw(d3dptPrimitiveType, dwVertexCount, indices, dwIndexCount, [&](uint32_t index) {
        if (span.host)
            return std::pair{reinterpret_cast<const float*>(span.host + index * stride), uint8_t(255)};
        read_guest(lpvVertices + index * stride, local, stride);
        return std::pair{static_cast<const float*>(local), uint8_t(255)};
    });
    return d3d_ok;
}

uint32_t windows_process_t::ID3D3_DrawIndexedPrimitiveStrided(uint32_t self, uint32_t d3dptPrimitiveType,
                                                              uint32_t dwVertexTypeDesc, uint32_t lpVertexArray,
                                                              uint32_t dwVertexCount, uint32_t lpwIndices,
                                                              uint32_t dwIndexCount, uint32_t dwFlags)
{
    // The 16-dword vertex also bounds the texture sets within the eight
    // streams.
    if (dwIndexCount > max_draw_indices || !fits_local_vertex(dwVertexTypeDesc) ||
        !begin_draw(self, dwVertexTypeDesc, dwFlags))
        return e_invalidarg;
    // The whole table is read, including streams that the format does not use.
    strided_stream_t streams[strided_stream_count];
    read_guest(lpVertexArray, streams, sizeof streams);
    const uint16_t* const indices =
        draw_indices(d3dptPrimitiveType, draw_order_t::indexed, dwVertexCount, lpwIndices, dwIndexCount);
    // The layout lists, for each part of the vertex, its stream, its place in the assembled vertex
    // and its size.
    const strided_layout_t layout = strided_layout(dwVertexTypeDesc);
    float* const local = draw_scratch.vertex;
    queue_draw(d3dptPrimitiveType, dwVertexCount, indices, dwIndexCount, [&](uint32_t index) {
        for (uint32_t i = 0; i < layout.count; ++i) {
            const strided_piece_t& piece = layout.pieces[i];
            const strided_stream_t& stream = streams[piece.stream];
            // word counts floats and bytes counts bytes. With a stream at 0x1000 and a stride of
            // 12, index 5 is read from 0x103C. A stride of 0 gives every vertex the same element.
            read_guest(stream.address + index * stream.stride, local + piece.word, piece.bytes);
        }
        return std::pair{static_cast<const float*>(local), uint8_t(255)};
    });
    return d3d_ok;
}

// Indices and slots count from the start vertex, as in Direct3D 7: index i
// names the buffer's vertex start + i, its clip code and its slot i.
uint32_t windows_process_t::ID3D7_DrawIndexedPrimitiveVB(uint32_t self, uint32_t d3dptPrimitiveType,
                                                         uint32_t lpd3dVertexBuffer, uint32_t dwStartVertex,
                                                         uint32_t dwNumVertices, uint32_t lpwIndices,
                                                         uint32_t dwIndexCount, uint32_t dwFlags)
{
    if (!held_object<d3_device_t>(*handles, com_object_handle(self)))
        return e_invalidarg;
    // The handle stays in scope to the end of the call, while the vertex and clip pointers below
    // lead into the buffer's memory.
    const live_handle_t<d3_vertexbuf_t> buffer =
        held_object<d3_vertexbuf_t>(*handles, com_object_handle(lpd3dVertexBuffer));
    // The sum is taken in 64 bits, since a start of 0xFFFFFFFF plus 2 vertices would wrap to 1 and
    // pass. The null test has to stay first, as the later ones read the buffer.
    if (!buffer || dwIndexCount > max_draw_indices || uint64_t(dwStartVertex) + dwNumVertices > buffer->vertex_count ||
        !begin_draw(self, buffer->fvf, dwFlags))
        return e_invalidarg;
    const uint16_t* const indices =
        draw_indices(d3dptPrimitiveType, draw_order_t::indexed, dwNumVertices, lpwIndices, dwIndexCount);
    const uint32_t stride = 4 * buffer->vertex_dwords;
    // Read in place without a guest check: the range was tested above and queue_draw keeps each
    // index below dwNumVertices. With start 100 and 50 vertices, index 49 reaches vertex 149 at
    // most.
    const uint8_t* const vertices = buffer->memory.host + size_t(dwStartVertex) * stride;
    // There is one code byte for each vertex, offset by the start vertex like the vertices. A
    // clip_offset of 0 means that the buffer has no codes, and 255 is passed instead.
    const uint8_t* const clip_codes =
        buffer->clip_offset ? buffer->memory.host + buffer->clip_offset + dwStartVertex : nullptr;
    queue_draw(d3dptPrimitiveType, dwNumVertices, indices, dwIndexCount, [&](uint32_t index) {
        return std::pair{reinterpret_cast<const float*>(vertices + size_t(index) * stride),
                         clip_codes ? clip_codes[index] : uint8_t(255)};
    });
    return d3d_ok;
}

} // namespace windows
