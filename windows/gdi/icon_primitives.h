#pragma once

// The icon combiners of slots 12 and 13 as templates over the destination
// depth; windows/gdi/depth_ops.cpp instantiates them. Both put the icon's
// 32-bit image, made at the destination's size, onto the bitmap: slot 12
// by the AND-and-XOR rule of icons (alpha 80h or more replaces, less XORs
// the colour in), slot 13 by blending with the alpha.

#include "windows/gdi/fill_primitives.h"
#include "windows/gdi/icon.h"

namespace windows {

namespace icon_detail {

// An image colour 0xRRGGBB against destination pixels of depth D. An
// indexed destination takes the nearest table entry for an opaque colour
// and XORs the colour's low bits for a see-through one, so black leaves a
// pixel and white inverts it whatever the table holds; 16 bits pack 5-6-5
// and blend on channels widened by bit replication.
template <int D>
class icon_colours_t {
public:
    explicit icon_colours_t(const std::vector<uint32_t>& table) : colors(table) {}

    uint32_t opaque(uint32_t colour)
    {
        if constexpr (D <= 8) {
            // Neighbouring pixels mostly repeat a colour: the search runs
            // once for each run of one.
            if (colour != last_colour) {
                last_colour = colour;
                last_index = nearest_color_index(colour, colors) & depth_t<D>::low_mask;
            }
            return last_index;
        } else {
            return xor_value(colour);
        }
    }

    static uint32_t xor_value(uint32_t colour)
    {
        if constexpr (D <= 8)
            return colour & depth_t<D>::low_mask;
        else if constexpr (D == 16)
            return ((colour >> 8) & 0xF800) | ((colour >> 5) & 0x07E0) | ((colour >> 3) & 0x001F);
        else
            return colour & 0xFFFFFF;
    }

    // (colour x alpha + destination x (256 - alpha)) >> 8 per channel; an
    // indexed pixel blends as a number with the colour's blue byte.
    static uint32_t blend(uint32_t destination, uint32_t colour, uint32_t alpha)
    {
        auto mix = [alpha](uint32_t source, uint32_t under) { return (source * alpha + under * (256 - alpha)) >> 8; };
        if constexpr (D <= 8) {
            return mix(colour & 0xFF, destination) & depth_t<D>::low_mask;
        } else {
            uint32_t under = destination & 0xFFFFFF;
            if constexpr (D == 16) {
                const uint32_t red = destination >> 11, green = (destination >> 5) & 0x3F, blue = destination & 0x1F;
                under = ((red << 3) | (red >> 2)) << 16 | ((green << 2) | (green >> 4)) << 8 | ((blue << 3) | (blue >> 2));
            }
            uint32_t mixed = 0;
            for (int shift = 0; shift < 24; shift += 8)
                mixed |= mix((colour >> shift) & 0xFF, (under >> shift) & 0xFF) << shift;
            return xor_value(mixed);
        }
    }

private:
    const std::vector<uint32_t>& colors;
    uint32_t last_colour = 0xFFFFFFFF;
    uint32_t last_index = 0;
};

// Slot 12's rule for one pixel.
template <int D>
struct xor_rule_t {
    void operator()(uint8_t* row, uint32_t x, uint32_t pixel)
    {
        const uint32_t colour = pixel & 0xFFFFFF;
        if (pixel >> 31)
            depth_t<D>::store(row, x, colours.opaque(colour));
        else if (colour != 0)
            depth_t<D>::store(row, x, depth_t<D>::load(row, x) ^ colours.xor_value(colour));
    }
    icon_colours_t<D> colours;
};

// Slot 13's rule for one pixel.
template <int D>
struct alpha_rule_t {
    void operator()(uint8_t* row, uint32_t x, uint32_t pixel)
    {
        const uint32_t alpha = pixel >> 24, colour = pixel & 0xFFFFFF;
        if (alpha == 0xFF)
            depth_t<D>::store(row, x, colours.opaque(colour));
        else if (alpha != 0)
            depth_t<D>::store(row, x, colours.blend(depth_t<D>::load(row, x), colour, alpha));
    }
    icon_colours_t<D> colours;
};

} // namespace icon_detail

// Destination pixel (x, y) takes image pixel (x - dst.left, y - dst.top):
// the icon fills the destination, whose origin is already added. A
// destination without area asks for no image; one larger than the cache
// keeps is scaled for the visible pieces only.
template <int D, class Rule>
void dc_t::draw_icon_with(live_handle_t<icon_t> icon, const rect_t& dst)
{
    const bitmap_access_t<D> access(bitmap.holder());
    if (!access || !icon || dst.empty())
        return;
    const uint32_t width = uint32_t(dst.right) - uint32_t(dst.left), height = uint32_t(dst.bottom) - uint32_t(dst.top);
    const bool cached = width <= icon_t::max_side && height <= icon_t::max_side;
    const zul::argb_bitmap_t* const whole = cached ? &icon->get_image(width, height) : nullptr;
    Rule rule{icon_detail::icon_colours_t<D>(access.bitmap().colors)};
    for_each_piece(access, dst, [&](const rect_t& piece) {
        const zul::argb_bitmap_t* image = whole;
        int32_t left = dst.left, top = dst.top;
        zul::argb_bitmap_t scaled(0, 0);
        if (!cached) {
            scaled = zul::argb_bitmap_t(uint32_t(piece.right) - uint32_t(piece.left),
                                        uint32_t(piece.bottom) - uint32_t(piece.top));
            scale_image_piece(icon->get_image(icon->width(), icon->height()), width, height,
                              uint32_t(piece.left) - uint32_t(dst.left), uint32_t(piece.top) - uint32_t(dst.top),
                              scaled);
            image = &scaled;
            left = piece.left;
            top = piece.top;
        }
        for (int32_t y = piece.top; y < piece.bottom; ++y) {
            uint8_t* row = access.row(uint32_t(y));
            const uint32_t* source = image->row(uint32_t(y) - uint32_t(top));
            for (int32_t x = piece.left; x < piece.right; ++x)
                rule(row, uint32_t(x), source[uint32_t(x) - uint32_t(left)]);
        }
    });
}

template <int D>
void dc_t::draw_icon_xor_depth(live_handle_t<icon_t> icon, const rect_t& dst, const rect_t&)
{
    draw_icon_with<D, icon_detail::xor_rule_t<D>>(std::move(icon), dst);
}

template <int D>
void dc_t::draw_icon_alpha_depth(live_handle_t<icon_t> icon, const rect_t& dst, const rect_t&)
{
    draw_icon_with<D, icon_detail::alpha_rule_t<D>>(std::move(icon), dst);
}

} // namespace windows
