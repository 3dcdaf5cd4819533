// The DrawPrimitive family: vertex formats, the counts each primitive type
// draws, the strip order, and the calls through the device interfaces.

#include "windows/directx/d3d_draw_plan.h"
#include "windows/directx/d3d_fvf.h"

#include <gtest/gtest.h>

#include <vector>

namespace windows_test {
namespace {

using namespace windows::win3d;

TEST(d3d_formats, vertex_types_sizes_and_the_local_vertex)
{
    uint32_t fvf = 1;
    EXPECT_TRUE(vertex_type_fvf(0, fvf));
    EXPECT_EQ(fvf, 0u);
    EXPECT_FALSE(drawable_position(fvf));
    EXPECT_TRUE(vertex_type_fvf(2, fvf));
    EXPECT_EQ(fvf, 0x1E2u);
    EXPECT_EQ(vertex_words(fvf), 8u);
    EXPECT_TRUE(vertex_type_fvf(3, fvf));
    EXPECT_EQ(fvf, 0x1C4u);
    EXPECT_FALSE(vertex_type_fvf(4, fvf));
    // The blend-weight positions are sized but not drawn.
    EXPECT_FALSE(drawable_position(0x6));
    EXPECT_EQ(vertex_words(0x6 | 0x40), 5u);
    // XYZRHW, diffuse, specular and five sets fill the 16 dwords; six do not.
    EXPECT_TRUE(fits_local_vertex(0x5C4));
    EXPECT_FALSE(fits_local_vertex(0x6C4));
    EXPECT_TRUE(fits_local_vertex(0x4D2));
    EXPECT_FALSE(fits_local_vertex(0x5D2));
}

TEST(d3d_formats, strided_pieces_follow_the_vertex_layout)
{
    struct row_t {
        uint32_t fvf;
        std::vector<uint32_t> pieces; // stream << 16 | word << 8 | bytes
    };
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
        for (uint32_t i = 0; i < layout.count; ++i)
            pieces.push_back(uint32_t(layout.pieces[i].stream) << 16 | layout.pieces[i].word << 8 |
                             layout.pieces[i].bytes);
        EXPECT_EQ(pieces, row.pieces);
    }
}

TEST(d3d_draw_plans, counts_below_a_primitive_draw_nothing)
{
    struct row_t {
        uint32_t type, count;
        draw_kind_t kind;
        uint32_t primitives;
    };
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

TEST(d3d_draw_plans, strips_alternate_their_last_two_corners)
{
    std::vector<uint16_t> list(9);
    expand_strip(3, nullptr, list.data());
    EXPECT_EQ(list, (std::vector<uint16_t>{0, 1, 2, 1, 3, 2, 2, 3, 4}));
    const uint16_t indices[] = {7, 3, 9, 4, 8};
    expand_strip(3, indices, list.data());
    EXPECT_EQ(list, (std::vector<uint16_t>{7, 3, 9, 3, 4, 9, 9, 4, 8}));
}

} // namespace
} // namespace windows_test
