/*
 * Turns an icon's mask and optional colour bitmap into 32-bit ARGB images and caches them by size.
 * A request looks for its own size first; on a miss it takes the rendering at the logical size,
 * made from the bitmaps if not cached, and resamples that. A cached rendering sits in its icon's
 * map and in a recency list shared by the icons, which also share a byte count, so adding and
 * removing must update all three together. Keeping one icon's rendering can therefore drop another
 * icon's. Scaling averages 16.16 fixed-point footprints and can make just a piece of a larger
 * result.
 */
#include "windows/gdi/icon.h"

#include "windows/gdi/bitmap_access.h"
#include "windows/gdi/pixel_depth.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace windows {

namespace {

// The slot takes over the creation reference of an object made for it.
void adopt(handle_allocation_t<bitmap_t>& slot, const live_handle_t<bitmap_t>& made)
{
    slot = made;
    // An empty handle, as for a missing colour bitmap, has no creation reference to give back.
    if (made)
        made->release(made.handle());
}

// The colour of pixel (x, y) of a colour bitmap of depth D, 0xRRGGBB;
// black outside the bitmap and for an index past its table.
template <int D>
uint32_t color_at(const bitmap_access_t<D>& access, uint32_t x, uint32_t y)
{
    const bitmap_t& bitmap = access.bitmap();
    // The image takes its size from the mask, so a smaller colour bitmap can be asked for pixels
    // it lacks.
    if (x >= bitmap.width() || y >= bitmap.height())
        return 0;
    const uint32_t pixel = depth_t<D>::load(access.row(y), x);
    if constexpr (D <= 8) {
        return pixel < bitmap.colors.size() ? bitmap.colors[pixel] & 0xFFFFFF : 0;
    } else if constexpr (D == 16) {
        // Widening repeats the top bits in the low ones so that full scale stays full: a 5-bit 31
        // becomes 255, and 16 becomes 132.
        const uint32_t red = pixel >> 11, green = (pixel >> 5) & 0x3F, blue = pixel & 0x1F;
        return ((red << 3) | (red >> 2)) << 16 | ((green << 2) | (green >> 4)) << 8 | ((blue << 3) | (blue >> 2));
    } else {
        return pixel & 0xFFFFFF;
    }
}

// Fills the colours of the image from the colour bitmap, keeping alpha.
template <int D>
void add_colors(const live_handle_t<bitmap_t>& color, zul::argb_bitmap_t& image)
{
    // OR is enough because make_image leaves the colour bits 0 when there is a colour bitmap, and
    // color_at leaves the alpha byte 0.
    const bitmap_access_t<D> access(color);
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            image.row(y)[x] |= color_at(access, x, y);
}

// The recency list of all icons' renderings, most recent first, and their
// cost. Icons live on the emulation thread, so it needs no lock; it is never
// destroyed, so that icons ending at exit still find it.
struct renderings_t {
    std::list<std::pair<icon_t*, uint64_t>> uses;
    uint64_t bytes = 0;
};

renderings_t& all_renderings()
{
    static renderings_t& renderings = *new renderings_t;
    return renderings;
}

// The pixels and, roughly, a map node and a list node: renderings without
// pixels cost something too.
uint64_t cost(const zul::argb_bitmap_t& image) { return uint64_t(image.pixels.capacity()) * 4 + 128; }

} // namespace

icon_t::icon_t(handle_table_t& owner, const live_handle_t<bitmap_t>& color_bitmap,
               const live_handle_t<bitmap_t>& mask_bitmap, bool is_shared, wintypes::point_t hot)
    : gdiobj_t(owner, handle_type), shared(is_shared), hotspot(hot)
{
    adopt(color, color_bitmap);
    adopt(mask, mask_bitmap);
    // Reads both slots, so it must follow the two adoptions.
    blank = compute_blank();
}

icon_t::~icon_t()
{
    // Goes through drop so that the shared list keeps no pointer to an ended icon and the byte
    // count falls too.
    while (!images.empty())
        drop(images.begin());
}

uint64_t icon_t::rendering_bytes() { return all_renderings().bytes; }

zul::string_t<char> icon_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[Icon:%dx%d]", handle_value, int(width()), int(height()));
}

uint32_t icon_t::width() const { return mask.object() ? mask.object()->width() : 0; }

uint32_t icon_t::height() const
{
    if (!mask.object())
        return 0;
    return color.object() ? mask.object()->height() : mask.object()->height() / 2;
}

bool icon_t::compute_blank() const
{
    // With a colour bitmap the answer is false; with neither bitmap it is true.
    if (color.object() || !mask.object())
        return color.object() == nullptr;
    const bitmap_access_t<1> access(mask.holder());
    const bitmap_t& bitmap = access.bitmap();
    if (bitmap.height() < 2 || bitmap.width() < 8)
        return true;
    const uint32_t half = bitmap.height() / 2;
    const uint32_t bytes = bitmap.width() / 8;
    for (uint32_t r = 0; r < half; ++r) {
        // In a mask 64 high, AND row 5 pairs with XOR row 37.
        const uint8_t* and_row = access.row(r);
        const uint8_t* xor_row = access.row(r + half);
        for (uint32_t k = 0; k < bytes; ++k)
            if (and_row[k] != 0xFF || xor_row[k] != 0)
                return false;
    }
    return true;
}

zul::argb_bitmap_t icon_t::make_image()
{
    zul::argb_bitmap_t image(width(), height());
    if (!mask.object())
        return image;
    {
        const bitmap_access_t<1> access(mask.holder());
        const bool has_color = color.object() != nullptr;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x) {
                // Without a colour bitmap the AND and XOR bits give four values: 0,0 is FF000000
                // (black), 0,1 is FFFFFFFF (white), 1,0 is 0 (see-through) and 1,1 is 00FFFFFF,
                // which inverts under the XOR drawing rule.
                const uint32_t alpha = depth_t<1>::load(access.row(y), x) ? 0 : 0xFF000000;
                const bool white = !has_color && depth_t<1>::load(access.row(y + image.height), x);
                image.row(y)[x] = alpha | (white ? 0xFFFFFF : 0);
            }
    }
    if (const bitmap_t* colour = color.object()) {
        // A colour bitmap of a count no pixel layout has (3 bpp, say) draws
        // as see-through black everywhere: nothing.
        switch (colour->header.biBitCount) {
        case 1: add_colors<1>(color.holder(), image); break;
        case 2: add_colors<2>(color.holder(), image); break;
        case 4: add_colors<4>(color.holder(), image); break;
        case 8: add_colors<8>(color.holder(), image); break;
        case 16: add_colors<16>(color.holder(), image); break;
        case 24: add_colors<24>(color.holder(), image); break;
        case 32: add_colors<32>(color.holder(), image); break;
        default: image = zul::argb_bitmap_t(image.width, image.height); break;
        }
    }
    return image;
}

const zul::argb_bitmap_t& icon_t::get_image(uint32_t image_width, uint32_t image_height)
{
    const uint64_t key = image_key(image_width, image_height);
    if (const auto found = images.find(key); found != images.end()) {
        touch(found->second);
        return found->second.image;
    }
    const uint64_t native_key = image_key(width(), height());
    auto native = images.find(native_key);
    // The native rendering becomes the most recent either way, and keep spares the one it adds, so
    // the reference used for scaling below stays valid.
    if (native == images.end())
        native = keep(native_key, make_image());
    else
        touch(native->second);
    if (key == native_key)
        return native->second.image;
    zul::argb_bitmap_t scaled(image_width, image_height);
    scale_image(native->second.image, scaled);
    // This may drop the native rendering, which is harmless now that scaling has finished reading
    // it.
    return keep(key, std::move(scaled))->second.image;
}

void icon_t::put_image(zul::argb_bitmap_t image)
{
    const uint64_t key = image_key(image.width, image.height);
    // The old rendering must go first, since keep expects a key that is not in the map.
    if (const auto found = images.find(key); found != images.end())
        drop(found);
    keep(key, std::move(image));
}

// The key must be absent: emplace would otherwise insert nothing, while the list and byte count
// had already grown.
std::map<uint64_t, icon_t::rendering_t>::iterator icon_t::keep(uint64_t key, zul::argb_bitmap_t image)
{
    renderings_t& all = all_renderings();
    all.uses.emplace_front(this, key);
    // The cost is taken before the move below empties the image.
    all.bytes += cost(image);
    const auto kept = images.emplace(key, rendering_t{std::move(image), all.uses.begin()}).first;
    // Stopping at one list entry spares the new rendering at the front, even when it alone exceeds
    // the budget.
    while (all.bytes > rendering_budget && std::next(all.uses.begin()) != all.uses.end()) {
        const auto [icon, oldest] = all.uses.back();
        icon->drop(icon->images.find(oldest));
    }
    return kept;
}

void icon_t::touch(rendering_t& rendering)
{
    std::list<std::pair<icon_t*, uint64_t>>& uses = all_renderings().uses;
    // Splicing relinks the node without invalidating iterators, so the stored position remains
    // good.
    uses.splice(uses.begin(), uses, rendering.use);
}

void icon_t::drop(std::map<uint64_t, rendering_t>::iterator rendering)
{
    renderings_t& all = all_renderings();
    // The cost and list position are read from the rendering, so its map entry is erased last.
    all.bytes -= cost(rendering->second.image);
    all.uses.erase(rendering->second.use);
    images.erase(rendering);
}

void scale_image(const zul::argb_bitmap_t& source, zul::argb_bitmap_t& destination)
{
    scale_image_piece(source, destination.width, destination.height, 0, 0, destination);
}

void scale_image_piece(const zul::argb_bitmap_t& source, uint32_t full_width, uint32_t full_height, uint32_t left,
                       uint32_t top, zul::argb_bitmap_t& destination)
{
    if (destination.width == 0 || destination.height == 0)
        return;
    if (source.width == full_width && source.height == full_height) {
        // Rows are copied without bounds checks, so the piece must lie within the full size.
        for (uint32_t y = 0; y < destination.height; ++y)
            std::memcpy(destination.row(y), source.row(top + y) + left, size_t(destination.width) * 4);
        return;
    }
    // Source pixels per result pixel in 16.16: 64 to 32 gives 20000h, or 2.0. Rounding down keeps
    // footprints inside the source.
    const uint64_t step_x = (uint64_t(source.width) << 16) / full_width;
    const uint64_t step_y = (uint64_t(source.height) << 16) / full_height;
    // Enlarging more than 256 times makes the footprint's area round to 0.
    const uint64_t area = std::max<uint64_t>((step_x * step_y) >> 16, 1);
    for (uint32_t y = 0; y < destination.height; ++y)
        for (uint32_t x = 0; x < destination.width; ++x) {
            uint64_t sums[4] = {};
            const uint64_t y_start = (uint64_t(top) + y) * step_y, y_end = y_start + step_y;
            for (uint64_t sy = y_start; sy < y_end;) {
                // Stops at the next source pixel edge or the footprint's end: from 18000h, the
                // edge is 20000h.
                const uint64_t next_y = std::min((sy | 0xFFFF) + 1, y_end);
                const uint64_t height_part = next_y - sy;
                const uint64_t x_start = (uint64_t(left) + x) * step_x, x_end = x_start + step_x;
                for (uint64_t sx = x_start; sx < x_end;) {
                    const uint64_t next_x = std::min((sx | 0xFFFF) + 1, x_end);
                    // The covered area in 16.16: a whole source pixel weighs 10000h.
                    const uint64_t weight = (((next_x - sx) >> 1) * height_part) >> 15;
                    const uint64_t px = sx >> 16, py = sy >> 16;
                    const uint32_t pixel = px < source.width && py < source.height ? source.row(uint32_t(py))[px] : 0;
                    for (int c = 0; c < 4; ++c)
                        sums[c] += ((pixel >> (8 * c)) & 0xFF) * weight;
                    sx = next_x;
                }
                sy = next_y;
            }
            uint32_t pixel = 0;
            // Alpha is averaged like the colours: halving two opaque and two clear pixels gives 2
            // x 255 / 4, rounded down to 127.
            for (int c = 0; c < 4; ++c)
                pixel |= uint32_t(std::min<uint64_t>(sums[c] / area, 255)) << (8 * c);
            destination.row(y)[x] = pixel;
        }
}

} // namespace windows
