// The DrawPrimitive family: vertex formats, the counts each primitive type
// draws, the strip order, and the calls through the device interfaces.

#include "windows/directx/d3d_draw_plan.h"
#include "windows/directx/d3d_fvf.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace windows_test {
namespace {

using namespace windows::win3d;

TEST(d3d_formats, vertex_types_sizes_and_the_local_vertex)
{
    // Starts at 1, a value no call below is expected to give, so the 0 checked for type 0 must
    // have been written by the call.
    uint32_t fvf = 1;
    EXPECT_TRUE(vertex_type_fvf(0, fvf));
    EXPECT_EQ(fvf, 0u);
    EXPECT_FALSE(drawable_position(fvf));
    EXPECT_TRUE(vertex_type_fvf(2, fvf));
    EXPECT_EQ(fvf, 0x1E2u);
    // 1E2h is a three-word position, the reserved word, diffuse, specular and one texture pair: 3
    // + 1 + 1 + 1 + 2 = 8 words.
    EXPECT_EQ(vertex_words(fvf), 8u);
    EXPECT_TRUE(vertex_type_fvf(3, fvf));
    EXPECT_EQ(fvf, 0x1C4u);
    EXPECT_FALSE(vertex_type_fvf(4, fvf));
    // The blend-weight positions are sized but not drawn.
    EXPECT_FALSE(drawable_position(0x6));
    // A position with one blend weight takes 4 words and the diffuse colour one more, giving 5.
    EXPECT_EQ(vertex_words(0x6 | 0x40), 5u);
    // XYZRHW, diffuse, specular and five sets fill the 16 dwords; six do not.
    EXPECT_TRUE(fits_local_vertex(0x5C4));
    // Each texture pair adds two words: 4C4h would take 4 + 2 + 8 = 14, 5C4h takes 16 and 6C4h
    // takes 18, past the limit.
    EXPECT_FALSE(fits_local_vertex(0x6C4));
    // The same limit with a normal: position 3, normal 3, two colours and four pairs make 16
    // words. The fifth pair in 5D2h makes 18.
    EXPECT_TRUE(fits_local_vertex(0x4D2));
    EXPECT_FALSE(fits_local_vertex(0x5D2));
}

// Streams are numbered in a fixed order whatever the format holds: 0 position, 1 normal, 2
// diffuse, 3 specular, and 4 upwards the texture sets. A format that lacks a part leaves its
// stream number unused, so 1E2h goes from stream 0 to stream 2.
TEST(d3d_formats, strided_pieces_follow_the_vertex_layout)
{
    struct row_t {
        uint32_t fvf;
        std::vector<uint32_t> pieces; // stream << 16 | word << 8 | bytes
    };
    // Read 0x020404 as stream 2, word 4 of the assembled vertex, 4 bytes. In 2C4h the second
    // texture pair is 0x050808: stream 5, word 8 (4 position words, 2 colours and the first pair
    // come before it), 8 bytes.
    const row_t rows[] = {
        {0x112, {0x00000C, 0x01030C, 0x040608}},
        // The reserved dword is skipped, not read.
        {0x1E2, {0x00000C, 0x020404, 0x030504, 0x040608}},
        // A transformed position is 16 bytes from its stream.
        {0x2C4, {0x000010, 0x020404, 0x030504, 0x040608, 0x050808}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.fvf);
        const strided_layout_t layout = strided_layout(row.fvf);
        std::vector<uint32_t> pieces;
        // Packing exactly layout.count pieces makes the vector comparison check the count as well
        // as the contents.
        for (uint32_t i = 0; i < layout.count; ++i)
            pieces.push_back(uint32_t(layout.pieces[i].stream) << 16 | layout.pieces[i].word << 8 |
                             layout.pieces[i].bytes);
        EXPECT_EQ(pieces, row.pieces);
    }
}

// The primitive count for n vertices is n for points, n / 2 for lines, n - 1 for a line strip, n /
// 3 for triangles and n - 2 for strips and fans. The counts are unsigned, so short inputs must
// give 0 before the subtraction: a line strip of 0 would otherwise wrap to a huge number.
TEST(d3d_draw_plans, counts_below_a_primitive_draw_nothing)
{
    struct row_t {
        uint32_t type, count;
        draw_kind_t kind;
        uint32_t primitives;
    };
    // Leftover vertices are dropped by the division: 5 vertices make 2 lines and 7 make 2
    // triangles. Types 0 and 7 lie just outside the valid range of 1 to 6.
    const row_t rows[] = {
        {1, 0, draw_kind_t::points, 0},         {1, 5, draw_kind_t::points, 5},
        {2, 1, draw_kind_t::lines, 0},          {2, 5, draw_kind_t::lines, 2},
        {3, 0, draw_kind_t::line_strip, 0},     {3, 1, draw_kind_t::line_strip, 0},
        {3, 2, draw_kind_t::line_strip, 1},     {4, 2, draw_kind_t::triangles, 0},
        {4, 7, draw_kind_t::triangles, 2},      {5, 2, draw_kind_t::triangle_strip, 0},
        {5, 5, draw_kind_t::triangle_strip, 3}, {6, 0, draw_kind_t::triangle_fan, 0},
        {6, 2, draw_kind_t::triangle_fan, 0},   {6, 3, draw_kind_t::triangle_fan, 1},
        {0, 3, draw_kind_t::unsupported, 0},    {7, 3, draw_kind_t::unsupported, 0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << row.type << " of " << row.count);
        const draw_plan_t plan = plan_draw(row.type, row.count);
        EXPECT_EQ(plan.kind, row.kind);
        EXPECT_EQ(plan.primitives, row.primitives);
    }
}

// Triangle t of a strip uses corners t, t + 1, t + 2. For odd t the last two are swapped, so every
// triangle keeps the winding of the first while its leading corner stays t.
TEST(d3d_draw_plans, strips_alternate_their_last_two_corners)
{
    // expand_strip is given only a pointer, so the caller must provide three entries per triangle:
    // 3 × 3 = 9 here.
    std::vector<uint16_t> list(9);
    // Without an index array the corners are the vertex numbers themselves; triangle 1 comes out
    // as 1, 3, 2.
    expand_strip(3, nullptr, list.data());
    EXPECT_EQ(list, (std::vector<uint16_t>{0, 1, 2, 1, 3, 2, 2, 3, 4}));
    const uint16_t indices[] = {7, 3, 9, 4, 8};
    // With indices the same pattern selects positions in the array: triangle 1 takes positions 1,
    // 3 and 2, which hold 3, 4 and 9.
    expand_strip(3, indices, list.data());
    EXPECT_EQ(list, (std::vector<uint16_t>{7, 3, 9, 3, 4, 9, 9, 4, 8}));
}

} // namespace
} // namespace windows_test

#include "tests/windows/directx/d3d_fixture.h"

namespace windows_test {
namespace {

using events_t = std::vector<std::string>;

struct d3d_draw : d3d_fixture_t {};

// The second argument of this device's draw is a vertex type number that is looked up to find the
// format, whereas the later devices take the format itself.
TEST_F(d3d_draw, vertex_types_of_the_second_device)
{
    make_device(2, "IDirect3DDevice2", 2);
    begin();
    const uint32_t vertices = put_tl_vertices(0, 3);
    // D3DVT_TLVERTEX: 32-byte transformed vertices in format 1C4h.
    EXPECT_EQ(draw(draw_slot::draw_primitive2, {pt_triangles, 3, vertices, 3, 0}), 0u) << report;
    // The flags word of 0 turns state 138 on. That is queued because the value changes; the next
    // draw in the scene finds it already 1 and queues no state command.
    EXPECT_EQ(queued(scene_start), (events_t{"S138=1", "V0", "V1", "V2", "T0,1,2"}));
    // D3DVT_LVERTEX: the colour is read after the reserved dword.
    const uint32_t from = renderer().write_pos;
    // The third word after the position would be the colour in a layout without the reserved word,
    // so 0xDEAD would show up in the result if that word were not skipped.
    const std::vector<uint32_t> lit = {0, 0, 0, 0xDEAD, 0xFF123456, 0xFF000000, 0, 0};
    EXPECT_EQ(draw(draw_slot::draw_primitive2, {pt_points, 2, put_array(0x200, lit), 1, 0}), 0u) << report;
    // The format command carries 1C4h because an untransformed vertex is queued in its transformed
    // form. The renderer's own state still records the format the guest drew with, 1E2h.
    EXPECT_EQ(queued(from), (events_t{"F1C4", "V0", "P1"}));
    // Word 4 of a queued vertex is the diffuse colour, right after x, y, z and rhw.
    EXPECT_EQ(queued_vertex(from, 0)[4], 0xFF123456u);
    EXPECT_EQ(renderer().state.fvf, 0x1E2u);
    // Type 0 has no position; types past the table are refused.
    EXPECT_EQ(draw(draw_slot::draw_primitive2, {pt_points, 4, vertices, 1, 0}), windows::e_invalidarg);
    // This call ends in a fatal report instead of a usable result, so the test looks at the report
    // text and leaves the return value alone.
    draw(draw_slot::draw_primitive2, {pt_points, 0, vertices, 1, 0});
    EXPECT_EQ(report, "Unsupported FVF position format 0");
}

TEST_F(d3d_draw, formats_of_the_third_device)
{
    make_device(3, "IDirect3DDevice3", 3);
    begin();
    const uint32_t vertices = put_tl_vertices(0, 3);
    // 1C4h is an FVF here, not a vertex type.
    EXPECT_EQ(draw(draw_slot::draw_primitive3, {pt_triangles, 0x1C4, vertices, 3, 0}), 0u) << report;
    // No format command appears, since the renderer already holds 1C4h when the scene starts.
    EXPECT_EQ(queued(scene_start), (events_t{"S138=1", "V0", "V1", "V2", "T0,1,2"}));
    // The same format again queues no format command.
    uint32_t from = renderer().write_pos;
    EXPECT_EQ(draw(draw_slot::draw_primitive3, {pt_points, 0x1C4, vertices, 1, 0}), 0u);
    EXPECT_EQ(queued(from), (events_t{"V0", "P1"}));
    // 17 dwords do not fit the copied vertex: refused before anything is read.
    from = renderer().write_pos;
    // The indices themselves are valid and mapped, so the refusal below can only come from the
    // format.
    const uint16_t indices[3] = {0, 1, 2};
    const uint32_t index_at = put_array(0x300, std::vector<uint16_t>(indices, indices + 3));
    // The vertex pointer leads to unmapped memory. Reading even one vertex before checking the
    // format would fault instead of returning the error.
    EXPECT_EQ(draw(draw_slot::draw_indexed3, {pt_triangles, 0x6C4 | 0x10, hole(), 3, index_at, 3, 0}),
              windows::e_invalidarg);
    EXPECT_EQ(renderer().write_pos, from);
    draw(draw_slot::draw_primitive3, {pt_points, 0x6, vertices, 1, 0});
    EXPECT_EQ(report, "Unsupported FVF position format 6");
}

// An unindexed list queues the vertices in order, used or not. An indexed draw queues a vertex
// when an index first names it and refers to the same slot afterwards.
TEST_F(d3d_draw, lists_and_indices_queue_each_vertex_once)
{
    make_device(3, "IDirect3DDevice3", 3);
    begin();
    // Seven vertices make two triangles; all seven are queued.
    EXPECT_EQ(draw(draw_slot::draw_primitive3, {pt_triangles, 0x1C4, put_tl_vertices(0, 7), 7, 0}), 0u);
    // 7 / 3 = 2 triangles, so V6 is queued although no triangle uses it.
    EXPECT_EQ(queued(scene_start), (events_t{"S138=1", "V0", "V1", "V2", "V3", "V4", "V5", "V6", "T0,1,2", "T3,4,5"}));
    // Vertex 4 of five lies in the unmapped page: it is never read.
    const uint32_t vertices = before_hole(4 * 32);
    put_tl_vertices(0, 4);
    // put_tl_vertices writes into the buffer page, and at() addresses that page. The vertices
    // therefore have to be copied to the edge page through its own host pointer.
    put_at(vertices, host(at(0)), 4 * 32);
    const uint32_t indices = put_array(0x300, std::vector<uint16_t>{0, 1, 2, 2, 1, 3});
    const uint32_t from = renderer().write_pos;
    EXPECT_EQ(draw(draw_slot::draw_indexed3, {pt_triangles, 0x1C4, vertices, 5, indices, 6, 0}), 0u) << report;
    // The six indices 0, 1, 2, 2, 1, 3 name four different vertices, so four are queued and the
    // second triangle reuses slots 2 and 1.
    EXPECT_EQ(queued(from), (events_t{"V0", "V1", "V2", "V3", "T0,1,2", "T2,1,3"}));
    EXPECT_EQ(queued_vertex(from, 3)[0], 0x41F00000u); // 30.0f
    // More indices than the 16-bit count holds.
    EXPECT_EQ(draw(draw_slot::draw_indexed3, {pt_triangles, 0x1C4, vertices, 5, indices, 65536, 0}),
              windows::e_invalidarg);
    // The array is overwritten in place, so the address in `indices` still holds. With five
    // vertices the valid indices are 0 to 4, and 5 is the first one refused.
    put_array(0x300, std::vector<uint16_t>{0, 5});
    draw(draw_slot::draw_indexed3, {pt_lines, 0x1C4, vertices, 5, indices, 2, 0});
    EXPECT_EQ(report, "Vertex index out of range!");
}

// Vertices are queued before it is known to matter that they make no primitive: a fan of 2 still
// queues V0 and V1, but no draw command follows them.
TEST_F(d3d_draw, counts_below_a_primitive_queue_no_draw)
{
    make_device(3, "IDirect3DDevice3", 3);
    begin();
    const uint32_t vertices = put_tl_vertices(0, 2);
    struct row_t {
        uint32_t type, count;
        events_t queued;
    };
    const row_t rows[] = {
        {pt_fan, 2, {"V0", "V1"}},     {pt_line_strip, 1, {"V0"}}, {pt_line_strip, 0, {}},
        {pt_triangles, 2, {"V0", "V1"}}, {pt_strip, 2, {"V0", "V1"}}, {pt_line_strip, 2, {"V0", "V1", "LS1"}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(testing::Message() << row.type << " of " << row.count);
        // Each row reads from its own starting position, so commands of earlier rows do not show
        // up in its list.
        const uint32_t from = renderer().write_pos;
        EXPECT_EQ(draw(draw_slot::draw_primitive3, {row.type, 0x1C4, vertices, row.count, 0}), 0u) << report;
        events_t events = queued(from);
        // Only the first draw of the scene queues this state change. Removing it lets the rows be
        // reordered without changing what they expect.
        std::erase(events, "S138=1");
        EXPECT_EQ(events, row.queued);
    }
    draw(draw_slot::draw_primitive3, {7, 0x1C4, vertices, 2, 0});
    EXPECT_EQ(report, "Unsupported primitive type 7");
}

// The strip reaches the queue as listed triangles, with the corner order expand_strip gives. No
// state 138 command comes first, because this device leaves the draw flags alone.
TEST_F(d3d_draw, strips_queue_listed_triangles_in_direct3d_order)
{
    make_device(7, "IDirect3DDevice7", 7);
    begin();
    EXPECT_EQ(draw(draw_slot::draw_primitive7, {pt_strip, 0x1C4, put_tl_vertices(0, 5), 5, 0}), 0u) << report;
    EXPECT_EQ(queued(scene_start), (events_t{"V0", "V1", "V2", "V3", "V4", "T0,1,2", "T1,3,2", "T2,3,4"}));
    const uint32_t from = renderer().write_pos;
    const uint32_t indices = put_array(0x300, std::vector<uint16_t>{4, 3, 2, 1});
    EXPECT_EQ(draw(draw_slot::draw_indexed7, {pt_strip, 0x1C4, at(0), 5, indices, 4, 0}), 0u) << report;
    // Index positions 1, 3 and 2 hold 3, 1 and 2, hence the second triangle. Vertex 0 is within
    // the count but no index names it, so it is not queued.
    EXPECT_EQ(queued(from), (events_t{"V4", "V3", "V2", "V1", "T4,3,2", "T3,1,2"}));
}

// Draws the same five vertices once as a strip and once as the list that strip stands for, then
// compares the whole target. It needs the real rasterisers, hence the false passed to make_device.
TEST_F(d3d_draw, a_strip_draws_the_pixels_of_its_list)
{
    make_device(7, "IDirect3DDevice7", 7, false);
    std::vector<float> strip;
    const float corners[5][2] = {{4, 4}, {20, 28}, {30, 2}, {44, 30}, {60, 6}};
    for (uint32_t i = 0; i < 5; ++i) {
        // The channel changes with i % 3, so the corners of each triangle have three different
        // colours and a wrong corner order can show in the shading.
        const uint32_t colour = 0xFF000000u | (0x3F << (i % 3 * 8));
        float colour_bits;
        // The colour's bits are copied as they are; converting the number to float would change
        // them. Their exponent field is FEh, so none of the three patterns is a NaN.
        std::memcpy(&colour_bits, &colour, 4);
        const float vertex[8] = {corners[i][0], corners[i][1], 0.5f, 1, colour_bits, 0, 0, 0};
        strip.insert(strip.end(), vertex, vertex + 8);
    }
    const uint32_t vertices = put_array(0, strip);
    // Both windings drawn.
    renderer().set_render_state(22, 1);
    const auto frame = [&](uint32_t type, std::vector<uint16_t> indices) {
        // Clears what the previous frame left, so that each picture comes from its own draw alone.
        std::memset(surface(target_iface)->pixels.host, 0, surface(target_iface)->pixels.size);
        begin();
        EXPECT_EQ(draw(draw_slot::draw_indexed7, {type, 0x1C4, vertices, 5, put_array(0x400, indices),
                                                  uint32_t(indices.size()), 0}),
                  0u)
            << report;
        // Drawing may still be under way on the render thread; the pixels can be read only after
        // the queue is flushed and the renderer is idle.
        finish();
        const windows::dd_surface_t& s = *surface(target_iface);
        const uint16_t* const pixels = reinterpret_cast<const uint16_t*>(s.pixels.host);
        // The result has to be a copy, as the next frame clears and redraws the same memory.
        // Pixels are 16 bits, so the count is half the byte size.
        return std::vector<uint16_t>(pixels, pixels + s.pixels.size / 2);
    };
    const std::vector<uint16_t> from_strip = frame(pt_strip, {0, 1, 2, 3, 4});
    const std::vector<uint16_t> from_list = frame(pt_triangles, {0, 1, 2, 1, 3, 2, 2, 3, 4});
    EXPECT_TRUE(from_strip == from_list);
    // Guards against two blank frames comparing equal: over 500 of the 64 × 32 = 2048 pixels must
    // be drawn.
    EXPECT_GT(std::count_if(from_strip.begin(), from_strip.end(), [](uint16_t p) { return p != 0; }), 500);
}

// The three flag bits given here leave states 136 to 138 at 0. No begin() comes first, so the draw
// succeeds without a scene and changes just the renderer's copy of the states.
TEST_F(d3d_draw, flags_set_render_states_on_devices_before_the_seventh)
{
    make_device(3, "IDirect3DDevice3", 3);
    // Outside a scene the mirror changes and nothing is queued.
    const uint32_t end = renderer().write_pos;
    EXPECT_EQ(draw(draw_slot::draw_primitive3, {pt_triangles, 0x1C4, put_tl_vertices(0, 3), 3, 4 | 8 | 0x10}), 0u);
    EXPECT_EQ(renderer().write_pos, end);
    EXPECT_EQ(renderer().state.render_state[136], 0u);
    EXPECT_EQ(renderer().state.render_state[137], 0u);
    EXPECT_EQ(renderer().state.render_state[138], 0u);
}

TEST_F(d3d_draw, the_seventh_device_ignores_the_flags)
{
    make_device(7, "IDirect3DDevice7", 7);
    // The values are saved and compared rather than assumed, so the test holds whatever the states
    // start as.
    const uint32_t before[3] = {renderer().state.render_state[136], renderer().state.render_state[137],
                                renderer().state.render_state[138]};
    EXPECT_EQ(draw(draw_slot::draw_primitive7, {pt_triangles, 0x1C4, put_tl_vertices(0, 3), 3, 4 | 8 | 0x10}), 0u);
    EXPECT_EQ(renderer().state.render_state[136], before[0]);
    EXPECT_EQ(renderer().state.render_state[137], before[1]);
    EXPECT_EQ(renderer().state.render_state[138], before[2]);
}

TEST_F(d3d_draw, bad_arrays_fault_in_the_guest_before_anything_is_queued)
{
    make_device(3, "IDirect3DDevice3", 3);
    begin();
    // A good draw first gets the one-time state command into the queue. After it, any movement of
    // the write position must come from the failing draws.
    EXPECT_EQ(draw(draw_slot::draw_primitive3, {pt_points, 0x1C4, put_tl_vertices(0, 1), 1, 0}), 0u);
    const uint32_t end = renderer().write_pos;
    // Two vertices lie in the buffer page, the third in the hole.
    draw(draw_slot::draw_primitive3, {pt_triangles, 0x1C4, before_hole(64), 3, 0});
    EXPECT_NE(report, "");
    EXPECT_EQ(renderer().write_pos, end);
    // Three 16-bit indices need 6 bytes but 4 are mapped, so the third index lies past the edge
    // while the vertices are fine.
    draw(draw_slot::draw_indexed3, {pt_triangles, 0x1C4, at(0), 3, before_hole(4), 3, 0});
    EXPECT_NE(report, "");
    EXPECT_EQ(renderer().write_pos, end);
}

// Vertex slots run from 0 to 4095. The draw has 4097 points, and the report names index 4096, the
// first one without a slot.
TEST_F(d3d_draw, slot_4096_ends_the_run)
{
    make_device(3, "IDirect3DDevice3", 3);
    // 4097 × 32 = 131104 bytes, so the vertices get a reservation of their own.
    const windows::windows_process_t::reservation_t big = process().reserve_virtual(4097 * 32, 0);
    std::memset(big.host, 0, 4097 * 32);
    begin();
    draw(draw_slot::draw_primitive3, {pt_points, 0x1C4, big.address, 4097, 0});
    EXPECT_EQ(report, "add_vertex called with index 4096");
}

TEST_F(d3d_draw, strided_vertices_are_assembled_from_their_streams)
{
    make_device(7, "IDirect3DDevice7", 7);
    begin();
    // XYZRHW positions of 16 bytes in one stream, colours in another, the
    // texture pair in a third.
    const uint32_t positions = put_array(0x100, std::vector<float>{1, 2, 0.5f, 1, 11, 12, 0.5f, 1, 21, 22, 0.5f, 1});
    // The zero after each colour is padding: with a stride of 8, taking the colours 4 bytes apart
    // would give 0 for vertex 1 instead of A1h.
    const uint32_t colours = put_array(0x200, std::vector<uint32_t>{0xA0, 0, 0xA1, 0, 0xA2, 0});
    const uint32_t textures = put_array(0x300, std::vector<float>{0.25f, 0.75f, 0.5f, 0.5f, 1, 0});
    // The guest structure is 12 pairs of address and stride, in stream order. Stream n sits at
    // words 2n and 2n + 1: the diffuse colour, stream 2, at 4 and 5, and the first texture set,
    // stream 4, at 8 and 9.
    std::vector<uint32_t> streams(24, 0);
    streams[0] = positions, streams[1] = 16;
    streams[4] = colours, streams[5] = 8;
    streams[8] = textures, streams[9] = 8;
    const uint32_t data = put_array(0x400, streams);
    const uint32_t in_order = put_array(0x480, std::vector<uint16_t>{0, 1, 2});
    EXPECT_EQ(draw(draw_slot::draw_indexed_strided7, {pt_triangles, 0x144, data, 3, in_order, 3, 0}), 0u) << report;
    EXPECT_EQ(queued(scene_start), (events_t{"F144", "V0", "V1", "V2", "T0,1,2"}));
    // Vertex 1 gathered from the three streams, 4 + 1 + 2 = 7 words: 11.0, 12.0, 0.5 and 1.0, then
    // the colour, then 0.5 twice.
    std::vector<uint32_t> expected = {0x41300000, 0x41400000, 0x3F000000, 0x3F800000, 0xA1, 0x3F000000, 0x3F000000};
    EXPECT_EQ(queued_vertex(scene_start, 1), expected);
    const uint32_t from = renderer().write_pos;
    const uint32_t indices = put_array(0x500, std::vector<uint16_t>{2, 0, 2});
    EXPECT_EQ(draw(draw_slot::draw_indexed_strided7, {pt_points, 0x144, data, 3, indices, 3, 0}), 0u) << report;
    // The repeated index queues its vertex once but stays in the point list, so three points are
    // drawn from two vertices.
    EXPECT_EQ(queued(from), (events_t{"V2", "V0", "P3 2 0 2"}));
}

} // namespace
} // namespace windows_test

namespace windows_test {
namespace {

// A surface of host memory whose rows end in `guard` canary bytes, with
// two canary rows after the last.
live_handle_t<windows::dd_surface_t> canary_surface(windows::handle_table_t& table, uint32_t width, uint32_t height,
                                                     uint32_t guard)
{
    live_handle_t<windows::dd_surface_t> made = table.create<windows::dd_surface_t>();
    // Two bytes per 16-bit pixel, then the guard. A width of 48 with a guard of 6 gives a pitch of
    // 102.
    const uint32_t pitch = 2 * width + guard;
    made->desc.dwWidth = width;
    made->desc.dwHeight = height;
    made->desc.lPitch = int32_t(pitch);
    made->desc.ddpfPixelFormat.dwRGBBitCount = 16;
    // The description states `height` rows while the memory holds two more, so a write below the
    // last row lands on canaries inside the allocation.
    made->pixels.resize(pitch * (height + 2), true);
    std::memset(made->pixels.host, 0xA5, pitch * (height + 2));
    return made;
}

// In a described row the check starts after the pixels; in the two extra rows it covers
// everything. For 48 × 24 with a pitch of 102 that is bytes 96 to 101 of rows 0 to 23 and the
// whole of rows 24 and 25.
bool canaries_intact(const windows::dd_surface_t& s, uint32_t width, uint32_t height)
{
    const uint32_t pitch = uint32_t(s.desc.lPitch);
    for (uint32_t y = 0; y < height + 2; ++y)
        for (uint32_t x = y < height ? 2 * width : 0; x < pitch; ++x)
            if (s.pixels.host[y * pitch + x] != 0xA5)
                return false;
    return true;
}

TEST_F(d3d_draw, a_viewport_past_the_target_and_z_buffer_draws_inside_both)
{
    // The target is 48 × 24, the z buffer 40 × 28: both smaller than the
    // 64 × 32 viewport, each in its own way.
    const live_handle_t<windows::dd_surface_t> target = canary_surface(table(), 48, 24, 6);
    const live_handle_t<windows::dd_surface_t> depth = canary_surface(table(), 40, 28, 10);
    // The z buffer is reached through the target, the one surface given to the device and to
    // begin_scene, so it has to be attached before either call.
    target->zbuffer = depth;
    make_device(7, "IDirect3DDevice7", 7, false, target);
    // States 7 and 14 are Direct3D's switches for the depth test and for depth writes; both are
    // needed for the depth value checked at the end.
    renderer().set_render_state(7, 1);
    renderer().set_render_state(14, 1);
    // begin() would open the scene on the fixture's own target, so this test opens it on its
    // canary surface directly.
    renderer().begin_scene(target, 1);
    // The argument holds the bits of 1.0f, the far end of the range, so the quad at depth 0.5
    // passes the test.
    renderer().clear_zbuffer(0x3F800000);
    // A strip over the full 64 × 32 viewport, so it reaches past the right and bottom edges of
    // both surfaces. Its colour is 0, which differs from the A5A5h the target was filled with.
    const std::vector<float> quad = {0, 0, 0.5f, 1, 0, 0, 0, 0, 64, 0, 0.5f, 1, 0, 0, 0, 0,
                                     0, 32, 0.5f, 1, 0, 0, 0, 0, 64, 32, 0.5f, 1, 0, 0, 0, 0};
    EXPECT_EQ(draw(draw_slot::draw_primitive7, {pt_strip, 0x1C4, put_array(0, quad), 4, 0}), 0u) << report;
    finish();
    EXPECT_TRUE(canaries_intact(*target.object(), 48, 24));
    EXPECT_TRUE(canaries_intact(*depth.object(), 40, 28));
    // Inside both the quad is drawn and its depth written.
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(target->pixels.host)[0], 0);
    // Half of the 16-bit range is 65535 / 2 = 32767.5, stored as 32767. An untouched pixel would
    // still read A5A5h.
    EXPECT_EQ(reinterpret_cast<const uint16_t*>(depth->pixels.host)[0], 32767);
}

} // namespace
} // namespace windows_test
