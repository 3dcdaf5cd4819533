// IDirect3D7's vertex buffers: their layout and size, Lock, ProcessVertices
// with its ranges and clip codes, and the two drawing calls that read them.

#include "tests/windows/directx/d3d_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace windows_test {
namespace {

using events_t = std::vector<std::string>;
using windows::d3_vertexbuf_t;

// Tests IDirect3D7 vertex buffers through guest calls to the interfaces and by reading the host
// objects behind them. The fixture writes a description into guest memory, calls the create slot
// and hands back the interface; its helpers then read vertices and clip codes straight from the
// buffer's memory. The tests go from size and lifetime, through ProcessVertices copying a
// transformed range between two buffers, to indexed draws whose effect is read back from the
// renderer's queue.
constexpr uint32_t vbcaps_donotclip = 1, vop_transform = 1, vop_clip = 4;

// The three offsets keep the description, the returned interface and Lock's two results apart in
// guest memory, so one call's output never overwrites another's input.
struct d3d_vertex_buffer : d3d_fixture_t {
    static constexpr uint32_t desc_at = 0x600, out_at = 0x620, lock_at = 0x630;

    void SetUp() override
    {
        d3d_fixture_t::SetUp();
        make_device(7, "IDirect3DDevice7", 7);
    }
    // The result; the interface in `made`.
    uint32_t create(uint32_t fvf, uint32_t count, uint32_t caps, uint32_t& made)
    {
        // The description's order is size, caps, format, count, which differs from the order of
        // this method's parameters.
        put_array(desc_at, std::vector<uint32_t>{16, caps, fvf, count});
        // The slot is filled with a marker first, so a test can tell that a refused call wrote
        // nothing there.
        put32(at(out_at), 0xCDCDCDCD);
        const uint32_t result = call_method(d3d_iface, draw_slot::create_vertex_buffer7, {at(desc_at), at(out_at), 0});
        made = get32(at(out_at));
        return result;
    }
    uint32_t make(uint32_t fvf, uint32_t count, uint32_t caps = 0)
    {
        uint32_t made = 0;
        EXPECT_EQ(create(fvf, count, caps, made), 0u) << report;
        return made;
    }
    d3_vertexbuf_t& buffer(uint32_t iface) { return *object_of<d3_vertexbuf_t>(iface); }
    // Lock's address and size.
    std::pair<uint32_t, uint32_t> lock(uint32_t iface)
    {
        EXPECT_EQ(call_method(iface, draw_slot::vb_lock, {0, at(lock_at), at(lock_at + 4)}), 0u);
        return {get32(at(lock_at)), get32(at(lock_at + 4))};
    }
    float* vertex(uint32_t iface, uint32_t index)
    {
        // The offset is in bytes on the host pointer: with 8 dwords per vertex, vertex 20 starts
        // at byte 640. This goes past Lock, so tests can fill and inspect a buffer without a guest
        // call.
        return reinterpret_cast<float*>(buffer(iface).memory.host + 4 * index * buffer(iface).vertex_dwords);
    }
    uint8_t clip_code(uint32_t iface, uint32_t index)
    {
        // One byte per vertex follows the vertex data, so this has meaning only for a buffer whose
        // clip_offset is not 0; otherwise it would read vertex bytes.
        return buffer(iface).memory.host[buffer(iface).clip_offset + index];
    }
    uint32_t process_vertices(uint32_t target, uint32_t operations, uint32_t target_index, uint32_t count,
                              uint32_t source, uint32_t source_index)
    {
        return call_method(target, draw_slot::vb_process_vertices,
                           {operations, target_index, count, source, source_index, device_iface, 0});
    }
};

TEST_F(d3d_vertex_buffer, sizes_and_clip_codes_follow_the_format_and_caps)
{
    const uint32_t clipping = make(0x1C4, 100);
    // Format 1C4h takes 32 bytes a vertex, so 100 vertices take 3200 bytes, and the clip codes add
    // 100 more.
    EXPECT_EQ(lock(clipping).second, 3300u);
    EXPECT_EQ(lock(clipping).first, buffer(clipping).memory.guest_address);
    EXPECT_EQ(buffer(clipping).clip_offset, 3200u);
    // 255 marks a code that has not been computed yet.
    EXPECT_EQ(clip_code(clipping, 0), 255);
    EXPECT_EQ(clip_code(clipping, 99), 255);
    EXPECT_EQ(lock(make(0x1C4, 100, vbcaps_donotclip)).second, 3200u);
    const uint32_t lit = make(0x1E2, 100);
    EXPECT_EQ(lock(lit).second, 3200u);
    EXPECT_EQ(buffer(lit).clip_offset, 0u);
    // Without a size address only the address is written.
    put32(at(lock_at + 4), 7);
    EXPECT_EQ(call_method(lit, draw_slot::vb_lock, {0, at(lock_at), 0}), 0u);
    EXPECT_EQ(get32(at(lock_at + 4)), 7u);
    // 2^28 TL vertices are 8 GB: refused, not wrapped to a small block.
    uint32_t made = 0;
    EXPECT_EQ(create(0x1C4, 0x10000000, 0, made), windows::e_outofmemory);
    EXPECT_EQ(made, 0xCDCDCDCDu);
    EXPECT_EQ(create(0x1C4, 1, 0, made = 0), 0u);
    // Release gives 0 while a reference remains.
    process().com_add_ref(lit);
    EXPECT_EQ(call_method(lit, draw_slot::vb_release, {}), 0u);
    EXPECT_EQ(call_method(lit, draw_slot::vb_unlock, {}), 0u);
    EXPECT_EQ(call_method(lit, draw_slot::vb_release, {}), 0u);
    // The second Release dropped the last reference, so the handle no longer leads to an object.
    EXPECT_EQ(table().lookup(process().com_object_handle(lit)), nullptr);
}

TEST_F(d3d_vertex_buffer, process_vertices_transforms_its_range)
{
    const uint32_t source = make(0x1E2, 30);
    const uint32_t target = make(0x1C4, 30);
    for (uint32_t i = 0; i < 30; ++i) {
        // Only source 12 has x beyond 1, so only it should get a clip code. The 99 sits in the lit
        // format's reserved dword and must not reach the target.
        const float lit[8] = {i == 12 ? 2.0f : 0.5f, -0.5f, 0.5f, 99, 0, 0, 0.25f, 0.75f};
        std::memcpy(vertex(source, i), lit, 32);
        // Dword 4 is the colour; numbering it by vertex shows which source a target vertex came
        // from.
        reinterpret_cast<uint32_t*>(vertex(source, i))[4] = 0xFF000000 + i;
    }
    // A count of 0 succeeds and leaves target 20 at zero.
    EXPECT_EQ(process_vertices(target, vop_transform, 20, 0, source, 10), 0u);
    EXPECT_EQ(vertex(target, 20)[0], 0.0f);
    EXPECT_EQ(process_vertices(target, vop_transform | vop_clip, 20, 5, source, 10), 0u) << report;
    // Source 10 lands in target 20: x 0.5 of the 64-wide viewport is 48.
    const std::vector<float> first(vertex(target, 20), vertex(target, 20) + 8);
    EXPECT_EQ(first[0], 48.0f);
    // y grows downwards on screen, so -0.5 lands 1.5 half-heights from the top: 1.5 * 16 = 24.
    EXPECT_EQ(first[1], 24.0f);
    EXPECT_EQ(first[2], 0.5f);
    EXPECT_EQ(first[3], 1.0f);
    EXPECT_EQ(reinterpret_cast<uint32_t*>(vertex(target, 20))[4], 0xFF00000Au);
    EXPECT_EQ(first[6], 0.25f);
    EXPECT_EQ(clip_code(target, 20), 0);
    // Source 12 is the third of the run, so it lands in target 22.
    EXPECT_EQ(clip_code(target, 22), windows::win3d::CLIP_X_HIGH);
    // Targets 19 and 25 border the written run 20 to 24 and must stay untouched.
    EXPECT_EQ(clip_code(target, 19), 255);
    EXPECT_EQ(clip_code(target, 25), 255);
    EXPECT_EQ(vertex(target, 25)[0], 0.0f);
    // Without D3DVOP_CLIP the codes are left to be computed when drawn.
    EXPECT_EQ(process_vertices(target, vop_transform, 20, 5, source, 10), 0u);
    EXPECT_EQ(clip_code(target, 22), 255);
}

TEST_F(d3d_vertex_buffer, process_vertices_refuses_ranges_and_formats)
{
    const uint32_t source = make(0x1E2, 30);
    const uint32_t target = make(0x1C4, 30);
    // 26 + 5 is 31, one past the 30 vertices; the next call does the same on the source side.
    EXPECT_EQ(process_vertices(target, vop_transform, 26, 5, source, 0), windows::e_invalidarg);
    EXPECT_EQ(process_vertices(target, vop_transform, 0, 5, source, 26), windows::e_invalidarg);
    // In 32 bits 0xFFFFFFFF + 2 wraps to 1, so a check on the plain sum would let this range
    // through.
    EXPECT_EQ(process_vertices(target, vop_transform, 0, 2, source, 0xFFFFFFFF), windows::e_invalidarg);
    EXPECT_EQ(process_vertices(target, vop_transform, 0, 1, target, 0), windows::e_invalidarg);
    const uint32_t unclipped = make(0x1C4, 30, vbcaps_donotclip);
    // This buffer has no room for clip codes, and the operations lack vop_transform.
    EXPECT_EQ(process_vertices(unclipped, vop_clip, 0, 1, source, 0), windows::e_invalidarg);
    EXPECT_EQ(process_vertices(source, vop_transform, 0, 1, source, 0), windows::e_invalidarg);
}

TEST_F(d3d_vertex_buffer, process_vertices_takes_only_lit_into_transformed)
{
    const uint32_t target = make(0x1C4, 4);
    // The result is ignored because an unexpected format shows up in the report text.
    process_vertices(target, vop_transform, 0, 1, make(0x112, 4), 0);
    EXPECT_EQ(report, "ID3VB_ProcessVertices: Source format 112h is unexpected");
    process_vertices(make(0x1C2, 4), vop_transform, 0, 1, make(0x1E2, 4), 0);
    EXPECT_EQ(report, "ID3VB_ProcessVertices: Target format 1C2h is unexpected");
}

TEST_F(d3d_vertex_buffer, indexed_draws_count_from_the_start_vertex)
{
    const uint32_t tl = make(0x1C4, 20);
    for (uint32_t i = 0; i < 20; ++i) {
        const float screen[8] = {float(i), 1, 0.5f, 1, 0, 0, 0, 0};
        std::memcpy(vertex(tl, i), screen, 32);
        // Each clip code equals its vertex number, so a queued code names the vertex it was read
        // from.
        buffer(tl).memory.host[buffer(tl).clip_offset + i] = uint8_t(i);
    }
    begin();
    const uint32_t indices = put_array(0x300, std::vector<uint16_t>{0, 2, 1});
    // Indices count from start vertex 10, so index 2 means vertex 12.
    EXPECT_EQ(draw(draw_slot::draw_indexed_vb7, {pt_triangles, tl, 10, 5, indices, 3, 0}), 0u) << report;
    EXPECT_EQ(queued(scene_start), (events_t{"V0", "V2", "V1", "T0,2,1"}));
    // Slot 2 holds vertex 12 with its clip code.
    EXPECT_EQ(queued_vertex(scene_start, 2)[0], 0x41400000u);
    uint32_t word = 0;
    std::memcpy(&word, renderer().queue + scene_start + 36, 4);
    EXPECT_EQ((word >> 8) & 0xFF, 12u);
    // The run from the start vertex, and the ranges past the buffer.
    const uint32_t from = renderer().write_pos;
    const uint32_t in_order = put_array(0x340, std::vector<uint16_t>{0, 1});
    // 18 + 2 is exactly 20, the last range that fits; a count of 3 is refused below.
    EXPECT_EQ(draw(draw_slot::draw_indexed_vb7, {pt_points, tl, 18, 2, in_order, 2, 0}), 0u) << report;
    EXPECT_EQ(queued(from), (events_t{"V0", "V1", "P2 0 1"}));
    EXPECT_EQ(queued_vertex(from, 1)[0], 0x41980000u); // 19.0f
    EXPECT_EQ(draw(draw_slot::draw_indexed_vb7, {pt_points, tl, 18, 3, in_order, 2, 0}), windows::e_invalidarg);
    EXPECT_EQ(draw(draw_slot::draw_indexed_vb7, {pt_points, tl, 0xFFFFFFFF, 2, indices, 1, 0}),
              windows::e_invalidarg);
    // The device's interface is not a vertex buffer, so it is refused as one.
    EXPECT_EQ(draw(draw_slot::draw_indexed_vb7, {pt_points, device_iface, 0, 2, indices, 1, 0}),
              windows::e_invalidarg);
    // The range holds 2 vertices, so index 2, the second one read, lies just outside it even
    // though the buffer itself goes on.
    draw(draw_slot::draw_indexed_vb7, {pt_points, tl, 10, 2, indices, 2, 0});
    EXPECT_EQ(report, "Vertex index out of range!");
}

} // namespace
} // namespace windows_test
