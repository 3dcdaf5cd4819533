#pragma once

#include <cstdint>

#include "lib/bitmap.h"

// Pixels of one UI element: 32-bit ARGB with straight alpha, rows `pitch`
// pixels apart. The host supplies a class on its renderer; the toolkit's
// own keeps them in memory.
class ui_texture_t {
public:
    virtual ~ui_texture_t() = default;

    // The top-left pixel and the pitch in pixels, or null when the pixels
    // cannot be reached. `for_writing` tells whether the caller overwrites
    // them; neither class here needs to know.
    virtual uint32_t* lock(uint32_t& pitch, bool for_writing) = 0;
    // Also called after a `lock` that gave null.
    virtual void unlock() = 0;
    // New storage for that size; its content is undefined until redrawn.
    virtual void allocate(uint32_t width, uint32_t height) = 0;

    // Reallocates only when the size differs from the last one.
    void set_size(uint32_t new_width, uint32_t new_height);

    // A scoped lock; `pixels` is null when the texture could not be locked.
    class lock_t {
    public:
        // Sizes the texture first and locks it for writing.
        lock_t(ui_texture_t& texture, uint32_t width, uint32_t height);
        // Locks it for reading at its present size.
        explicit lock_t(ui_texture_t& texture);
        ~lock_t() { texture.unlock(); }
        lock_t(const lock_t&) = delete;
        lock_t& operator=(const lock_t&) = delete;

        ui_texture_t& texture;
        uint32_t* pixels = nullptr;
        uint32_t pitch = 0;
        bool sized;
    };

    uint32_t width = 0;
    uint32_t height = 0;
};

// Sets every pixel of a width × height rectangle of locked pixels.
inline void fill_pixels(uint32_t* pixels, uint32_t pitch, int32_t width, int32_t height, uint32_t colour)
{
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
            pixels[size_t(row) * pitch + size_t(column)] = colour;
}

// A texture in memory: what elements draw into until the host gives them a
// renderer texture, and what compositions read back.
class ui_bitmap_texture_t : public ui_texture_t {
public:
    // Null until the texture holds at least one pixel.
    uint32_t* lock(uint32_t& pitch, bool for_writing) override;
    void unlock() override {}
    // Rows padded to 16 pixels. The storage grows or shrinks in place, so
    // old pixels land elsewhere after a size change.
    void allocate(uint32_t new_width, uint32_t new_height) override;

    zul::argb_bitmap_t bitmap{0, 0};
};
