#pragma once

// Game icons by file name from the resource drive's "json" folder, with
// the product icon standing in for any that cannot be read, and the badge
// of new copies drawn over them on request. Each (name, badge) pair is
// decoded once; only a failed game icon is tried again on the next call.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "fs/filesystem_base.h"
#include "lib/png_bitmap.h"

class game_icons_t {
public:
    static constexpr const char* product_icon = "VELMOX.png";
    static constexpr uint64_t max_file = 100ull << 20;

    explicit game_icons_t(filesystem_base_t& resources) : resources(resources) {}

    // Owned by the cache for its whole life. Throws the PNG reader's error
    // when the product icon or the badge cannot be read.
    zul::argb_bitmap_t* get_icon(const char* name, bool badged);

    // Draws `badge` over `icon`, bottom-right corners together, by its alpha.
    static void blend_badge(zul::argb_bitmap_t& icon, const zul::argb_bitmap_t& badge);

private:
    // Throws on a missing file as on bad data.
    std::unique_ptr<zul::png_bitmap_t> load(const char* path);

    filesystem_base_t& resources;
    std::map<std::string, std::unique_ptr<zul::png_bitmap_t>> cache;
};
