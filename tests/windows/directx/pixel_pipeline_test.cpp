// The pixel pipeline's stages: the tables, the compares, the conversion of
// attributes, texture sampling, combine, fog, blending and the store.

#include "tests/windows/directx/raster_fixture.h"

#include "windows/directx/pixel_pipeline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace windows_test {
namespace {

using namespace windows::win3d;

// The vertex format fills the upper half of the key and leaves the low 32 bits to flags and codes:
// 1C4h becomes 1C400000000h.
constexpr uint64_t format(uint32_t fvf) { return uint64_t(fvf) << 32; }
// Code 7 in both compare fields, the depth test from bit 12 and the alpha test from bit 16, lets
// every pixel through, so a test sees only the stage it is about.
constexpr uint64_t no_tests = 0x77000;
constexpr uint64_t replace_texture = key_bit::textured | 0xF00000;

// Shades single pixels through a pipeline built anew from the key and `state` on each call, so a
// test changes `state` first and then calls shade(). The attribute lanes are depth, a second lane
// that the fog tests vary, u and v; colours split into lanes in the order blue, green, red, alpha.
struct pixel_pipeline : raster_fixture_t {
    // Runs one pixel of `key` over `dest` and returns what is stored.
    template <typename T>
    T shade(uint64_t key, __m128 attribute, T dest = 0, uint16_t* depth = nullptr, __m128 color = _mm_setzero_ps(),
            uint32_t flat = 0xFFFFFFFF)
    {
        const pipeline_t pipe(key, state);
        T row[1] = {dest};
        pipe.shade(row, depth, 0, 0, attribute, color, split_color(flat | pipe.diffuse_force));
        return row[0];
    }
    // The column point sampling reads for a scaled u.
    uint32_t column(uint64_t key, float u) { return shade<uint32_t>(key, _mm_setr_ps(0, 1, u, 0)) & 0xFFFF; }

    d3_render_state_t state = plain_state();
};

TEST_F(pixel_pipeline, tables_hold_their_documented_entries)
{
    struct row_t {
        uint32_t fu, fv;
        bilinear_weight_t weights;
    };
    // Three weights are truncated products and the last takes what is left of 64. For 20, 10: 44 *
    // 54 / 64 = 37, 20 * 54 / 64 = 16, 44 * 10 / 64 = 6, and 64 - 59 = 5, where the product alone
    // would give 3.
    const row_t rows[] = {{1, 1, {62, 0, 0, 2}}, {20, 10, {37, 16, 6, 5}}, {32, 32, {16, 16, 16, 16}},
                          {63, 63, {0, 0, 0, 64}}, {0, 0, {64, 0, 0, 0}}};
    for (const row_t& row : rows) {
        const bilinear_weight_t w = bilinear_weights[row.fv * 64 + row.fu];
        EXPECT_EQ(std::vector<int>({w.w00, w.w10, w.w01, w.w11}),
                  std::vector<int>({row.weights.w00, row.weights.w10, row.weights.w01, row.weights.w11}))
            << row.fu << "," << row.fv;
    }
    // With a sum of exactly 64, the shift by 6 after blending returns an area of one colour
    // unchanged; a sum of 63 would darken it.
    for (const bilinear_weight_t& w : bilinear_weights)
        ASSERT_EQ(w.w00 + w.w10 + w.w01 + w.w11, 64);
    EXPECT_EQ(dither_matrix[1][2], 7);
    EXPECT_EQ(dither_matrix[3][0], 7);
    EXPECT_EQ(dither_matrix[2][2], 0);
}

TEST_F(pixel_pipeline, compares_take_codes_one_to_six)
{
    // Rows are codes 1 to 6, columns the values 4, 5 and 6 against 5. The code's bits name the
    // outcomes that pass: 1 for less, 2 for equal, 4 for greater, so code 5 is "not equal".
    const bool expected[6][3] = {
        {true, false, false}, {false, true, false}, {true, true, false},
        {false, false, true}, {true, false, true},  {false, true, true},
    };
    for (uint32_t code = 1; code <= 6; ++code)
        for (uint32_t value = 4; value <= 6; ++value)
            EXPECT_EQ(compare_passes(code, value, 5), expected[code - 1][value - 4]) << code << " " << value;
}

TEST_F(pixel_pipeline, depths_convert_with_offset_and_clamp)
{
    struct row_t {
        float z;
        uint16_t z16;
    };
    // 0.5 scales to 32767.5 and must be stored as 32768, which truncation without the offset would
    // miss. Values outside 0 to 1 stop at the ends, and NaN becomes 0.
    const row_t rows[] = {{1.0f, 65535}, {-0.1f, 0}, {0.5f, 32768}, {2.0f, 65535}, {NAN, 0}};
    for (const row_t& row : rows) {
        // 7 is none of the expected depths, so a write that never happened shows up.
        uint16_t depth = 7;
        shade<uint32_t>(format(0x1C4) | no_tests | key_bit::zwrite, _mm_setr_ps(row.z * 65535.0f, 1, 0, 0), 0, &depth);
        EXPECT_EQ(depth, row.z16) << row.z;
    }
    // Code 0 and code 7 read no depth at all.
    EXPECT_EQ(shade<uint32_t>(format(0x1C4) | 0x70000, _mm_setr_ps(0, 1, 0, 0)), 0xFFFFFFFFu);
    uint16_t stored = 100;
    // 200 is not less than the stored 100, so the destination's 5 comes back untouched.
    EXPECT_EQ(shade<uint32_t>(format(0x1C4) | 0x71000, _mm_setr_ps(200, 1, 0, 0), 5, &stored), 5u) << "LESS fails";
}

TEST_F(pixel_pipeline, point_sampling_truncates_and_masks_columns)
{
    // Each texel holds its own column number, so the shaded pixel tells which column was read.
    const live_handle_t<dd_surface_t> narrow = make_texture(16, 2, [](uint32_t u, uint32_t) { return u; });
    const live_handle_t<dd_surface_t> wide = make_texture(48, 2, [](uint32_t u, uint32_t) { return u; });
    const uint64_t wrap = format(0x1C4) | no_tests | replace_texture;
    const uint64_t clamp = wrap | key_bit::clamp_u;
    struct row_t {
        const live_handle_t<dd_surface_t>* texture;
        uint64_t key;
        float u;
        uint32_t column;
    };
    // Half is added, the sum truncated and then masked with width - 1: 16.6 gives 17, and 17 & 15
    // = 1. The mask also applies after clamping and to widths that are no power of two: for 48 it
    // is 47, so 16 & 47 = 0 and 50 & 47 = 34.
    const row_t rows[] = {
        {&narrow, wrap, 1.5f, 2},        {&narrow, wrap, 2.49f, 2},   {&narrow, wrap, -1.4f, 0},
        {&narrow, wrap, 0.49f, 0},       {&narrow, wrap, 3e9f, 0},    {&narrow, wrap, 16.6f, 1},
        {&narrow, clamp, 100.0f, 15},    {&narrow, clamp, -5.0f, 0},  {&wide, clamp, 16.0f, 0},
        {&wide, wrap, 50.0f, 34},        {&narrow, wrap, NAN, 0},
    };
    for (const row_t& row : rows) {
        state.texture = row.texture->object();
        EXPECT_EQ(column(row.key, row.u), row.column) << row.u;
    }
    // A lane at the upper bound 2^31 converts to 80000000h.
    const __m128i converted =
        truncate_lanes(clamp_lanes(_mm_set1_ps(3e9f), _mm_set1_ps(0), _mm_set1_ps(2147483648.0f)));
    // The x86 conversion returns this value for anything an int32 cannot hold. Its low bits are
    // zero, which is why 3e9 reads column 0 in the table above.
    EXPECT_EQ(uint32_t(_mm_cvtsi128_si32(converted)), 0x80000000u);
    // NaN has to come out as the lower bound, or a NaN coordinate would pick an arbitrary texel.
    EXPECT_EQ(_mm_cvtss_f32(clamp_lanes(_mm_set1_ps(NAN), _mm_set1_ps(3), _mm_set1_ps(9))), 3.0f);
    // With the bounds crossed the upper one wins, so the order of the two steps inside the clamp
    // is fixed.
    EXPECT_EQ(_mm_cvtss_f32(clamp_lanes(_mm_set1_ps(5), _mm_set1_ps(9), _mm_set1_ps(3))), 3.0f);
}

TEST_F(pixel_pipeline, bilinear_samples_blend_by_the_table)
{
    // Blue holds 64 times the column and green adds the row, so the result shows which texels were
    // mixed and by how much.
    const live_handle_t<dd_surface_t> texture =
        make_texture(4, 4, [](uint32_t u, uint32_t v) { return 0xFF000000 | (u * 64 + v) << 8 | (u * 64); });
    state.texture = texture.object();
    const uint64_t key =
        format(0x1C4) | no_tests | replace_texture | key_bit::bilinear | key_bit::clamp_u | key_bit::clamp_v;
    // The lane before the -31.5 offset.
    const auto at = [&](float u, float v) { return shade<uint32_t>(key, _mm_setr_ps(0, 1, u + 31.5f, v + 31.5f)); };
    // Coordinates here count 64ths of a texel, so 192 is 3 * 64, the last of the four columns, and
    // there is no column 4 to blend in.
    EXPECT_EQ(at(192, 0), 0xFF000000u | 192 << 8 | 192) << "upper bound: column 3 alone";
    EXPECT_EQ(at(128, 64), 0xFF000000u | 129 << 8 | 128) << "a texel centre";
    EXPECT_EQ(at(65, 0) & 0xFF, uint32_t((64 * 63 + 128 * 1) >> 6)) << "64k + 1";
}

TEST_F(pixel_pipeline, texture_views_of_empty_or_short_textures_read_one_black_texel)
{
    const live_handle_t<dd_surface_t> empty = empty_texture();
    const live_handle_t<dd_surface_t> short_cache = make_texture(4, 4, [](uint32_t, uint32_t) { return 1u; });
    // Eight elements cannot hold the 4 x 4 texels the surface still claims, so the view must not
    // trust the size alone.
    short_cache->texels.resize(8);
    for (const dd_surface_t* texture : {empty.object(), short_cache.object(), static_cast<dd_surface_t*>(nullptr)}) {
        const texture_view_t view = make_texture_view(texture);
        EXPECT_EQ(view.width, 1u);
        EXPECT_EQ(view.height, 1u);
        EXPECT_EQ(view.texels[0], 0u);
    }
    state.texture = empty.object();
    // In a 1 x 1 view every coordinate, even 1e9, has to land on the single texel; its alpha is 0
    // too.
    EXPECT_EQ(shade<uint32_t>(format(0x1C4) | no_tests | replace_texture, _mm_setr_ps(0, 1, 1e9f, -1e9f)), 0u);
}

TEST_F(pixel_pipeline, combine_modulates_with_colour_plus_one)
{
    // The plus one keeps full intensity exact: 255 * 256 >> 8 = 255. Without it, white times white
    // would lose a step; 80h by 80h gives 128 * 129 >> 8 = 64.
    EXPECT_EQ(modulate(split_color(0x80FF4000), split_color(0xFFFFFFFF)).c[2], 0xFF);
    EXPECT_EQ(modulate(split_color(0xFFFFFFFF), split_color(0x00000010)).c[0], 0x10);
    EXPECT_EQ(modulate(split_color(0x00000080), split_color(0x00000080)).c[0], 0x40);
}

TEST_F(pixel_pipeline, fog_weights_and_their_edges)
{
    EXPECT_EQ(fog_weight(0.5f, 256.0f), 128);
    // An infinite scale is what 256 / (end - start) becomes for an empty range; the weight must
    // then be 0, not an overflow.
    EXPECT_EQ(fog_weight(1.0f, INFINITY), 0);
    EXPECT_EQ(fog_weight(NAN, 1.0f), 0);
    // These are the numbers of a range from 4 to 1 at its end: 1 - 4 = -3 times 256 / -3 is 256,
    // full fog.
    EXPECT_EQ(fog_weight(-3.0f, 256.0f / -3.0f), 256);
    // At weight 256 the colour is all fog, but alpha stays the pixel's own 80h.
    const lanes_t fogged = apply_fog(split_color(0x80102030), split_color(0x00FFFFFF), 256);
    EXPECT_EQ(std::vector<int>(fogged.c, fogged.c + 4), std::vector<int>({255, 255, 255, 0x80}));

    const uint64_t key = format(0x1C4) | no_tests | key_bit::fog;
    state.render_state[rs_fogcolor] = 0x00FF00FF;
    // Render states are dwords, so the floats go in bit for bit; an assignment would convert their
    // values to integers.
    const auto set_range = [&](float start, float end) {
        std::memcpy(&state.render_state[rs_fogtablestart], &start, 4);
        std::memcpy(&state.render_state[rs_fogtableend], &end, 4);
    };
    set_range(2.0f, 2.0f);
    EXPECT_EQ(shade<uint32_t>(key, _mm_setr_ps(0, 5, 0, 0), 0, nullptr, _mm_setzero_ps(), 0xFF000000), 0xFF000000u)
        << "start = end fogs nothing";
    set_range(4.0f, 1.0f);
    EXPECT_EQ(shade<uint32_t>(key, _mm_setr_ps(0, 5, 0, 0), 0, nullptr, _mm_setzero_ps(), 0xFF000000), 0xFFFF00FFu)
        << "end < start gives the fog colour";
}

TEST_F(pixel_pipeline, blend_factors_by_code)
{
    const lanes_t s = split_color(0x40302010), d = split_color(0x80605040);
    struct row_t {
        uint32_t code;
        int32_t lane0;
    };
    // A factor of one is 256, so the inverse factors are 256 - x. Code 0 and codes past 10 give 0.
    const row_t rows[] = {{1, 0}, {2, 256}, {3, 0x10}, {4, 256 - 0x10}, {5, 0x40}, {6, 256 - 0x40},
                          {7, 0x80}, {8, 256 - 0x80}, {9, 0x40}, {10, 256 - 0x40}, {0, 0}, {11, 0}, {15, 0}};
    for (const row_t& row : rows)
        EXPECT_EQ(blend_factor(row.code, s, d).c[0], row.lane0) << row.code;
    // An opaque source over SRCALPHA/INVSRCALPHA keeps 1/256 of the destination.
    const lanes_t opaque = alpha_blend(5, 6, split_color(0xFF000000), split_color(0x000000FF));
    // Alpha 255 leaves the destination a factor of 1, and 255 * 1 >> 8 is 0.
    EXPECT_EQ(opaque.c[0], 0);
    // The sum leaves blending unclamped; saturation is left to pack_pixel.
    EXPECT_EQ(alpha_blend(2, 2, split_color(0xFFFFFFFF), split_color(0xFFFFFFFF)).c[1], 510);
    // 16-bit destinations have no alpha: DESTALPHA is 0.
    EXPECT_EQ(read_destination(uint16_t(0xFFFF)).c[3], 0);
    EXPECT_EQ(blend_factor(8, s, read_destination(uint16_t(0xFFFF))).c[1], 256);
    // Reading only shifts, 63 << 2 = 252, without copying the top bits down as the screen's
    // widening does.
    EXPECT_EQ(read_destination(uint16_t(0xFFFF)).c[1], 252);
}

TEST_F(pixel_pipeline, stores_saturate_and_pack)
{
    // The null pointer is never a target here; its type alone selects the 16-bit or the 32-bit
    // packing.
    EXPECT_EQ(pack_pixel(lanes_t{{300, 300, 300, 300}}, static_cast<uint16_t*>(nullptr)), 0xFFFF);
    // 8 >> 3, 4 >> 2 and 8 >> 3 are the smallest values that survive the shifts, one bit in each
    // field.
    EXPECT_EQ(pack_pixel(lanes_t{{8, 4, 8, 0}}, static_cast<uint16_t*>(nullptr)), 0x0821);
    EXPECT_EQ(pack_pixel(lanes_t{{300, -4, 17, 256}}, static_cast<uint32_t*>(nullptr)), 0xFF1100FFu);
}

TEST_F(pixel_pipeline, gouraud_colours_clamp_and_truncate)
{
    const uint64_t key = format(0x1C4) | no_tests | key_bit::gouraud;
    EXPECT_EQ(shade<uint32_t>(key, _mm_setr_ps(0, 1, 0, 0), 0, nullptr, _mm_setr_ps(255.2f, 300, -4, NAN)),
              0x0000FFFFu);
}

TEST_F(pixel_pipeline, texture_only_without_coordinates_is_white)
{
    // Neither this texel nor the flat 0 passed below is white, so the result shows that both were
    // passed over. Format 44h lacks the texture coordinate bit 100h.
    const live_handle_t<dd_surface_t> texture = make_texture(2, 2, [](uint32_t, uint32_t) { return 0x12345678u; });
    state.texture = texture.object();
    const uint64_t key = format(0x44) | no_tests | replace_texture;
    EXPECT_EQ(shade<uint32_t>(key, _mm_setr_ps(0, 1, 0, 0), 0, nullptr, _mm_setzero_ps(), 0), 0xFFFFFFFFu);
}

TEST_F(pixel_pipeline, alpha_tests_and_dither)
{
    // Only the low byte of the reference counts: alpha 81h passes GREATER and 80h does not, while
    // against the whole 180h both would fail.
    state.render_state[rs_alpharef] = 0x180;
    const uint64_t base = format(0x1C4) | 0x7000;
    EXPECT_EQ(shade<uint32_t>(base | 0x00000, _mm_setr_ps(0, 1, 0, 0), 5), 5u) << "code 0 rejects";
    EXPECT_EQ(shade<uint32_t>(base | 0x40000, _mm_setr_ps(0, 1, 0, 0), 5, nullptr, _mm_setzero_ps(), 0x81000000),
              0x81000000u)
        << "GREATER than 80h";
    EXPECT_EQ(shade<uint32_t>(base | 0x40000, _mm_setr_ps(0, 1, 0, 0), 5, nullptr, _mm_setzero_ps(), 0x80000000), 5u);
    // Dither of pixel (0, 0) adds 0, 4, 1 to b, g, r: 4, 8, 8 keep green's
    // and red's bit 3 and lose blue's bit 2.
    EXPECT_EQ(shade<uint16_t>(base | 0x70000 | key_bit::dither, _mm_setr_ps(0, 1, 0, 0), 0, nullptr,
                              _mm_setzero_ps(), 0x00070404),
              uint16_t(0x0840));
}

} // namespace
} // namespace windows_test
