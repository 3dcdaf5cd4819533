/*
 * Copies a 32-bit bitmap into the element's texture. The constructors set the bitmap and the box
 * size, from a PNG decoded here or from the caller's image. `refresh` then picks the picture that
 * suits the hover or focus state and copies it at its own size.
 */
#include "ui/ui_bitmap_element.h"

#include <algorithm>

namespace {

zul::safe_buffer_t load_host_file(const std::string& path)
{
    zul::safe_buffer_t bytes;
    bytes.load_file(path);
    return bytes;
}

} // namespace

ui_bitmap_element_t::ui_bitmap_element_t() : ui_element_t(ui_kind_texture)
{
    width = 1;
    height = 1;
}

ui_bitmap_element_t::ui_bitmap_element_t(const std::string& path)
    : ui_element_t(ui_kind_texture), owned_bitmap(std::make_unique<zul::png_bitmap_t>(load_host_file(path)))
{
    show_owned();
}

ui_bitmap_element_t::ui_bitmap_element_t(const zul::safe_buffer_t& png)
    : ui_element_t(ui_kind_texture), owned_bitmap(std::make_unique<zul::png_bitmap_t>(png))
{
    show_owned();
}

ui_bitmap_element_t::ui_bitmap_element_t(zul::bitmap_t<unsigned int>* shown) : ui_element_t(ui_kind_texture), bitmap(shown)
{
    width = int32_t(shown->width);
    height = int32_t(shown->height);
}

void ui_bitmap_element_t::show_owned()
{
    // Points into `owned_bitmap`, so this has to run again whenever that is replaced.
    bitmap = owned_bitmap.get();
    width = int32_t(bitmap->width);
    height = int32_t(bitmap->height);
}

bool ui_bitmap_element_t::refresh()
{
    if (!changed)
        return false;
    // Hover wins over focus: a hovered and focused element without a hover bitmap shows `bitmap`,
    // not the focus one.
    zul::bitmap_t<unsigned int>* source = hover ? hover_bitmap : focused ? focus_bitmap : bitmap;
    if (!source)
        source = bitmap;
    if (!source)
        return false;
    ui_texture_t::lock_t lock(*get_texture(), source->width, source->height);
    if (!lock.pixels)
        return false;
    // Cleared only once the lock has given pixels, so a failed lock is tried again at the next
    // refresh.
    changed = false;
    for (uint32_t row = 0; row < source->height; ++row) {
        const unsigned int* in = source->row(row);
        std::copy(in, in + source->width, lock.pixels + size_t{row} * lock.pitch);
    }
    return true;
}
