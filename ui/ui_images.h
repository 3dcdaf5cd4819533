#pragma once

#include <array>
#include <memory>

#include "fs/filesystem_base.h"
#include "lib/dospath.h"
#include "lib/png_bitmap.h"

// The images that text shows inline: slot n draws for the character
// U+E800 + n. Slot 0 is the logo, slots 1 to 11 the volume levels 0 to 10,
// slots 12 to 15 stay empty.
constexpr size_t ui_image_slots = 16;
extern std::array<std::unique_ptr<zul::png_bitmap_t>, ui_image_slots> ui_images;

// Loads the set from `folder` of the file system once per process. Every
// image is decoded before any slot is filled, so a missing or damaged file
// leaves the set empty (the next call tries again) and its decoder error
// reaches the caller.
void load_ui_images(filesystem_base_t* filesystem, const dospath_t& folder);
