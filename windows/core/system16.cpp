// SYSTEM16.DLL: a module built in memory for every process, whose resources
// are the system's standard icons, so that an icon asked of instance 0 is
// found like any other resource. Its block of 4,766 bytes holds, from offset
// 8, each resource as an 8-byte entry {data offset, size} followed by its
// data:
//
//   group 101 (ids 7, 8)   exclamation mark, 16 colours and black and white
//   group 102 (ids 9, 10)  question mark
//   group 103 (ids 11, 12) stop
//   group 104 (ids 13, 14) information
//   group 200 (id 100)     a small page, 16 x 16
//
// The icons are device-independent bitmaps in the icon form: the header
// with the doubled height, the palette, the colour rows and the AND-mask
// rows, bottom row first.

#include "windows/core/ldt.h"
#include "windows/core/module.h"
#include "windows/core/process.h"
#include "windows/core/system16_art.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/bitmap.h"
#include "windows/gdi/icon.h"
#include "windows/user/stock_cursors.h"

#include "cpu/i386.h"
#include "lib/exception.h"

#include <cstring>
#include <vector>

namespace windows {

namespace {

constexpr uint32_t block_size = 4766;
constexpr uint32_t first_entry = 8;
constexpr uint32_t resource_directory = 2;
constexpr uint32_t us_english = 0x409;
constexpr uint16_t icon_type = 3;
constexpr uint16_t group_icon_type = 14;

// The 16 standard VGA colours as BGRX, in the order of the letters.
constexpr char colour_letters[] = "KMGONPTSLRXYBFCW";
constexpr uint32_t vga_palette[16] = {
    0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
    0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF,
};

uint8_t colour_of(char letter)
{
    for (uint8_t index = 0; index < 16; ++index)
        if (colour_letters[index] == letter)
            return index;
    return 0;
}

// White in the black-and-white image: the light colours.
bool is_light(char letter) { return letter == 'W' || letter == 'Y' || letter == 'S' || letter == 'C'; }

void put(std::vector<uint8_t>& bytes, uint32_t value, unsigned width)
{
    for (unsigned k = 0; k < width; ++k)
        bytes.push_back(uint8_t(value >> (8 * k)));
}

// One icon image from `size` rows of art, 4 or 1 bits per pixel.
std::vector<uint8_t> icon_image(const char* const* art, uint32_t size, uint32_t bits)
{
    const uint32_t colours = 1u << bits;
    const uint32_t colour_row = (size * bits / 8 + 3) & ~3u;
    const uint32_t mask_row = (size / 8 + 3) & ~3u;
    std::vector<uint8_t> bytes;
    put(bytes, 40, 4);
    put(bytes, size, 4);
    put(bytes, size * 2, 4);
    put(bytes, 1, 2);
    put(bytes, bits, 2);
    put(bytes, 0, 4);
    put(bytes, (colour_row + mask_row) * size, 4);
    put(bytes, 0, 4);
    put(bytes, 0, 4);
    // Only the small image names its colour counts.
    put(bytes, size == 16 ? colours : 0, 4);
    put(bytes, size == 16 ? colours : 0, 4);
    for (uint32_t index = 0; index < colours; ++index)
        put(bytes, bits == 1 ? (index ? 0xFFFFFF : 0) : vga_palette[index], 4);
    for (uint32_t y = size; y-- > 0;) {
        std::vector<uint8_t> row(colour_row, 0);
        for (uint32_t x = 0; x < size; ++x) {
            const char letter = art[y][x];
            if (letter == '.')
                continue;
            if (bits == 4)
                row[x / 2] |= uint8_t(colour_of(letter) << ((x & 1) ? 0 : 4));
            else if (is_light(letter))
                row[x / 8] |= uint8_t(0x80 >> (x & 7));
        }
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    for (uint32_t y = size; y-- > 0;) {
        std::vector<uint8_t> row(mask_row, 0);
        for (uint32_t x = 0; x < size; ++x)
            if (art[y][x] == '.')
                row[x / 8] |= uint8_t(0x80 >> (x & 7));
        bytes.insert(bytes.end(), row.begin(), row.end());
    }
    return bytes;
}

struct directory_image_t {
    uint32_t size, bits, bytes;
    uint16_t id;
};

// A group icon: the 6-byte header and a 14-byte entry per image, padded to
// `length`.
std::vector<uint8_t> icon_directory(std::initializer_list<directory_image_t> images, uint32_t length)
{
    std::vector<uint8_t> bytes;
    put(bytes, 0, 2);
    put(bytes, 1, 2);
    put(bytes, uint32_t(images.size()), 2);
    for (const directory_image_t& image : images) {
        put(bytes, image.size, 1);
        put(bytes, image.size, 1);
        put(bytes, 1u << image.bits, 1);
        put(bytes, 0, 1);
        put(bytes, 1, 2);
        put(bytes, image.bits, 2);
        put(bytes, image.bytes, 4);
        put(bytes, image.id, 2);
    }
    bytes.resize(length, 0);
    return bytes;
}

struct resource_row_t {
    uint16_t type;
    uint16_t id;
    std::vector<uint8_t> data;
};

std::vector<resource_row_t> system16_resources()
{
    std::vector<resource_row_t> rows;
    const char* const* const shapes[] = {exclamation_art, question_art, stop_art, information_art};
    uint16_t group = 101, image = 7;
    for (const char* const* shape : shapes) {
        std::vector<uint8_t> colour = icon_image(shape, 32, 4);
        std::vector<uint8_t> mono = icon_image(shape, 32, 1);
        rows.push_back({group_icon_type, group,
                        icon_directory({{32, 4, uint32_t(colour.size()), image},
                                        {32, 1, uint32_t(mono.size()), uint16_t(image + 1)}},
                                       34)});
        rows.push_back({icon_type, image, std::move(colour)});
        rows.push_back({icon_type, uint16_t(image + 1), std::move(mono)});
        ++group;
        image += 2;
    }
    std::vector<uint8_t> page = icon_image(page_art, 16, 4);
    rows.push_back({group_icon_type, 200, icon_directory({{16, 4, uint32_t(page.size()), 100}}, 22)});
    rows.push_back({icon_type, 100, std::move(page)});
    return rows;
}

} // namespace

void windows_process_t::build_system16()
{
    guest_block_t block(owner, own_handle());
    block.resize(block_size, false);
    const uint32_t base = block.guest_address;
    uint8_t* const host = block.host;
    std::memset(host, 0, block_size);
    auto module = std::make_unique<module_t>(dospath_t("SYSTEM16.DLL"), std::move(block));
    module->selector16 = is_16bit ? ldt_t(descriptor_tables).allocate(base, block_size, false) : 0;
    if (module->directories.size() <= resource_directory)
        module->directories.resize(resource_directory + 1, {0, 0});
    module->directories[resource_directory] = {0, block_size};
    uint32_t offset = first_entry;
    for (const resource_row_t& row : system16_resources()) {
        const uint32_t header[2] = {offset + 8, uint32_t(row.data.size())};
        std::memcpy(host + offset, header, sizeof header);
        std::memcpy(host + offset + 8, row.data.data(), row.data.size());
        zul::string_t<char> name;
        name.format("\\#%u\\#%u", row.type, row.id);
        zul::string_t<char16_t> key;
        for (const char c : name)
            key.push_back(char16_t(c));
        module->resources.insert({key, {offset, us_english}});
        offset += 8 + uint32_t(row.data.size());
    }
    modules[base] = std::move(module);
    instance_map16[uint16_t(base >> 12)] = base;
}

void windows_process_t::create_stock_cursors()
{
    if (const module_t* system16 = find_loaded_module(dospath_t("SYSTEM16.DLL")))
        system16_module = system16->base();
    constexpr uint32_t side = 32, mask_bytes = side * side / 8;
    for (const stock_cursor_t& row : stock_cursor_rows) {
        const live_handle_t<bitmap_t> mask =
            bitmap_t::create(*handles, side, 2 * side, 1, guest_block_t(owner, own_handle()), false);
        // A full handle table leaves the process unable to start.
        if (!mask)
            throw zul::string_exception_t("Failed to create process");
        // Top-down, four bytes a row: the AND half is the first 128 bytes.
        std::memcpy(mask->bits.host, row.and_mask.data(), mask_bytes);
        std::memcpy(mask->bits.host + mask_bytes, row.xor_mask.data(), mask_bytes);
        const wintypes::point_t hotspot{row.hotspot_x, row.hotspot_y};
        const live_handle_t<icon_t> made = handles->create<icon_t>(live_handle_t<bitmap_t>(), mask, true, hotspot);
        if (!made)
            throw zul::string_exception_t("Failed to create process");
        // Closed at once, so that a guest's destroy finds nothing to end and
        // the map's holder alone keeps the cursor, for the process's life.
        made->release(made.handle());
        cursors[row.id] = made;
    }
}

} // namespace windows
