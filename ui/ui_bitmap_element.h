#pragma once

#include <memory>
#include <string>

#include "ui/ui_element.h"
#include "lib/png_bitmap.h"

// Shows a 32-bit bitmap, and optionally others while hovered or focused.
// The texture keeps the bitmap's own size; the host stretches it over the
// box. Only `owned_bitmap` belongs to the element; owners that repoint the
// others set `changed`.
class ui_bitmap_element_t : public ui_element_t {
public:
    // Without a bitmap; the owner assigns one before the first draw.
    ui_bitmap_element_t();
    // Decodes a PNG host file; a missing file raises `zul::file_error_t`.
    explicit ui_bitmap_element_t(const std::string& path);
    // Decodes PNG bytes.
    explicit ui_bitmap_element_t(const zul::safe_buffer_t& png);
    // Shows a bitmap the caller keeps.
    explicit ui_bitmap_element_t(zul::bitmap_t<unsigned int>* shown);

    // Draws nothing, and stays changed, while there is no bitmap at all.
    bool refresh() override;

    zul::bitmap_t<unsigned int>* bitmap = nullptr;
    zul::bitmap_t<unsigned int>* hover_bitmap = nullptr; // null: `bitmap`
    zul::bitmap_t<unsigned int>* focus_bitmap = nullptr; // null: `bitmap`
    std::unique_ptr<zul::png_bitmap_t> owned_bitmap;

private:
    void show_owned();
};
