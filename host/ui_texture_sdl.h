#pragma once

#include "ui/ui_texture.h"
#include "host/sdl_seam.h"

// A UI element's pixels in a streaming SDL texture, alpha-blended when
// drawn. A texture the renderer lost is created again on the next lock.
class ui_texture_sdl_t : public ui_texture_t {
public:
    ui_texture_sdl_t(sdl_seam_t& sdl, SDL_Renderer* renderer) : sdl(sdl), renderer(renderer) {}
    ~ui_texture_sdl_t() override;
    ui_texture_sdl_t(const ui_texture_sdl_t&) = delete;
    ui_texture_sdl_t& operator=(const ui_texture_sdl_t&) = delete;

    // Streaming textures are write-only: the whole texture is locked for
    // writing whatever `for_writing` says.
    uint32_t* lock(uint32_t& pitch, bool for_writing) override;
    void unlock() override;
    void allocate(uint32_t new_width, uint32_t new_height) override;

    sdl_seam_t& sdl;
    SDL_Renderer* const renderer;
    // Null when the last creation failed.
    SDL_Texture* texture = nullptr;

private:
    bool locked = false;
};
