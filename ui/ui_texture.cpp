/*
 * Keeps a texture's storage in step with its size and ties each lock to a scope, with an in-memory
 * version backed by a bitmap.
 */
#include "ui/ui_texture.h"

void ui_texture_t::set_size(uint32_t new_width, uint32_t new_height)
{
    if (new_width == width && new_height == height)
        return;
    width = new_width;
    height = new_height;
    allocate(new_width, new_height);
}

ui_texture_t::lock_t::lock_t(ui_texture_t& texture, uint32_t width, uint32_t height) : texture(texture), sized(true)
{
    // Sizing comes first because reallocation can move the pixels and leave an earlier pointer
    // dangling.
    texture.set_size(width, height);
    pixels = texture.lock(pitch, true);
}

ui_texture_t::lock_t::lock_t(ui_texture_t& texture) : texture(texture), sized(false)
{
    pixels = texture.lock(pitch, false);
}

uint32_t* ui_bitmap_texture_t::lock(uint32_t& pitch, bool)
{
    if (bitmap.pixels.empty())
        return nullptr;
    pitch = bitmap.stride;
    return bitmap.pixels.data();
}

void ui_bitmap_texture_t::allocate(uint32_t new_width, uint32_t new_height)
{
    bitmap.width = new_width;
    bitmap.height = new_height;
    bitmap.stride = zul::padded_stride(new_width);
    // Counts whole padded rows: width 20 has stride 32, so ten rows take 320 pixels.
    bitmap.pixels.resize(size_t{bitmap.stride} * new_height);
}
