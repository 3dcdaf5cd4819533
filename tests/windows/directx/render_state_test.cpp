// The render state block: its layout, the defaults by interface version,
// the vertex size rule, the viewport matrix, the matrix products and the
// vertex transform with its outcodes.

#include "windows/directx/render_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

namespace {

using namespace windows::win3d;

// The tests build a render state block by itself, with no renderer or queue, and compare what its
// methods compute with values worked out by hand. Calling reset first leaves identity transforms,
// so the later numbers can be followed by eye. Assigning to viewport or projection recomputes
// nothing: update_viewport_matrix and update_combined have to run before transform_vertex is asked
// about the change. Clip planes and render states, in contrast, are written straight into their
// arrays and count from the next transform on.
TEST(render_state, fields_lie_at_their_offsets_without_gaps)
{
    EXPECT_EQ(offsetof(d3_render_state_t, world), 0u);
    // Three matrices of sixteen floats fill bytes 0 to 191. This one holds doubles, so it takes
    // 128 bytes and the next field starts at 320.
    EXPECT_EQ(offsetof(d3_render_state_t, combined), 192u);
    EXPECT_EQ(offsetof(d3_render_state_t, viewport_matrix), 320u);
    EXPECT_EQ(offsetof(d3_render_state_t, viewport), 384u);
    EXPECT_EQ(offsetof(d3_render_state_t, fvf), 408u);
    EXPECT_EQ(offsetof(d3_render_state_t, render_state), 416u);
    // The state words span 1028 - 416 = 612 bytes, which is 153 words, so index 152 is the last
    // valid one.
    EXPECT_EQ(offsetof(d3_render_state_t, stage_state), 1028u);
    EXPECT_EQ(offsetof(d3_render_state_t, clip_planes), 1128u);
    EXPECT_EQ(offsetof(d3_render_state_t, texture), 1224u);
    EXPECT_EQ(sizeof(d3_render_state_t), 1232u);
}

TEST(render_state, reset_follows_the_interface_version)
{
    struct row_t {
        uint32_t version;
        uint32_t perspective;
        uint32_t specular;
    };
    // Versions 2 and 3 stand on either side of the change in defaults; 1 and 7 show that it holds
    // further out.
    for (const row_t& row : {row_t{1, 0, 1}, row_t{2, 0, 1}, row_t{3, 1, 0}, row_t{7, 1, 0}}) {
        SCOPED_TRACE(row.version);
        d3_render_state_t state;
        state.reset(row.version);
        EXPECT_EQ(state.render_state[4], row.perspective);
        EXPECT_EQ(state.render_state[29], row.specular);
        EXPECT_EQ(state.render_state[3], 1u);
        EXPECT_EQ(state.render_state[37], 0u);
        // State slots are raw words, so a float default is stored as its bits: 0x3F800000 is 1.0f.
        EXPECT_EQ(state.render_state[38], 0x3F800000u);
        EXPECT_EQ(state.render_state[59], 0xFFFFFFFFu);
        EXPECT_EQ(state.render_state[147], 2u);
        EXPECT_EQ(state.render_state[152], 0u);
        EXPECT_EQ(state.stage_state[1], 4u);
        EXPECT_EQ(state.stage_state[21], 1u);
        EXPECT_EQ(state.fvf, 0x1C4u);
        EXPECT_EQ(state.vertex_size, 8u);
        EXPECT_EQ(state.texture, nullptr);
        // The empty viewport keeps the identity matrix.
        EXPECT_EQ(state.viewport.width, 0u);
        // Multiples of 5 are the diagonal of a 4 by 4 matrix: 0, 5, 10 and 15.
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(state.viewport_matrix[i], i % 5 == 0 ? 1.0f : 0.0f);
            EXPECT_EQ(state.combined[i], i % 5 == 0 ? 1.0 : 0.0);
        }
    }
}

TEST(render_state, size_rule_counts_words_per_format)
{
    struct row_t {
        uint32_t fvf;
        uint32_t words;
    };
    // The format bits add up word by word. 0x1C4 is a position with reciprocal w (4), two colours
    // (1 + 1) and one texture pair (2), so 8; 0x112 is a position (3), a normal (3) and one pair
    // (2), also 8. The texture count sits in bits 8 to 11, so 0xF04 gives 4 + 15 * 2 = 34.
    for (const row_t& row : {row_t{0x1C4, 8}, row_t{0x112, 8}, row_t{0x1E2, 8}, row_t{0, 3}, row_t{0x0E, 8},
                             row_t{0x06, 4}, row_t{0xF04, 34}, row_t{0x2C2, 9}}) {
        SCOPED_TRACE(row.fvf);
        EXPECT_EQ(vertex_words(row.fvf), row.words);
    }
    // The queue holds transformed vertices: position type 2 becomes 4 and the normal bit 0x10
    // goes, while the texture count 0x100 stays.
    EXPECT_EQ(queued_format(0x112), 0x104u);
    EXPECT_EQ(queued_format(0x1C4), 0x1C4u);
    EXPECT_EQ(queued_format(0x1F4), 0x1C4u);
}

TEST(render_state, viewport_matrix_maps_clip_space_to_pixels)
{
    d3_render_state_t state;
    state.reset(7);
    state.viewport = {10, 20, 640, 480, 0.0f, 1.0f};
    state.update_viewport_matrix();
    EXPECT_EQ(state.viewport_matrix[0], 320.0f);
    // Negative because clip y points up and pixel rows go down: y = 1 lands on 260 - 240 = 20, the
    // viewport's top edge.
    EXPECT_EQ(state.viewport_matrix[5], -240.0f);
    EXPECT_EQ(state.viewport_matrix[10], 1.0f);
    // Left edge plus half the width, 10 + 320, so clip x = -1 lands on pixel 10.
    EXPECT_EQ(state.viewport_matrix[12], 330.0f);
    EXPECT_EQ(state.viewport_matrix[13], 260.0f);
    EXPECT_EQ(state.viewport_matrix[14], 0.0f);
    EXPECT_EQ(state.viewport_matrix[15], 1.0f);
    // Unsigned: a width above 2^31 is not negative.
    state.viewport.width = 0x90000000u;
    state.update_viewport_matrix();
    EXPECT_GT(state.viewport_matrix[0], 0.0f);
}

TEST(render_state, identity_product_is_exact)
{
    float identity[16] = {};
    float m[16];
    for (int i = 0; i < 16; ++i) {
        identity[i] = i % 5 == 0 ? 1.0f : 0.0f;
        m[i] = 0.1f * float(i + 1) - 0.7f;
    }
    double out[16];
    multiply_matrices(out, identity, m);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], double(m[i]));
    double wide[16];
    // Near 0.6 neighbouring floats are about 6e-8 apart, so a product that passed through float
    // would lose the added 1e-12.
    for (int i = 0; i < 16; ++i)
        wide[i] = double(m[i]) + 1e-12;
    multiply_matrices_d(out, wide, identity);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(out[i], wide[i]);
}

// A position and the outcode it should get. With w = 1 the bounds are -1 to 1 for x and y and 0 to
// 1 for z, and a value equal to its bound is still inside.
struct transform_row_t {
    float x, y, z;
    uint8_t flags;
};

TEST(render_state, transform_outcodes_at_the_bounds)
{
    d3_render_state_t state;
    state.reset(7);
    state.viewport = {0, 0, 100, 100, 0.0f, 1.0f};
    state.update_viewport_matrix();
    // Identity transforms: w = 1 everywhere.
    for (const transform_row_t& row : {
             transform_row_t{1.0f, 0.0f, 0.5f, 0},             // x exactly w
             transform_row_t{1.5f, 0.0f, 0.5f, CLIP_X_HIGH},   // beyond x
             transform_row_t{-1.5f, 2.0f, 0.5f, CLIP_X_LOW | CLIP_Y_HIGH},
             transform_row_t{0.0f, -1.5f, -0.5f, CLIP_Y_LOW | CLIP_Z_NEAR},
             transform_row_t{0.0f, 0.0f, 1.5f, CLIP_Z_FAR},
         }) {
        SCOPED_TRACE(row.x);
        const float in[3] = {row.x, row.y, row.z};
        float out[4];
        EXPECT_EQ(state.transform_vertex(out, in), row.flags);
        // The fourth output is the reciprocal of w, not w itself, as the infinity for w = 0
        // further down shows.
        EXPECT_EQ(out[3], 1.0f);
    }
    const float centre[3] = {0.0f, 0.0f, 0.25f};
    float out[4];
    state.transform_vertex(out, centre);
    EXPECT_EQ(out[0], 50.0f);
    EXPECT_EQ(out[1], 50.0f);
    EXPECT_EQ(out[2], 0.25f);

    // w = 0: the projection's last column gives w = z.
    state.projection[11] = 1.0f;
    state.projection[15] = 0.0f;
    state.update_combined();
    const float on_eye[3] = {0.0f, 0.0f, 0.0f};
    // The mask leaves the other outcode bits open, since this case is about w alone.
    EXPECT_EQ(state.transform_vertex(out, on_eye) & CLIP_W_NONPOSITIVE, CLIP_W_NONPOSITIVE);
    EXPECT_TRUE(std::isinf(out[3]));
}

TEST(render_state, user_planes_set_clip_user)
{
    d3_render_state_t state;
    state.reset(7);
    state.viewport = {0, 0, 100, 100, 0.0f, 1.0f};
    state.update_viewport_matrix();
    // Plane 2: x ≥ 0.25; plane 4: y ≥ -10, only the enabled ones count.
    const float planes[6][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, -0.25f}, {0, 0, 0, 0}, {0, 1, 0, 10}};
    std::memcpy(state.clip_planes, planes, sizeof(planes));
    const float left[3] = {0.0f, 0.0f, 0.5f};
    const float right[3] = {0.5f, 0.0f, 0.5f};
    float out[4];
    EXPECT_EQ(state.transform_vertex(out, left), 0);
    state.render_state[rs_clipplaneenable] = 1u << 2 | 1u << 4;
    // Plane 2 gives 0 - 0.25 = -0.25 for the left point, which is outside, and 0.5 - 0.25 = 0.25
    // for the right one. Plane 4 gives 10 for both.
    EXPECT_EQ(state.transform_vertex(out, left), CLIP_USER);
    EXPECT_EQ(state.transform_vertex(out, right), 0);
    state.render_state[rs_clipplaneenable] = 1u << 4;
    EXPECT_EQ(state.transform_vertex(out, left), 0);
}

TEST(render_state, truncation_gives_the_indefinite_integer_out_of_range)
{
    EXPECT_EQ(truncate_to_int(2.9f), 2);
    EXPECT_EQ(truncate_to_int(-2.9f), -2);
    EXPECT_EQ(truncate_to_int(std::numeric_limits<float>::quiet_NaN()), INT32_MIN);
    EXPECT_EQ(truncate_to_int(1e30f), INT32_MIN);
    EXPECT_EQ(truncate_to_int(-1e30f), INT32_MIN);
    EXPECT_EQ(truncate_to_int(2147483648.0f), INT32_MIN);
    // This value is in range and converts exactly, so a caller cannot tell it from the
    // out-of-range answer.
    EXPECT_EQ(truncate_to_int(-2147483648.0f), INT32_MIN);
}

} // namespace
