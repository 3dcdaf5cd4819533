/*
 * Decodes PNG icons from the resource drive and keeps them in a cache keyed by name and badge
 * flag. The badge is blended into the bitmap before it is stored, so plain and badged forms are
 * separate images.
 */
#include "frontend/game_icons.h"

#include "game/filesystem_load_file.h"
#include "lib/dospath.h"
#include "lib/exception.h"
#include "lib/safe_buffer.h"

std::unique_ptr<zul::png_bitmap_t> game_icons_t::load(const char* path)
{
    std::vector<uint8_t> bytes = filesystem_load_file(resources, dospath_t(path), max_file);
    return std::make_unique<zul::png_bitmap_t>(zul::safe_buffer_t(std::move(bytes)));
}

zul::argb_bitmap_t* game_icons_t::get_icon(const char* name, bool badged)
{
    const std::string key = std::string(name) + (badged ? "1" : "0");
    if (auto cached = cache.find(key); cached != cache.end())
        return cached->second.get();
    std::unique_ptr<zul::png_bitmap_t> icon;
    if (std::string_view(name) != product_icon) {
        try {
            icon = load(("json\\" + std::string(name)).c_str());
        } catch (const zul::string_exception_t&) {
            // The recursion ends here, because the product icon is loaded outside the try and its
            // failure goes to the caller.
            return get_icon(product_icon, badged);
        }
    } else {
        icon = load("png\\velmox_icon.png");
    }
    if (badged)
        blend_badge(*icon, *load("png\\new_badge.png"));
    return (cache[key] = std::move(icon)).get();
}

void game_icons_t::blend_badge(zul::argb_bitmap_t& icon, const zul::argb_bitmap_t& badge)
{
    // Signed, since a badge may be larger than the icon: 48 over 32 gives -16, and the first 16
    // columns are skipped.
    const int64_t left = int64_t(icon.width) - badge.width;
    const int64_t top = int64_t(icon.height) - badge.height;
    for (uint32_t by = 0; by < badge.height; ++by) {
        if (top + by < 0)
            continue;
        const uint32_t* from = badge.row(by);
        uint32_t* to = icon.row(uint32_t(top + by));
        for (uint32_t bx = 0; bx < badge.width; ++bx) {
            if (left + bx < 0)
                continue;
            const uint32_t b = from[bx];
            uint32_t& p = to[left + bx];
            const uint32_t a = b >> 24;
            uint32_t out = ((a * a + (p >> 24) * (256 - a)) >> 8) << 24;
            // The weights add up to 256, so no channel exceeds 255 or spills into its neighbour.
            // With a = 128, 200 over 100 gives 150.
            for (int shift = 0; shift < 24; shift += 8)
                out |= ((((b >> shift) & 0xFF) * a + ((p >> shift) & 0xFF) * (256 - a)) >> 8) << shift;
            p = out;
        }
    }
}
