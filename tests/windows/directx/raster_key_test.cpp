// The rasteriser key of a state and its selection on a worker: the bit
// table, the folds, the stage and legacy rules with their messages, the
// slots' keys and the registry's misses.

#include "tests/windows/directx/renderer_fixture.h"

#include "windows/directx/raster_key.h"
#include "windows/directx/rasterizer_registry.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using namespace windows::win3d;

// Checks how a render state, a device version, a primitive kind and a target depth become one
// 64-bit rasteriser key, and how a worker uses that key to pick its function. Most tests start
// from depth_tested, change a few states and compare one bit field of key_of. Where a state is
// unsupported, the text printed on stderr is part of the expected result, so it is captured around
// the call. The last test goes through select_rasterizer on a real worker instead and follows the
// key into the slots, the registry maps and the record of misses.
struct raster_key : renderer_fixture_t {
    void SetUp() override
    {
        renderer_fixture_t::SetUp();
        depth = make_surface(8, 8, 16);
        texture = make_surface(4, 4, 32);
    }
    // A triangle of transformed, lit vertices, Gouraud-shaded, tested with
    // LESSEQUAL and written.
    d3_render_state_t depth_tested(uint32_t version)
    {
        d3_render_state_t state;
        state.reset(version);
        // The format ends up in the key from bit 32 upwards, the leading 0x1C4 of 0x1C400073005.
        state.set_vertex_format(0x1C4);
        state.render_state[rs_shademode] = 2;
        state.render_state[rs_zenable] = 1;
        // Compare functions are keyed as their value less one, at bit 12: LESSEQUAL is 4, so the
        // key gets 3, or 0x3000.
        state.render_state[rs_zfunc] = 4;
        state.render_state[rs_zwriteenable] = 1;
        // With dither off, 16-bit and 32-bit targets share one key. Specular is turned off because
        // leaving it enabled prints a message, which would upset the tests that compare stderr.
        state.render_state[rs_ditherenable] = 0;
        state.render_state[rs_specularenable] = 0;
        return state;
    }
    uint64_t key_of(const d3_render_state_t& state, uint32_t version = 7, uint32_t kind = kind_triangle,
                    uint32_t bits = 32, bool with_depth = true)
    {
        // A null depth surface stands for a target without a z buffer.
        return rasterizer_key(state, version, kind, bits, with_depth ? depth.object() : nullptr);
    }
    live_handle_t<dd_surface_t> depth;
    live_handle_t<dd_surface_t> texture;
};

TEST_F(raster_key, a_gouraud_depth_tested_triangle_has_the_documented_key)
{
    // From the top: format 0x1C4, alpha compare 7 because the test is off, depth compare 3, then 4
    // for depth writes and 1 for Gouraud.
    EXPECT_EQ(key_of(depth_tested(7)), 0x1C400073005u);
    EXPECT_EQ(key_of(depth_tested(7), 7, kind_triangle, 16), 0x1C400073005u);
}

TEST_F(raster_key, a_point_has_no_gouraud_texture_or_dither)
{
    d3_render_state_t state = depth_tested(7);
    state.render_state[rs_ditherenable] = 1;
    state.texture = texture.object();
    const uint64_t triangle = key_of(state, 7, kind_triangle, 16);
    // The same state is keyed twice, so the differences below come from the kind alone.
    const uint64_t point = key_of(state, 7, kind_point, 16);
    EXPECT_EQ(triangle & (key_bit::gouraud | key_bit::textured | key_bit::dither),
              key_bit::gouraud | key_bit::textured | key_bit::dither);
    // 0xF38 covers further bits that must also be clear for a point.
    EXPECT_EQ(point & (key_bit::gouraud | key_bit::textured | key_bit::dither | 0xF38), 0u);
    // Dither is keyed for 16-bit targets only.
    EXPECT_EQ(key_of(state, 7, kind_triangle, 32) & key_bit::dither, 0u);
}

TEST_F(raster_key, depth_and_alpha_compares_fold)
{
    d3_render_state_t state = depth_tested(7);
    // The mask takes the three depth compare bits and the depth write bit, 0x7000 and 4.
    EXPECT_EQ(key_of(state, 7, kind_triangle, 32, false) & 0x7004, 0u) << "no z buffer: no zwrite, zfunc 0";
    state.render_state[rs_zfunc] = 0;
    EXPECT_EQ(key_of(state) >> 12 & 7, 7u) << "ZFUNC 0";
    state.render_state[rs_zfunc] = 1;
    EXPECT_EQ(key_of(state) >> 12 & 7, 0u) << "NEVER";
    // ZFUNC is still NEVER from the step above, so a 7 here shows that ZENABLE 0 overrides it.
    state.render_state[rs_zenable] = 0;
    EXPECT_EQ(key_of(state) >> 12 & 7, 7u) << "ZENABLE 0";
    state.render_state[rs_alphatestenable] = 1;
    state.render_state[rs_alphafunc] = 5;
    EXPECT_EQ(key_of(state) >> 16 & 7, 4u) << "GREATER";
    // ALPHAFUNC stays 5, so the 7 comes from the disabled test and not from the function.
    state.render_state[rs_alphatestenable] = 0;
    EXPECT_EQ(key_of(state) >> 16 & 7, 7u);
}

TEST_F(raster_key, one_zero_blending_is_keyed_as_none)
{
    struct row_t {
        uint32_t enable, src, dest;
        uint64_t field;
    };
    // The source factor goes in the low four bits and the destination in the high four: 5 and 6
    // give 0x65. ONE and ZERO, 2 and 1, would give 0x12 but fold to 0, the same field as blending
    // switched off. A factor keeps its low four bits only, so source 17 is keyed as 1.
    const row_t rows[] = {{1, 2, 1, 0x00}, {1, 2, 2, 0x22}, {1, 5, 6, 0x65}, {0, 5, 6, 0x00}, {1, 17, 6, 0x61}};
    for (const row_t& row : rows) {
        d3_render_state_t state = depth_tested(7);
        state.render_state[rs_alphablendenable] = row.enable;
        state.render_state[rs_srcblend] = row.src;
        state.render_state[rs_destblend] = row.dest;
        EXPECT_EQ(key_of(state) >> 24 & 0xFF, row.field) << row.src << "/" << row.dest;
    }
}

TEST_F(raster_key, stage_words_classify_by_the_first_rule_that_matches)
{
    struct row_t {
        uint32_t word, blend_class;
    };
    // A word is the operation, first argument and second argument, one byte apiece. Operation 4
    // with the texture, 2, on one side and 0 or 1 on the other is class 1, a modulate. Operations
    // 2 and 3 select the first or second argument: class 3 if that is the texture, class 2 in the
    // rows where it is 1. The rows of class 0 match no rule, such as 0x040202 with the texture on
    // both sides.
    const row_t rows[] = {{0x040002, 1}, {0x040102, 1}, {0x040200, 1}, {0x040201, 1}, {0x040202, 0},
                          {0x020100, 2}, {0x030201, 2}, {0x030002, 3}, {0x020203, 3}, {0x010201, 0},
                          {0x040302, 0}, {0x022002, 0}};
    for (const row_t& row : rows)
        EXPECT_EQ(stage_blend_class(row.word), row.blend_class) << std::hex << row.word;
}

TEST_F(raster_key, version_3_stages_key_their_classes_and_report_the_unknown)
{
    d3_render_state_t state = depth_tested(7);
    state.texture = texture.object();
    state.stage_state[tss_colorop] = 4;
    state.stage_state[tss_colorarg1] = 2;
    state.stage_state[tss_colorarg2] = 0;
    state.stage_state[tss_alphaop] = 2;
    state.stage_state[tss_alphaarg1] = 2;
    testing::internal::CaptureStderr();
    // The colour class takes the low two bits and the alpha class the next two, so 3 << 2 | 1 is
    // 0xD.
    EXPECT_EQ(key_of(state) >> 20 & 0xF, 0xDu) << "colour 1, alpha 3";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    state.reset(7);
    state.texture = texture.object();
    state.stage_state[tss_colorop] = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(key_of(state) >> 20 & 0xF, 0xCu) << "colour 0, alpha 3";
    // Both words are printed although only the colour word, 0x010201, has no class. The alpha word
    // 0x020201 selects the texture and keeps class 3.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Texture blend: Color=10201h Alpha=20201h\n");
}

TEST_F(raster_key, legacy_map_blends_and_their_messages)
{
    d3_render_state_t state = depth_tested(2);
    state.texture = texture.object();
    struct row_t {
        uint32_t blend, alpha_mask;
        uint64_t classes;
        const char* messages;
    };
    // The classes are packed as for stages. Blend 2 depends on the texture's format: with an alpha
    // mask the alpha class is 3, giving 0xD, and without one it is 1, giving 0x5. Blend 3 is
    // unknown, gets classes 0 and prints two lines.
    const row_t rows[] = {
        {1, 0, 0xF, ""},
        {2, 0xFF000000, 0xD, ""},
        {2, 0, 0x5, ""},
        {4, 0, 0x5, ""},
        {3, 0, 0x0, "Texture blend: 3h\nTexture map blend = 3\n"},
    };
    for (const row_t& row : rows) {
        state.render_state[rs_texturemapblend] = row.blend;
        texture->desc.ddpfPixelFormat.dwRGBAlphaBitMask = row.alpha_mask;
        testing::internal::CaptureStderr();
        EXPECT_EQ(key_of(state, 2) >> 20 & 0xF, row.classes) << row.blend;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), row.messages) << row.blend;
    }
    // The blend is still 3 from the last row. Without a texture the first of its two messages
    // disappears and the second stays.
    state.texture = nullptr;
    testing::internal::CaptureStderr();
    key_of(state, 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Texture map blend = 3\n");
}

TEST_F(raster_key, legacy_and_stage_addressing_filters_and_perspective)
{
    d3_render_state_t legacy = depth_tested(2);
    legacy.texture = texture.object();
    legacy.render_state[rs_texturemapblend] = 4;
    legacy.render_state[rs_textureperspective] = 0;
    legacy.render_state[rs_wrapu] = 1;
    legacy.render_state[rs_texturemin] = 2;
    // The mask 0x7A holds the texture, clamp, bilinear and perspective bits and leaves out Gouraud
    // and depth writes. WRAPU 1 is expected as clamp_u, and perspective is absent because it was
    // set to 0.
    EXPECT_EQ(key_of(legacy, 2) & 0x7A, uint64_t(key_bit::textured | key_bit::clamp_u | key_bit::bilinear));

    d3_render_state_t modern = depth_tested(7);
    modern.texture = texture.object();
    modern.stage_state[tss_addressv] = 3;
    modern.stage_state[tss_addressu] = 2;
    modern.stage_state[tss_magfilter] = 3;
    // Address mode 3 sets the clamp bit and 2 does not, and a magnification filter of 3 is not
    // keyed as bilinear. Perspective is expected although no state is set for it here.
    EXPECT_EQ(key_of(modern) & 0x7A, uint64_t(key_bit::textured | key_bit::clamp_v | key_bit::perspective));
}

TEST_F(raster_key, unsupported_states_print_at_every_selection)
{
    // The first pass needs a process in which no earlier selection has seen mono enabled, since
    // its line is printed once per process.
    d3_render_state_t state = depth_tested(7);
    state.render_state[rs_shademode] = 3;
    state.render_state[rs_fillmode] = 2;
    state.render_state[rs_specularenable] = 1;
    state.render_state[rs_zbias] = 4;
    state.render_state[rs_monoenable] = 1;
    // Mono enable only once in the life of the process.
    for (const char* mono : {"Mono enable = 1\n", ""}) {
        testing::internal::CaptureStderr();
        key_of(state);
        // The order of the lines is part of the check: the mono line falls between fill mode and
        // specular.
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Shade mode = 3\nFill mode = 2\n") + mono + "Specular enable = 1\nZ bias = 4\n");
    }
}

TEST_F(raster_key, selection_fills_the_slot_of_its_kind_and_records_misses)
{
    const live_handle_t<dd_surface_t> target = make_surface(8, 8, 16);
    d3_renderer_t& made = make_renderer(target);
    made.rasterizers = {};
    d3_renderer_thread_t& worker = *made.workers[0];
    EXPECT_EQ(worker.triangle_fn, nullptr);
    // Key 0 is the entry of the generic function, which a selection falls back on.
    for (const auto* map : {&worker.registry.triangle_map16, &worker.registry.triangle_map32})
        EXPECT_EQ(map->count(0), 1u);
    for (const auto* map : {&worker.registry.line_map16, &worker.registry.line_map32})
        EXPECT_EQ(map->count(0), 1u);
    worker.target = target.object();
    worker.zbuffer = depth.object();
    worker.state = depth_tested(7);

    worker.select_rasterizer(kind_triangle);
    EXPECT_EQ(worker.triangle_key, 0x1C400073005u);
    // The 16-bit target chooses the map, and the unknown key ends in the generic function.
    EXPECT_EQ(worker.triangle_fn, worker.registry.triangle_map16.at(0));
    // The value recorded for a missed key encodes kind and depth: 0 for POINT16, 2 for TRIANGLE16,
    // 4 for LINE32.
    EXPECT_EQ(worker.missing.at(0x1C400073005), 2u) << "TRIANGLE16";
    // The miss also enters the key in the map, which is why a later lookup finds it.
    EXPECT_EQ(worker.registry.triangle_map16.count(0x1C400073005), 1u);

    // A point after it keeps the triangle's slot key.
    worker.select_rasterizer(kind_point);
    // This is the triangle's key without its Gouraud bit, 5 becoming 4.
    EXPECT_EQ(worker.point_key, 0x1C400073004u);
    EXPECT_EQ(worker.triangle_key, 0x1C400073005u);
    EXPECT_EQ(worker.missing.at(0x1C400073004), 0u) << "POINT16";

    // The second lookup is a hit and records nothing new.
    worker.missing.clear();
    worker.select_rasterizer(kind_triangle);
    EXPECT_TRUE(worker.missing.empty());

    const live_handle_t<dd_surface_t> wide = make_surface(8, 8, 32);
    worker.target = wide.object();
    // The target's depth is read at selection, so the new surface leads to the 32-bit map. The key
    // equals the triangle's, because a line keeps the Gouraud bit.
    worker.select_rasterizer(kind_line);
    EXPECT_EQ(worker.line_fn, worker.registry.line_map32.at(0));
    EXPECT_EQ(worker.missing.at(0x1C400073005), 4u) << "LINE32";
}

} // namespace
} // namespace windows_test
