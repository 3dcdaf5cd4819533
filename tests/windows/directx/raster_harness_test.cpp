// The differential harness run on the generic rasterisers themselves: for
// keys across the features, every worker count draws what one worker draws,
// and the candidate path, here the generic function again, agrees.

#include "tests/windows/directx/raster_harness.h"

namespace windows_test {
namespace {

using namespace windows::win3d;

// Runs the generic triangle and line functions through the harness as their own candidates, for
// 16-bit and 32-bit pixels, then hands it a candidate that is wrong on purpose. The first two
// tests call check_key for a list of keys and afterwards read the fixture's changed count, so that
// agreement over blank pictures does not pass. The last test calls compare directly and reads the
// report from stderr.
struct raster_harness : raster_harness_t {};

// Keys across the features: the registry's example keys and a few more.
const uint64_t keys[] = {
    0x1C400073005, 0x1C465043085, 0x1C4655431FF, 0x1C46554317F, 0x1C400D570E7, 0x14465043005,
    0x4465077001, 0x1C4000000FF | 0x3100 | uint64_t(0xA9) << 24, 0x1C4000F7163, 0x1C4000F717B,
};

TEST_F(raster_harness, the_generic_triangles_agree_across_worker_counts)
{
    for (uint64_t key : keys) {
        check_key<unsigned short>(key, triangle_fn_t(&draw_triangle<unsigned short, 0>), 7, harness_primitives / 10);
        // The dither bit is cleared because rasterizer_key sets it for 16-bit targets only.
        check_key<unsigned int>(key & ~key_bit::dither, triangle_fn_t(&draw_triangle<unsigned int, 0>), 7,
                                harness_primitives / 10);
    }
    // The products come before the divisions, so integer rounding waits until the end: ten keys
    // give 280 * harness_primitives / 80, which is 3.5 times harness_primitives.
    EXPECT_GT(changed, uint64_t(std::size(keys)) * 2 * 7 * 2 * harness_primitives / 10 / 8);
}

TEST_F(raster_harness, the_generic_lines_agree_across_worker_counts)
{
    for (uint64_t key : {uint64_t(0x1C465043081), uint64_t(0x1C465043085), uint64_t(0x4400073005),
                         uint64_t(0x1C4655431FF)}) {
        check_key<unsigned short>(key, line_fn_t(&draw_line<unsigned short, 0>), 9, harness_primitives / 4);
        check_key<unsigned int>(key & ~key_bit::dither, line_fn_t(&draw_line<unsigned int, 0>), 9,
                                harness_primitives / 4);
    }
    // Four keys give 112 * harness_primitives / 16, or 7 times harness_primitives.
    EXPECT_GT(changed, uint64_t(4 * 2 * 7 * 2 * harness_primitives / 4 / 4));
}

TEST_F(raster_harness, a_differing_candidate_is_reported)
{
    const auto skewed = [](d3_renderer_thread_t& worker, const float* a, const float* b, const float* c) {
        // The key under test has the Gouraud bit clear, so setting it here blends the three vertex
        // colours where the expected picture is flat. The lambda captures nothing, which is what
        // lets the unary plus turn it into a plain function pointer.
        worker.key |= key_bit::gouraud;
        draw_triangle<unsigned int, 0>(worker, a, b, c);
    };
    harness_primitive_t primitive;
    primitive.vertices = {tl_vertex_t(4, 4, 0.5f, 1, 0xFF0000FF), tl_vertex_t(60, 8, 0.5f, 1, 0xFF00FF00),
                          tl_vertex_t(10, 50, 0.5f, 1, 0xFFFF0000)};
    testing::internal::CaptureStderr();
    EXPECT_FALSE(compare<unsigned int>(0x1C400077000, triangle_fn_t(+skewed), primitive, 3));
    const std::string text = testing::internal::GetCapturedStderr();
    EXPECT_NE(text.find("Mismatch (candidate) with 1 workers: seed 3, key 1C400077000"), std::string::npos) << text;
    // The 3 in the file names is the seed passed to compare. Removing a file that does not exist
    // is no error here.
    for (const char* name : {"expected", "actual", "difference"})
        std::filesystem::remove(std::filesystem::temp_directory_path() / ("raster_3_" + std::string(name) + ".png"));
}

} // namespace
} // namespace windows_test
