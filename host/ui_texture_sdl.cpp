/*
 * Holds a UI element's pixels in an SDL texture: `allocate` replaces the texture, `lock` hands out
 * its memory and `unlock` gives it back.
 */
#include "host/ui_texture_sdl.h"

ui_texture_sdl_t::~ui_texture_sdl_t()
{
    if (texture)
        sdl.destroy_texture(texture);
}

uint32_t* ui_texture_sdl_t::lock(uint32_t& pitch, bool)
{
    void* pixels = nullptr;
    int byte_pitch = 0;
    locked = texture && sdl.lock_texture(texture, pixels, byte_pitch);
    // One retry with a new texture, whose old pixels are gone; a second failure returns null.
    if (!locked) {
        allocate(width, height);
        locked = texture && sdl.lock_texture(texture, pixels, byte_pitch);
        if (!locked)
            return nullptr;
    }
    // SDL counts the pitch in bytes, the caller in 4-byte pixels: 5120 bytes are 1280.
    pitch = static_cast<uint32_t>(byte_pitch) / 4;
    return static_cast<uint32_t*>(pixels);
}

void ui_texture_sdl_t::unlock()
{
    // The toolkit also unlocks after a lock that gave null.
    if (locked)
        sdl.unlock_texture(texture);
    locked = false;
}

void ui_texture_sdl_t::allocate(uint32_t new_width, uint32_t new_height)
{
    if (texture)
        sdl.destroy_texture(texture);
    texture = nullptr;
    if (new_width == 0 || new_height == 0)
        return;
    texture = sdl.create_texture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 static_cast<int>(new_width), static_cast<int>(new_height));
    if (texture)
        sdl.set_texture_blend_mode(texture, SDL_BLENDMODE_BLEND);
}
