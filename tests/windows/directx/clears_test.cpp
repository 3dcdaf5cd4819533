// Target and depth clears: the packing per depth, the rows of each worker,
// and the bound that keeps a viewport larger than its surfaces inside them.

#include "tests/windows/directx/renderer_fixture.h"

#include <gtest/gtest.h>

#include <future>
#include <limits>
#include <thread>

namespace windows_test {
namespace {

using namespace windows::win3d;

// Clears colour and depth through the renderer and compares the surface memory afterwards. A test
// makes a renderer for its target, opens a scene, issues clears and waits for the workers before
// reading; one test reads early, while a worker is held. The z buffer is the one attached to the
// target before the scene begins. Fresh surfaces hold bytes of 0xEE, which shows where a clear
// stopped. A renderer is destroyed before another is made for a new target.
struct clears : renderer_fixture_t {
    // Rows are found by pitch and x is not held to the width, so a caller can also read the guard
    // bytes after a row.
    template <typename T>
    static T pixel(const live_handle_t<dd_surface_t>& surface, uint32_t x, uint32_t y)
    {
        T value;
        std::memcpy(&value, surface->pixels.host + surface->desc.lPitch * y + x * sizeof(T), sizeof(T));
        return value;
    }
    static uint32_t bits(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, 4);
        return word;
    }
};

TEST_F(clears, sixteen_bit_targets_take_rgb565_and_32_bit_ones_the_whole_colour)
{
    const live_handle_t<dd_surface_t> target = make_surface(3, 2, 16);
    make_renderer(target);
    struct row_t {
        uint32_t color;
        uint16_t packed;
    };
    // Packing keeps the top 5, 6 and 5 bits: 0x808080 gives 16 << 11 | 32 << 5 | 16, or 0x8410.
    // The high byte 0xAB leaves no trace.
    for (const row_t& row : {row_t{0xFF0000, 0xF800}, row_t{0xFF00, 0x07E0}, row_t{0xFF, 0x001F},
                             row_t{0x808080, 0x8410}, row_t{0xAB808080, 0x8410}}) {
        SCOPED_TRACE(row.color);
        renderer().begin_scene(target, 1);
        renderer().clear_target(row.color);
        finish_scene();
        for (uint32_t y = 0; y < 2; ++y)
            for (uint32_t x = 0; x < 3; ++x)
                EXPECT_EQ(pixel<uint16_t>(target, x, y), row.packed);
    }
    process().destroy_renderer();
    const live_handle_t<dd_surface_t> wide = make_surface(1, 3, 32);
    make_renderer(wide);
    renderer().begin_scene(wide, 1);
    renderer().clear_target(0x80123456);
    finish_scene();
    for (uint32_t y = 0; y < 3; ++y)
        EXPECT_EQ(pixel<uint32_t>(wide, 0, y), 0x80123456u);
}

TEST_F(clears, depth_clears_write_16_bit_values_at_either_depth)
{
    const live_handle_t<dd_surface_t> target = make_surface(4, 2, 16);
    const live_handle_t<dd_surface_t> depth16 = make_surface(4, 2, 16);
    const live_handle_t<dd_surface_t> depth32 = make_surface(4, 2, 32);
    make_renderer(target);
    struct row_t {
        float depth;
        uint16_t value;
    };
    for (const live_handle_t<dd_surface_t>& depth : {depth16, depth32}) {
        target->zbuffer = depth;
        // Depths scale by 65535 and truncate: 0.5 gives 32767.5, stored as 0x7FFF. NaN and 1e30
        // have no 16-bit value and are stored as 0, not clamped to 0xFFFF.
        for (const row_t& row : {row_t{1.0f, 0xFFFF}, row_t{0.5f, 0x7FFF}, row_t{0.0f, 0},
                                 row_t{std::numeric_limits<float>::quiet_NaN(), 0}, row_t{1e30f, 0}}) {
            SCOPED_TRACE(row.depth);
            renderer().begin_scene(target, 1);
            renderer().clear_zbuffer(bits(row.depth));
            finish_scene();
            for (uint32_t y = 0; y < 2; ++y)
                for (uint32_t x = 0; x < 4; ++x)
                    EXPECT_EQ(pixel<uint16_t>(depth, x, y), row.value);
        }
    }
    // A 32-bit z buffer keeps 16-bit depths in the first half of each row.
    for (uint32_t y = 0; y < 2; ++y)
        EXPECT_EQ(pixel<uint32_t>(depth32, 2, y), 0xEEEEEEEEu);
}

TEST_F(clears, a_missing_z_buffer_consumes_the_depth_and_changes_nothing)
{
    const live_handle_t<dd_surface_t> target = make_surface(4, 2, 32);
    make_renderer(target);
    renderer().begin_scene(target, 1);
    renderer().clear_zbuffer(bits(0.5f));
    // Issued after the depth clear on purpose: the colour comes out right only if the depth value
    // was consumed along with its own command.
    renderer().clear_target(0x01020304);
    finish_scene();
    EXPECT_EQ(pixel<uint32_t>(target, 3, 1), 0x01020304u);
}

TEST_F(clears, each_worker_clears_its_own_rows)
{
    const live_handle_t<dd_surface_t> target = make_surface(4, 5, 16);
    make_renderer(target, 2);
    // Worker 1 is held inside a triangle until worker 0 has cleared.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    recorder().on_primitive = [released](const recorded_primitive_t& primitive) {
        if (primitive.worker == 1)
            released.wait();
    };
    renderer().begin_scene(target, 1);
    set_viewport(0, 1, 4, 3);
    const float corner[8] = {1, 1, 0.5f, 1, 0, 0, 0, 0};
    renderer().add_vertex(0, corner, 0);
    // One vertex used three times makes a triangle without area; it is there only to bring worker
    // 1 into on_primitive.
    const uint16_t triangle[] = {0, 0, 0};
    renderer().draw_triangles(1, triangle);
    renderer().clear_target(0xFFFFFF);
    renderer().flush();
    d3_renderer_thread_t& first = *renderer().workers[0];
    // Only worker 0 is polled, because a wait for the whole renderer would not return while worker
    // 1 is held. For the same reason the release comes before wait_renderer_idle.
    while (!first.is_idle())
        std::this_thread::yield();
    // Rows alternate between the two workers by their number in the surface, not counted from the
    // viewport's top: of the viewport's rows 1 to 3, worker 0 has just row 2.
    for (uint32_t y = 0; y < 5; ++y)
        EXPECT_EQ(pixel<uint16_t>(target, 0, y), y == 2 ? 0xFFFF : 0xEEEE) << y;
    release.set_value();
    process().wait_renderer_idle();
    for (uint32_t y = 0; y < 5; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(pixel<uint16_t>(target, x, y), y >= 1 && y <= 3 ? 0xFFFF : 0xEEEE) << y;
}

TEST_F(clears, an_oversized_viewport_stays_inside_both_surfaces)
{
    // 16 guard bytes after every row of both; the z buffer is the smaller.
    const live_handle_t<dd_surface_t> target = make_surface(8, 6, 32, 16);
    const live_handle_t<dd_surface_t> depth = make_surface(6, 4, 16, 16);
    target->zbuffer = depth;
    make_renderer(target, 3);
    renderer().begin_scene(target, 1);
    // The bottom edge, 1 + 0x7FFFFFFF, is past the signed 32-bit range. Both clears must stop at
    // the smaller surface, so the target too changes only in columns 2 to 5 and rows 1 to 3.
    set_viewport(2, 1, 1000, 0x7FFFFFFF);
    renderer().clear_target(0x11223344);
    renderer().clear_zbuffer(bits(1.0f));
    finish_scene();
    for (uint32_t y = 0; y < 6; ++y)
        for (uint32_t x = 0; x < 12; ++x)
            EXPECT_EQ(pixel<uint32_t>(target, x, y), x >= 2 && x < 6 && y >= 1 && y < 4 ? 0x11223344u : 0xEEEEEEEEu)
                << x << "," << y;
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 14; ++x)
            EXPECT_EQ(pixel<uint16_t>(depth, x, y), x >= 2 && x < 6 && y >= 1 ? 0xFFFF : 0xEEEE) << x << "," << y;
}

// Whatever the number of workers, the same clears leave the same bytes.
TEST_F(clears, every_worker_count_gives_the_same_surface)
{
    std::vector<std::vector<uint8_t>> results;
    for (int32_t workers = 1; workers <= 7; ++workers) {
        const live_handle_t<dd_surface_t> target = make_surface(37, 29, 16, 6);
        const live_handle_t<dd_surface_t> depth = make_surface(33, 31, 16);
        target->zbuffer = depth;
        make_renderer(target, workers);
        for (uint32_t scene = 0; scene < 3; ++scene) {
            renderer().begin_scene(target, scene + 1);
            for (uint32_t i = 0; i < 12; ++i) {
                // The viewports overlap, so the order of the clears matters, and some pass an
                // edge: i = 11 gives x 16 and width 21, which ends at column 37 while the z buffer
                // has 33.
                set_viewport(i * 3 % 17, i * 5 % 13, 4 + i * 7 % 30, 3 + i * 11 % 25);
                renderer().clear_target(0x010203 * (i + 1) + scene);
                renderer().clear_zbuffer(bits(float(i) / 16));
            }
            // Flushed without waiting, so the next scene can be issued while workers are still
            // busy with this one; the wait comes once, before the bytes are read.
            renderer().flush();
        }
        process().wait_renderer_idle();
        ASSERT_EQ(renderer().workers.size(), size_t(workers));
        std::vector<uint8_t> bytes(target->pixels.host, target->pixels.host + target->pixels.size);
        bytes.insert(bytes.end(), depth->pixels.host, depth->pixels.host + depth->pixels.size);
        results.push_back(bytes);
        process().destroy_renderer();
    }
    for (size_t i = 1; i < results.size(); ++i)
        EXPECT_EQ(results[i], results[0]) << i + 1 << " workers";
}

} // namespace
} // namespace windows_test
