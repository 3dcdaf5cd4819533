#pragma once

// Offscreen rendering for the toolkit's tests: a renderer-like texture on
// the fake SDL (pitch = width, and `texture_failures` makes creations fail), pixel
// access to composed pictures, and a PNG of every picture a failing test
// looked at.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "ui/ui_compositor.h"
#include "ui/ui_texture.h"
#include "lib/png_streamer.h"
#include "tests/host/fake_sdl.h"

class fake_sdl_texture_t : public ui_texture_t {
public:
    explicit fake_sdl_texture_t(fake_sdl_t& sdl) : sdl(sdl) {}
    ~fake_sdl_texture_t() override
    {
        if (handle)
            sdl.destroy_texture(handle);
    }

    uint32_t* lock(uint32_t& pitch, bool) override
    {
        // As the host's renderer texture does: one more creation at the
        // remembered size when there is no texture to lock.
        if (!handle)
            allocate(width, height);
        void* pixels = nullptr;
        int bytes = 0;
        if (!handle || !sdl.lock_texture(handle, pixels, bytes) || bytes == 0)
            return nullptr;
        pitch = uint32_t(bytes) / 4;
        return static_cast<uint32_t*>(pixels);
    }
    void unlock() override
    {
        if (handle)
            sdl.unlock_texture(handle);
    }
    void allocate(uint32_t new_width, uint32_t new_height) override
    {
        if (handle)
            sdl.destroy_texture(handle);
        handle = sdl.create_texture(nullptr, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, int(new_width),
                                    int(new_height));
    }

    uint32_t pixel(int x, int y) const { return fake_sdl_t::texture(handle).pixels[size_t(y) * width + x]; }

    fake_sdl_t& sdl;
    SDL_Texture* handle = nullptr;
};

// The memory texture of an element after its refresh.
inline const zul::argb_bitmap_t& pixels_of(ui_element_t& element)
{
    return static_cast<ui_bitmap_texture_t*>(element.get_texture())->bitmap;
}

inline uint32_t pixel_at(ui_element_t& element, uint32_t x, uint32_t y)
{
    return pixels_of(element).row(y)[x];
}

// Writes the element's memory texture into the test's working folder, for
// a person to look at.
inline void keep_picture(ui_element_t& element, const std::string& name)
{
    const auto* texture = dynamic_cast<ui_bitmap_texture_t*>(element.texture.get());
    if (!texture || texture->bitmap.pixels.empty())
        return;
    // Beside the test program, whatever folder it was started from.
    const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / (name + ".png")).string();
    zul::png_streamer_t png(path.c_str(), texture->bitmap, zul::png_alpha_t::kept);
    std::printf("picture written to %s\n", path.c_str());
}

// The same, only when the running test has failed.
inline void keep_picture_on_failure(ui_element_t& element, const std::string& name)
{
    if (::testing::Test::HasFailure())
        keep_picture(element, name);
}

// Composes elements on a transparent canvas of the given size.
struct canvas_t {
    canvas_t(int32_t width, int32_t height) : root(width, height) {}
    const zul::argb_bitmap_t& compose()
    {
        root.changed = true;
        root.refresh();
        return pixels_of(root);
    }
    uint32_t at(uint32_t x, uint32_t y) { return pixels_of(root).row(y)[x]; }

    ui_compositor_t root;
};

// The bytes of a PNG file of the image, with its alpha.
inline std::vector<uint8_t> png_bytes(const zul::bitmap_t<unsigned int>& image)
{
    std::string path = std::filesystem::temp_directory_path() / ("ui_test_" + std::to_string(getpid()) + ".png");
    { zul::png_streamer_t png(path.c_str(), image, zul::png_alpha_t::kept); }
    std::ifstream file(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), {}};
    std::filesystem::remove(path);
    return bytes;
}

// A one-colour image.
inline zul::argb_bitmap_t solid_image(uint32_t width, uint32_t height, uint32_t colour)
{
    zul::argb_bitmap_t image(width, height);
    for (uint32_t y = 0; y < height; ++y)
        std::fill(image.row(y), image.row(y) + width, colour);
    return image;
}
