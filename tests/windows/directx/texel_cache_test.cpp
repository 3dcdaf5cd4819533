// The texel copies' budget: past it the least recently drawn copies go back
// and are made again, the same, when next drawn; a copy the workers may
// read goes back only once they are idle; a surface or a renderer that ends
// gives its copies back; a texture two renderers bind is left alone.

#include "tests/windows/directx/renderer_fixture.h"

#include "windows/directx/texel_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace windows_test {
namespace {

using windows::win3d::texel_cache_t;

// A copy of 1,024 x 768 texels.
constexpr uint64_t copy_bytes = 1024 * 768 * 4;
// Enough of them to pass the budget.
constexpr uint32_t past_budget = uint32_t(texel_cache_t::budget / copy_bytes) + 2;

struct texel_cache_test : renderer_fixture_t {
    void SetUp() override
    {
        renderer_fixture_t::SetUp();
        target = make_surface(16, 16, 32);
    }
    // An RGB565 texture of 1,024 x 768 whose rows all read its one row of
    // pixels, which `seed` tells apart from the others'.
    live_handle_t<dd_surface_t> texture(uint16_t seed)
    {
        live_handle_t<dd_surface_t> made = make_surface(1024, 1, 16);
        for (uint32_t x = 0; x < 1024; ++x)
            reinterpret_cast<uint16_t*>(made->pixels.host)[x] = uint16_t(seed * 31 + x);
        made->desc.dwHeight = 768;
        made->desc.lPitch = 0;
        windows::dd_pixel_format_t& format = made->desc.ddpfPixelFormat;
        format.dwRBitMask = 0xF800, format.dwGBitMask = 0x7E0, format.dwBBitMask = 0x1F;
        return made;
    }
    std::vector<live_handle_t<dd_surface_t>> textures(uint32_t count)
    {
        std::vector<live_handle_t<dd_surface_t>> made;
        for (uint32_t i = 0; i < count; ++i)
            made.push_back(texture(uint16_t(i)));
        return made;
    }

    live_handle_t<dd_surface_t> target;
};

TEST_F(texel_cache_test, past_the_budget_the_least_recently_drawn_go_back_and_are_made_again)
{
    const uint64_t before = texel_cache_t::held_bytes();
    make_renderer(target, 2);
    std::vector<live_handle_t<dd_surface_t>> all = textures(past_budget);
    renderer().set_texture(0, all[0]);
    const std::vector<uint32_t> first = all[0]->texels;
    ASSERT_EQ(first.size(), 1024u * 768);
    // The first drawn again now and then stays; the second goes first.
    for (uint32_t i = 1; i < past_budget; ++i) {
        renderer().set_texture(0, all[i]);
        if (i % 8 == 0)
            renderer().set_texture(0, all[0]);
        EXPECT_LE(texel_cache_t::held_bytes() - before, texel_cache_t::budget);
    }
    EXPECT_GT(texel_cache_t::held_bytes() - before, texel_cache_t::budget - 2 * copy_bytes);
    EXPECT_TRUE(all[1]->texels.empty());
    EXPECT_EQ(all[1]->texels_dirty, 1);
    EXPECT_EQ(all[0]->texels, first);
    EXPECT_EQ(all[past_budget - 1]->texels_dirty, 0);

    // Given back, the first is made again the same.
    for (uint32_t i = 1; i < past_budget; ++i)
        renderer().set_texture(0, all[i]);
    ASSERT_TRUE(all[0]->texels.empty());
    renderer().set_texture(0, all[0]);
    EXPECT_EQ(all[0]->texels, first);
    EXPECT_LE(texel_cache_t::held_bytes() - before, texel_cache_t::budget);

    // A surface that ends gives its copy back; so does the renderer.
    renderer().set_texture(0, live_handle_t<dd_surface_t>());
    renderer().begin_scene(target, 1);
    finish_scene();
    const uint64_t held = texel_cache_t::held_bytes();
    ASSERT_FALSE(all.back()->texels.empty());
    all.back()->release(all.back().handle());
    all.pop_back();
    EXPECT_LE(texel_cache_t::held_bytes(), held - copy_bytes);
    process().destroy_renderer();
    EXPECT_EQ(texel_cache_t::held_bytes(), before);
    EXPECT_TRUE(all[0]->texels.empty());
    EXPECT_EQ(all[0]->texels_dirty, 1);
}

TEST_F(texel_cache_test, a_copy_the_workers_may_read_goes_back_once_they_are_idle)
{
    make_renderer(target, 2);
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    recorder().on_primitive = [released](const recorded_primitive_t&) { released.wait(); };
    const std::vector<live_handle_t<dd_surface_t>> all = textures(past_budget);
    renderer().begin_scene(target, 1);
    renderer().set_texture(0, all[0]);
    const float corner[8] = {1, 1, 0.5f, 1, 0, 0, 0, 0};
    renderer().add_vertex(0, corner, 0);
    const uint16_t triangle[] = {0, 0, 0};
    renderer().draw_triangles(1, triangle);
    while (recorder().of_worker(0).empty())
        std::this_thread::yield();

    std::atomic<bool> returned{false};
    std::thread writer([&] {
        for (uint32_t i = 1; i < past_budget; ++i)
            renderer().set_texture(0, all[i]);
        returned = true;
    });
    // The writer comes to the copy that finds no room, and waits there.
    while (texel_cache_t::held_bytes() + copy_bytes <= texel_cache_t::budget)
        std::this_thread::yield();
    for (int i = 0; i < 1000; ++i)
        std::this_thread::yield();
    EXPECT_FALSE(returned.load());
    EXPECT_FALSE(all[0]->texels.empty());
    release.set_value();
    writer.join();
    EXPECT_TRUE(all[0]->texels.empty());
    EXPECT_LE(texel_cache_t::held_bytes(), texel_cache_t::budget);
    finish_scene();
}

TEST_F(texel_cache_test, a_texture_two_renderers_bind_is_left_to_neither)
{
    const uint64_t before = texel_cache_t::held_bytes();
    const live_handle_t<dd_surface_t> shared = texture(1);
    {
        texel_cache_t first, second;
        first.bind(*shared.object());
        first.fill(*shared.object());
        EXPECT_GE(texel_cache_t::held_bytes() - before, copy_bytes);
        second.bind(*shared.object());
        EXPECT_EQ(texel_cache_t::held_bytes(), before);
        shared->texels_dirty = 1;
        second.fill(*shared.object());
        EXPECT_EQ(shared->texels_dirty, 0);
        EXPECT_EQ(texel_cache_t::held_bytes(), before);
        EXPECT_EQ(first.oldest_except(nullptr, nullptr), nullptr);
        EXPECT_EQ(second.oldest_except(nullptr, nullptr), nullptr);
    }
    // The caches have gone; the copy stays for the workers that may read it.
    EXPECT_EQ(shared->texels.size(), 1024u * 768);
}

} // namespace
} // namespace windows_test
