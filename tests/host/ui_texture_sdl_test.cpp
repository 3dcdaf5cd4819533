/*
 * Runs ui_texture_sdl_t against a fake SDL that counts created textures and fails on request. The
 * first three tests open lock_t objects in inner blocks, so a lock ends at its brace and the
 * fake's record can then be checked. The last test reaches the texture through a compositor's
 * refresh instead.
 */
#include "host/ui_texture_sdl.h"

#include <gtest/gtest.h>

#include "fake_sdl.h"
#include "ui/ui_compositor.h"
#include "ui/ui_fill_element.h"

namespace {

class ui_texture_sdl_test : public testing::Test {
protected:
    // Declared first because the window and renderer initialisers below call it.
    fake_sdl_t sdl;
    SDL_Window* window = sdl.create_window("ui", {0, 0, 640, 480}, 0);
    SDL_Renderer* renderer = sdl.create_renderer(window, 0);
};

TEST_F(ui_texture_sdl_test, a_sized_lock_gives_a_blended_texture_of_that_size)
{
    ui_texture_sdl_t texture(sdl, renderer);
    {
        ui_texture_t::lock_t lock(texture, 3, 2);
        ASSERT_NE(lock.pixels, nullptr);
        EXPECT_EQ(lock.pitch, 3u);
        // Pitch counts 32-bit pixels, not bytes: row 1, column 2 is index 3 + 2 = 5, read back
        // below after the unlock.
        lock.pixels[lock.pitch + 2] = 0x80FF0000;
        EXPECT_TRUE(fake_sdl_t::texture(texture.texture).locked);
    }
    // Not used after the 4 by 4 lock below, which replaces the texture it refers to.
    const fake_sdl_t::texture_t& held = fake_sdl_t::texture(texture.texture);
    EXPECT_FALSE(held.locked);
    EXPECT_EQ(held.width, 3);
    EXPECT_EQ(held.height, 2);
    EXPECT_EQ(held.blend, SDL_BLENDMODE_BLEND);
    EXPECT_EQ(held.pixels[5], 0x80FF0000u);

    // The same size keeps the texture; another size replaces it.
    { ui_texture_t::lock_t lock(texture, 3, 2); }
    EXPECT_EQ(sdl.textures_created, 1);
    { ui_texture_t::lock_t lock(texture, 4, 4); }
    EXPECT_EQ(sdl.textures_created, 2);
    EXPECT_EQ(sdl.textures.size(), 1u);
}

TEST_F(ui_texture_sdl_test, failed_creations_and_lost_textures_are_made_again_on_lock)
{
    ui_texture_sdl_t texture(sdl, renderer);
    sdl.texture_failures = 2;  // the allocation and the lock's own retry
    {
        ui_texture_t::lock_t lock(texture, 8, 5);
        EXPECT_EQ(lock.pixels, nullptr);
    }
    EXPECT_EQ(texture.texture, nullptr);
    EXPECT_EQ(texture.width, 8u);  // kept, so that the next lock can retry

    {
        // With no size given, the lock creates the texture from the kept 8 by 5.
        ui_texture_t::lock_t lock(texture);
        ASSERT_NE(lock.pixels, nullptr);
        EXPECT_EQ(lock.pitch, 8u);
    }
    EXPECT_EQ(fake_sdl_t::texture(texture.texture).height, 5);

    sdl.lock_failures = 1;  // a texture the renderer lost
    {
        ui_texture_t::lock_t lock(texture);
        EXPECT_NE(lock.pixels, nullptr);
    }
    // One from the retry after the failed creations, which don't count, and one replacing the lost
    // texture.
    EXPECT_EQ(sdl.textures_created, 2);
    EXPECT_EQ(sdl.textures.size(), 1u);
    EXPECT_FALSE(fake_sdl_t::texture(texture.texture).locked);

    // Fails the lock on the replacement texture too, so the lock gives up with null pixels.
    sdl.lock_failures = 2;
    {
        ui_texture_t::lock_t lock(texture);
        EXPECT_EQ(lock.pixels, nullptr);
    }
}

TEST_F(ui_texture_sdl_test, an_empty_size_creates_nothing_and_the_destructor_frees_the_texture)
{
    {
        ui_texture_sdl_t texture(sdl, renderer);
        ui_texture_t::lock_t lock(texture, 0, 7);
        EXPECT_EQ(lock.pixels, nullptr);
    }
    EXPECT_EQ(sdl.textures_created, 0);
    {
        ui_texture_sdl_t texture(sdl, renderer);
        ui_texture_t::lock_t lock(texture, 2, 2);
    }
    EXPECT_EQ(sdl.textures_created, 1);
    // The creation count never drops, so the destructor's work shows in the list of live textures.
    EXPECT_TRUE(sdl.textures.empty());
}

TEST_F(ui_texture_sdl_test, a_composition_draws_into_the_renderer_texture)
{
    ui_compositor_t root(4, 2);
    ui_fill_element_t fill(0xFF00FF00);
    fill.width = 2;
    fill.height = 2;
    root.children.push_back(&fill);
    root.texture = std::make_unique<ui_texture_sdl_t>(sdl, renderer);
    ASSERT_TRUE(root.refresh());

    // The cast holds because the test itself installed this type above.
    const auto& sdl_texture = static_cast<ui_texture_sdl_t&>(*root.texture);
    const fake_sdl_t::texture_t& held = fake_sdl_t::texture(sdl_texture.texture);
    ASSERT_EQ(held.width, 4);
    EXPECT_EQ(held.pixels[0], 0xFF00FF00u);
    // Row 1, column 1 of a texture 4 wide, the far corner of the 2 by 2 fill.
    EXPECT_EQ(held.pixels[4 + 1], 0xFF00FF00u);
    EXPECT_FALSE(held.locked);
}

}  // namespace
