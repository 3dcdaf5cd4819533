#pragma once

// What the first byte of a resource fuzzer input picks, modulo
// `mode_count`: the readers of layouts in guest memory, the 32-bit
// loaders over a resource of resources.exe, and the 16-bit loaders over a
// resource of a kit NE module. Three argument bytes follow, then the
// layout itself.

#include <cstdint>

namespace windows_test::resources_fuzz {

enum mode_t : uint8_t {
    menu_indirect_a,
    menu_indirect_w,
    dialog_indirect_a,
    dialog_indirect_w,
    icon_directory,
    icon_directory_ex,
    dib_section,
    load_string_a,
    load_string_w,
    load_menu_a,
    load_menu_w,
    create_dialog_a,
    load_accelerators_a,
    load_icon_a,
    load_cursor_a,
    load_image_a,
    load_bitmap_a,
    load_string16,
    load_menu16,
    create_dialog16,
    load_accelerators16,
    load_icon16,
    load_cursor16,
    load_bitmap16,
    mode_count
};

constexpr uint32_t header_size = 4;
// The room at the end of resources.exe's image, and at the end of the kit
// module's, that the resource modes fill from its end.
constexpr uint32_t room_size = 0x10000;
// Guest memory before the hole that the layout modes fill.
constexpr uint32_t layout_limit = 0x1000;

// Argument byte 1 of the string modes: the buffer's size in characters.
constexpr uint32_t string_buffer_sizes[3] = {0, 1, 256};
// Argument byte 3, bit 0, of the icon and cursor modes: the resource that
// becomes the input is the directory, not the images.
constexpr uint8_t input_is_directory = 1;

} // namespace windows_test::resources_fuzz
