// Primitive assembly and clipping on one worker, into the recording sink:
// how each draw command decodes its indices and reports bad ones, and what
// the clippers hand on for primitives inside, across and beyond the volume.

#include "tests/windows/directx/renderer_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace windows_test {
namespace {

using namespace windows::win3d;

// Draws small primitives into a 64 x 32 scene and checks what one worker hands to its draw
// functions. SetUp leaves the scene open, so a test sets its state, queues vertices and issues
// draws, then calls finish_scene before it reads the recorder or the worker's counters. Vertices
// carry their own number in a texture word, which lets drawn() turn records back into index lists.
// Other tests compare pointers, to tell a queued vertex from a copy, or corner words, to see where
// a cut fell.
struct primitives : renderer_fixture_t {
    void SetUp() override
    {
        renderer_fixture_t::SetUp();
        target = make_surface(64, 32, 32);
        make_renderer(target);
        // Scale 32 and 16 (y flipped), offset 32 and 16, depth 0..1.
        set_viewport(0, 0, 64, 32);
        renderer().begin_scene(target, 1);
    }
    // A TL vertex whose first texture coordinate names it.
    void vertex(uint32_t index, float sx, float sy, float sz = 0.5f, float rhw = 1, uint32_t color = 0xFF808080,
                uint8_t clip = 255)
    {
        float words[8] = {sx, sy, sz, rhw, 0, 0, float(index), 0};
        // The colour goes in as raw bits; a plain assignment would convert its value to a float
        // with another pattern.
        std::memcpy(&words[4], &color, 4);
        renderer().add_vertex(index, words, clip);
    }
    // The vertices each recorded primitive names, by their texture word.
    std::vector<std::vector<int>> drawn()
    {
        // Records stay in the order they were drawn, so comparing the whole list checks order as
        // well as corners.
        std::vector<std::vector<int>> names;
        for (const recorded_primitive_t& primitive : recorder().of_worker(0)) {
            std::vector<int> corners;
            for (const std::array<float, 8>& words : primitive.vertices)
                corners.push_back(int(words[6]));
            names.push_back(corners);
        }
        return names;
    }
    // True when the draw function was given the queued vertex itself, false when it was given a
    // copy held elsewhere.
    bool in_queue(const float* pointer)
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(pointer);
        return bytes >= renderer().queue && bytes < renderer().queue + d3_renderer_t::queue_size;
    }
    d3_renderer_thread_t& worker() { return *renderer().workers[0]; }

    live_handle_t<dd_surface_t> target;
};

TEST_F(primitives, indexed_commands_decode_as_their_tables_say)
{
    // All ten vertices share one position, so every primitive is degenerate; the draw functions
    // still receive it, and only the numbers matter.
    for (uint32_t i = 0; i < 10; ++i)
        vertex(i, 10, 10);
    // Indices lie two to a word, low half first: 5, 7 and 9 take a word and a half, and the last
    // upper half is padding.
    raw({op_draw_points | 0x100 | 3 << 16, 5 | 7 << 16, 9 | 0 << 16});
    // A strip of n lines carries n + 1 indices, so even a count of 0 has one index word. It draws
    // nothing, but the word must be stepped over or it would be taken for a command.
    raw({op_draw_line_strip | 0x100 | 0 << 16, 1 | 2 << 16});
    raw({op_draw_line_strip | 0x100 | 3 << 16, 1 | 2 << 16, 3 | 4 << 16});
    // Two triangles share three words, and the second takes its third corner from the upper half
    // of the middle one. Here 5 sits beside 2, ahead of 3 and 4, and the result is 3, 4, 5.
    raw({op_draw_triangles | 0x100 | 3 << 16, 0 | 1 << 16, 2 | 5 << 16, 3 | 4 << 16, 6 | 7 << 16, 8 | 0 << 16});
    raw({op_draw_triangle_fan | 0x100 | 2 << 16, 0 | 1 << 16, 2 | 3 << 16});
    raw({op_draw_lines | 2 << 16});
    raw({op_draw_triangle_fan | 2 << 16});
    finish_scene();
    const std::vector<std::vector<int>> expected = {
        {5, 5, 5}, {5, 5, 5}, {7, 7, 7}, {7, 7, 7}, {9, 9, 9}, {9, 9, 9},   // points as two triangles each
        {1, 2},    {2, 3},    {3, 4},                                       // the strip of 3
        {0, 1, 2}, {3, 4, 5}, {6, 7, 8},                                    // the list
        {0, 1, 2}, {0, 2, 3},                                               // the fan
        {0, 1},    {2, 3},                                                  // lines without indices
        {0, 1, 2}, {0, 2, 3},                                               // a fan without indices
    };
    EXPECT_EQ(drawn(), expected);
    EXPECT_EQ(worker().points, 3u);
    EXPECT_EQ(worker().lines, 5u);
    // 3 from the list and 2 from each fan; the six triangles that stand for points are not
    // counted.
    EXPECT_EQ(worker().triangles, 7u);
    EXPECT_EQ(worker().triangles_drawn, 7u);
}

TEST_F(primitives, out_of_range_indices_are_reported_and_skipped_in_step)
{
    for (uint32_t i = 0; i < 4; ++i)
        vertex(i, 10, 10);
    // The last valid index is 4095, so 4096 spoils the first line and the message names both ends.
    // The second line is still drawn.
    raw({op_draw_lines | 0x100 | 2 << 16, 100 | 4096 << 16, 2 | 3 << 16});
    // Both triangles share corner 5000, so one bad index gives two messages.
    raw({op_draw_triangle_fan | 0x100 | 2 << 16, 5000 | 1 << 16, 2 | 3 << 16});
    raw({op_draw_points | 0x100 | 1 << 16, 4097});
    raw({op_draw_triangles | 0x100 | 1 << 16, 0 | 9000 << 16, 1});
    // A valid strip comes last: it is drawn only if every bad command before it was stepped over
    // by its full length.
    raw({op_draw_line_strip | 0x100 | 1 << 16, 0 | 1 << 16});
    testing::internal::CaptureStderr();
    finish_scene();
    const std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "Out of range vertices 100,4096\n"
                      "Out of range vertices 5000,1,2\n"
                      "Out of range vertices 5000,2,3\n"
                      "Out of range vertex 4097\n"
                      "Out of range vertices 0,9000,1\n");
    EXPECT_EQ(drawn(), (std::vector<std::vector<int>>{{2, 3}, {0, 1}}));
}

TEST_F(primitives, long_commands_without_indices_report_what_passes_the_table)
{
    // No vertex is queued in this test, so clipping is off to keep positions from dropping
    // anything.
    renderer().set_render_state(rs_clipping, 0);
    raw({op_draw_points | 4097 << 16});
    // Triangle i of the fan is 0, i + 1, i + 2, so only the last of the 4095 reaches vertex 4096.
    raw({op_draw_triangle_fan | 4095 << 16});
    testing::internal::CaptureStderr();
    finish_scene();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Out of range vertex 4096\nOut of range vertices 0,4095,4096\n");
    // 4096 points at two records each, and 4094 triangles.
    EXPECT_EQ(recorder().of_worker(0).size(), 2u * 4096 + 4094);
}

TEST_F(primitives, an_empty_command_still_selects_its_draw_function)
{
    raw({op_draw_points | 0 << 16, op_draw_lines | 0x100 | 0 << 16});
    finish_scene();
    EXPECT_EQ(worker().point_fn, &record_point);
    EXPECT_EQ(worker().line_fn, &record_line);
    EXPECT_EQ(worker().triangle_fn, nullptr);
}

TEST_F(primitives, unclipped_triangles_pass_the_queued_vertices)
{
    vertex(0, 10, 10);
    vertex(1, 20, 10);
    vertex(2, 40, 100); // beyond the bottom
    // Repeating vertex 0 gives a triangle without area that lies wholly inside, so clipping is on
    // but has nothing to cut.
    const uint16_t inside[] = {0, 1, 0};
    const uint16_t crossing[] = {0, 1, 2};
    renderer().draw_triangles(1, inside);
    renderer().set_render_state(rs_clipping, 0);
    renderer().draw_triangles(1, crossing);
    finish_scene();
    const std::vector<recorded_primitive_t> recorded = recorder().of_worker(0);
    ASSERT_EQ(recorded.size(), 2u);
    for (const recorded_primitive_t& primitive : recorded)
        for (const float* pointer : primitive.pointers)
            EXPECT_TRUE(in_queue(pointer));
    EXPECT_EQ(worker().triangles_drawn, 2u);
}

TEST_F(primitives, triangles_beyond_within_the_margin_and_across_a_plane)
{
    // In clip space x is (100 - 32) / 32 = 2.125 with w = 1; all three corners lie past x = w, so
    // the triangle is dropped whole.
    vertex(0, 100, 10);
    vertex(1, 110, 10);
    vertex(2, 120, 20);
    // x = w by less than a thousandth: flagged, not cut.
    vertex(3, 64.015625f, 10, 0.5f, 1, 0xFF102030);
    vertex(4, 10, 10);
    vertex(5, 10, 20);
    const uint16_t beyond[] = {0, 1, 2};
    const uint16_t margin[] = {3, 4, 5};
    renderer().draw_triangles(1, beyond);
    renderer().draw_triangles(1, margin);
    finish_scene();
    // Counted when decoded, whatever the clipper then does; triangles_drawn counts only what comes
    // out.
    EXPECT_EQ(worker().triangles, 2u);
    EXPECT_EQ(worker().triangles_drawn, 1u);
    std::vector<recorded_primitive_t> recorded = recorder().of_worker(0);
    ASSERT_EQ(recorded.size(), 1u);
    // A flagged triangle goes through the clipper even if nothing is cut, so its corners are
    // copies. The position has been to clip space and back, hence the tolerance below.
    EXPECT_FALSE(in_queue(recorded[0].pointers[0]));
    EXPECT_EQ(int(recorded[0].vertices[0][6]), 3);
    EXPECT_NEAR(recorded[0].vertices[0][0], 64.015625f, 1e-4);
    uint32_t colour, specular;
    std::memcpy(&colour, &recorded[0].vertices[0][4], 4);
    std::memcpy(&specular, &recorded[0].vertices[0][5], 4);
    EXPECT_EQ(colour, 0xFF102030u);
    EXPECT_EQ(specular, 0u);

    // One corner past x = w: cut through two edges: a quadrilateral, drawn as a fan.
    recorder().clear();
    // The counters start afresh with this scene: 2 triangles drawn are expected below, not 1 + 2.
    renderer().begin_scene(target, 2);
    vertex(0, 32, 10);
    // Clip x is 2 here, so the edges to vertices 0 and 2 are both cut and four corners remain.
    vertex(1, 96, 10);
    vertex(2, 40, 20);
    const uint16_t across[] = {0, 1, 2};
    renderer().draw_triangles(1, across);
    finish_scene();
    recorded = recorder().of_worker(0);
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_EQ(worker().triangles_drawn, 2u);
    // Compared as words: a colour word may read as a NaN.
    EXPECT_EQ(std::memcmp(recorded[0].vertices[0].data(), recorded[1].vertices[0].data(), 32), 0);
    // Corners a, b, c, d are drawn as a, b, c and a, c, d, so c is third in one and second in the
    // other.
    EXPECT_EQ(std::memcmp(recorded[0].vertices[2].data(), recorded[1].vertices[1].data(), 32), 0);
    for (const recorded_primitive_t& primitive : recorded)
        for (const std::array<float, 8>& corner : primitive.vertices)
            EXPECT_LE(corner[0], 32 + 32 * 1.001f + 1e-3f);
}

TEST_F(primitives, a_vertex_behind_the_eye_cuts_at_w_then_tests_every_plane)
{
    // Plane 0 enabled, x ≥ -100: no vertex carries its flag, and the w cut
    // makes every plane count.
    const float far_left[4] = {1, 0, 0, 100};
    renderer().set_clip_plane(0, far_left);
    vertex(0, 32, 16, 0.5f, 1, 0xFF808080, 0);
    vertex(1, 40, 16, 0.5f, 1, 0xFF808080, 0);
    // A negative rhw means a negative w, and the flag is passed in by hand to say so.
    vertex(2, 36, 20, 0.5f, -1, 0xFF808080, CLIP_W_NONPOSITIVE);
    const uint16_t corners[] = {0, 1, 2};
    renderer().draw_triangles(1, corners);
    finish_scene();
    const std::vector<recorded_primitive_t> recorded = recorder().of_worker(0);
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ(worker().triangles_drawn, recorded.size());
    // Word 3 is rhw: no corner behind the eye may reach a draw function. How many triangles the
    // cuts leave is not fixed here.
    for (const recorded_primitive_t& primitive : recorded)
        for (const std::array<float, 8>& corner : primitive.vertices)
            EXPECT_GT(corner[3], 0.0f);
}

TEST_F(primitives, lines_cut_at_the_planes_crossing)
{
    // User plane x ≥ 0 in clip space; w = 4 so sx = 32 + 8x.
    const float plane[4] = {1, 0, 0, 0};
    renderer().set_clip_plane(0, plane);
    renderer().set_render_state(rs_clipplaneenable, 1);
    // With w = 4, sx 24 is x = -1 and sx 56 is x = 3, one on each side of the plane.
    vertex(0, 24, 16, 0.5f, 0.25f, 0x00000000);
    vertex(1, 56, 16, 0.5f, 0.25f, 0xFFFFFFFF);
    const uint16_t forward[] = {0, 1};
    const uint16_t backward[] = {1, 0};
    renderer().draw_lines(1, forward);
    renderer().draw_lines(1, backward);
    finish_scene();
    const std::vector<recorded_primitive_t> recorded = recorder().of_worker(0);
    ASSERT_EQ(recorded.size(), 2u);
    uint32_t colour;
    // dA = -1, dB = 3: t = 0.75 and A moves to the crossing.
    EXPECT_EQ(recorded[0].vertices[0][0], 32.0f);
    EXPECT_EQ(recorded[0].vertices[1][0], 56.0f);
    std::memcpy(&colour, &recorded[0].vertices[0][4], 4);
    // t is the weight of A: 0.75 * 0 + 0.25 * 255 = 63.75, cut down to 63, or 0x3F, in each
    // channel.
    EXPECT_EQ(colour, 0x3F3F3F3Fu);
    // dA = 3, dB = -1: t = 0.25 and B moves.
    EXPECT_EQ(recorded[1].vertices[0][0], 56.0f);
    EXPECT_EQ(recorded[1].vertices[1][0], 32.0f);
    std::memcpy(&colour, &recorded[1].vertices[1][4], 4);
    EXPECT_EQ(colour, 0x3F3F3F3Fu);
}

TEST_F(primitives, lines_beyond_one_bound_are_dropped)
{
    // Both ends have x below 0, so no part between them can be visible, though both y values are
    // inside.
    vertex(0, -10, 10);
    vertex(1, -20, 12);
    const uint16_t line[] = {0, 1};
    renderer().draw_lines(1, line);
    finish_scene();
    EXPECT_TRUE(recorder().of_worker(0).empty());
    EXPECT_EQ(worker().lines, 1u);
}

TEST_F(primitives, points_on_a_bound_draw_and_behind_the_eye_do_not)
{
    // Exactly on two bounds at once: x = w and z = 0.
    vertex(0, 64, 16, 0.0f);
    vertex(1, 30, 16, 0.5f, -1);
    // One pixel further, clip x is 33 / 32, and the point is dropped.
    vertex(2, 65, 16, 0.5f);
    raw({op_draw_points | 3 << 16});
    finish_scene();
    const std::vector<recorded_primitive_t> recorded = recorder().of_worker(0);
    ASSERT_EQ(recorded.size(), 2u);
    // The point becomes a square one pixel wide around (64, 16), reaching half a pixel past the
    // bound.
    const std::vector<std::array<float, 2>> corners = {{63.5f, 15.5f}, {64.5f, 15.5f}, {64.5f, 16.5f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(recorded[0].vertices[i][0], corners[i][0]);
        EXPECT_EQ(recorded[0].vertices[i][1], corners[i][1]);
    }
    EXPECT_EQ(recorded[1].vertices[2][0], 63.5f);
    EXPECT_EQ(recorded[1].vertices[2][1], 16.5f);
    EXPECT_EQ(worker().points, 3u);
}

TEST_F(primitives, bad_input_stays_inside_the_scratch)
{
    // Every user plane enabled and a vertex behind the eye: the polygon is
    // cut by all 13 planes.
    for (uint32_t i = 0; i < 6; ++i) {
        const float angle = float(i) * 1.047f;
        // Six planes about 60 degrees apart, each 0.9 from the centre, enclose a hexagon that cuts
        // inside the volume's sides.
        const float plane[4] = {std::cos(angle), std::sin(angle), 0, 0.9f};
        renderer().set_clip_plane(i, plane);
    }
    renderer().set_render_state(rs_clipplaneenable, 63);
    vertex(0, -200, -200, -1.0f, 1, 0, 0xFF);
    vertex(1, 300, -100, 2.0f, 1, 0, 0xFF);
    vertex(2, 30, 300, 0.5f, -0.5f, 0, 0xFF);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    vertex(3, nan, 10, 0.5f, nan, 0, 0xFF);
    // The second and third triangles include the NaN vertex, whose comparisons all come out false.
    const uint16_t corners[] = {0, 1, 2, 3, 1, 2, 0, 3, 2};
    renderer().draw_triangles(3, corners);
    // A 36-word point: 15 texture sets and both colours.
    renderer().set_vertex_format(0xFC4);
    float wide[36] = {10, 10, 0.5f, 1};
    for (int i = 4; i < 36; ++i)
        wide[i] = float(i);
    renderer().add_vertex(7, wide, 0);
    raw({op_draw_points | 0x100 | 1 << 16, 7});
    finish_scene();
    const std::vector<recorded_primitive_t> recorded = recorder().of_worker(0);
    uint64_t triangles = 0;
    for (const recorded_primitive_t& primitive : recorded)
        triangles += primitive.kind == kind_triangle ? 1 : 0;
    EXPECT_EQ(worker().triangles_drawn, triangles);
    // Each plane adds at most one corner to a convex polygon: 3 + 13 = 16 corners, a fan of 14
    // triangles.
    EXPECT_LE(triangles, 3u * 14);
    ASSERT_EQ(recorded.back().kind, uint32_t(kind_point));
    // wide[7] holds 7, so the wide vertex arrived with its words in place.
    EXPECT_EQ(recorded.back().vertices[0][7], 7.0f);
}

} // namespace
} // namespace windows_test
