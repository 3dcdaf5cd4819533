/*
 * Reads the logo and the volume images from a folder and publishes them as one set.
 */
#include "ui/ui_images.h"

#include <string>

#include "game/filesystem_load_file.h"

std::array<std::unique_ptr<zul::png_bitmap_t>, ui_image_slots> ui_images;

void load_ui_images(filesystem_base_t* filesystem, const dospath_t& folder)
{
    constexpr size_t loaded = 12;
    constexpr uint64_t largest_file = 100 * 1024 * 1024;
    // Slot 0 is filled together with the others, so it alone tells whether the set is loaded.
    if (ui_images[0])
        return;
    std::array<std::unique_ptr<zul::png_bitmap_t>, loaded> decoded;
    for (size_t slot = 0; slot < loaded; ++slot) {
        // Slot 1 reads volume0.png and slot 11 reads volume10.png.
        std::string name = slot == 0 ? "velmox_logo.png" : "volume" + std::to_string(slot - 1) + ".png";
        dospath_t path = folder;
        path.append(name.c_str());
        std::vector<uint8_t> bytes = filesystem_load_file(*filesystem, path, largest_file);
        decoded[slot] = std::make_unique<zul::png_bitmap_t>(zul::safe_buffer_t(bytes.data(), bytes.size()));
    }
    // The twelve pointers change owner here; the four slots after them keep their null.
    std::move(decoded.begin(), decoded.end(), ui_images.begin());
}
