// make_ui_images: draws the UI's PNG images into a folder (the program's
// ifs/png at build time): the logo, the eleven volume levels, the selection
// glow, the game manager's background, the program icon and the badge of
// new copies. Each is composed in memory with the UI toolkit itself.
//
//   make_ui_images <folder>

#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <string>

#include "ui/ui_compositor.h"
#include "ui/ui_fill_element.h"
#include "ui/ui_text_element.h"
#include "lib/exception.h"
#include "lib/png_streamer.h"

namespace {

constexpr uint32_t accent = 0xFF4040FF;
constexpr uint32_t white = 0xFFFFFFFF;

void write(const std::filesystem::path& folder, const char* name, const zul::argb_bitmap_t& image)
{
    zul::png_streamer_t png((folder / name).c_str(), image, zul::png_alpha_t::kept);
}

// The compositor's picture of its children.
const zul::argb_bitmap_t& compose(ui_compositor_t& canvas)
{
    canvas.refresh();
    return static_cast<ui_bitmap_texture_t*>(canvas.get_texture())->bitmap;
}

ui_fill_element_t& place(ui_fill_element_t& fill, int32_t x, int32_t y, int32_t width, int32_t height)
{
    fill.x = x;
    fill.y = y;
    fill.set_size(width, height);
    return fill;
}

// A text centred in a box, at a scale, in a colour.
void set_up_text(ui_text_element_t& text, const char* content, float scale, uint32_t colour, int32_t width,
                 int32_t height)
{
    text.scale = scale;
    text.colour = colour;
    text.set_size(width, height);
    text.set_text(content);
}

void draw_logo(const std::filesystem::path& folder)
{
    ui_compositor_t canvas(420, 96);
    ui_fill_element_t band(accent);
    place(band, 0, 12, 420, 72);
    ui_text_element_t name;
    set_up_text(name, "VELMOX", 2.0f, white, 420, 88);
    name.y = 4;
    canvas.children = {&band, &name};
    write(folder, "velmox_logo.png", compose(canvas));
}

// Ten columns rising from left to right; the first `level` lit.
void draw_volume(const std::filesystem::path& folder, int level)
{
    ui_compositor_t canvas(110, 24);
    std::deque<ui_fill_element_t> columns;
    for (int k = 0; k < 10; ++k) {
        int32_t height = 6 + 2 * k;
        columns.emplace_back(k < level ? white : 0xFF404040);
        canvas.children.push_back(&place(columns.back(), 11 * k + 1, 24 - height, 9, height));
    }
    write(folder, ("volume" + std::to_string(level) + ".png").c_str(), compose(canvas));
}

// A white glow, alpha C0h at the centre, falling smoothly to 0 at radius 128.
void draw_highlight(const std::filesystem::path& folder)
{
    zul::argb_bitmap_t image(256, 256);
    for (uint32_t y = 0; y < 256; ++y)
        for (uint32_t x = 0; x < 256; ++x) {
            double r = std::hypot(x + 0.5 - 128, y + 0.5 - 128) / 128;
            double fall = r >= 1 ? 0 : (1 - r * r) * (1 - r * r);
            image.row(y)[x] = uint32_t(std::lround(0xC0 * fall)) << 24 | 0x00FFFFFF;
        }
    write(folder, "hilight.png", image);
}

// The game manager's canvas: dark blue, lighter toward the bottom.
void draw_background(const std::filesystem::path& folder)
{
    ui_compositor_t canvas(1280, 960);
    // 33 bands, one for each blue step from 20h to 40h.
    constexpr int32_t bands = 33;
    std::deque<ui_fill_element_t> rows;
    for (int32_t band = 0; band < bands; ++band) {
        int32_t top = band * 960 / bands, bottom = (band + 1) * 960 / bands;
        rows.emplace_back(0xFF000020 + uint32_t(band));
        place(rows.back(), 0, top, 1280, bottom - top);
    }
    for (ui_fill_element_t& row : rows)
        canvas.children.push_back(&row);
    write(folder, "background.png", compose(canvas));
}

// A rounded accent square with a white "V".
void draw_icon(const std::filesystem::path& folder)
{
    ui_compositor_t canvas(256, 256);
    ui_text_element_t letter;
    letter.background = accent;
    letter.border_colour = accent;
    letter.border_width = 4;
    letter.corner_radius = 12;
    set_up_text(letter, "V", 4.0f, white, 256, 256);
    canvas.children = {&letter};
    write(folder, "velmox_icon.png", compose(canvas));
}

// A yellow disc reading "NEW".
void draw_badge(const std::filesystem::path& folder)
{
    ui_compositor_t canvas(72, 72);
    ui_text_element_t badge;
    badge.border_colour = 0xFFFFFF00;
    badge.border_width = 48;
    badge.corner_radius = 48;
    set_up_text(badge, "NEW", 0.75f, 0xFF000040, 72, 72);
    canvas.children = {&badge};
    write(folder, "new_badge.png", compose(canvas));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ui_images <folder>\n");
        return 2;
    }
    try {
        std::filesystem::path folder = argv[1];
        std::filesystem::create_directories(folder);
        draw_logo(folder);
        for (int level = 0; level <= 10; ++level)
            draw_volume(folder, level);
        draw_highlight(folder);
        draw_background(folder);
        draw_icon(folder);
        draw_badge(folder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_ui_images: %s\n", error.what());
        return 1;
    }
    return 0;
}
