#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ui/ui_element.h"
#include "lib/bitmap.h"

// The id a text element takes, and answers, while the pointer is over one
// of its links.
constexpr int32_t ui_link_id = INT32_MIN; // 80000000h

// Text in the UI's markup, broken into lines for its box and drawn with the
// built-in font into its texture, over an optional background and frame.
//
// Markup: text between "*_" and "_*" is underlined (accelerator letters are
// written so: "*_O_*K"); "*[shown~target]*" or "*[target]*" is a link.
//
// Sizes are text units, the texels of the texture; the texture is the box
// divided by `scale`, and whoever draws it stretches it over the box.
// Layout and drawing are lazy: they run at the next query or `refresh`.
class ui_text_element_t : public ui_element_t {
public:
    // Flags of a `code_points` entry above the code point (bits 0-16).
    static constexpr uint32_t underline_bit = 0x800000;
    static constexpr uint32_t link_bit = 0x1000000;
    static constexpr uint32_t code_point_mask = 0x1FFFF;

    enum : uint32_t { align_centre = 0, align_left = 1, align_right = 2 };
    enum : uint32_t { align_top = 0, align_middle = 1, align_bottom = 2 };
    enum : uint32_t { wrap_words = 0, wrap_balanced = 1, wrap_ellipsis = 2 };

    struct text_line_t {
        int32_t width;   // advances with letter spacing between, plus the ellipsis
        int32_t height;  // the tallest glyph; 0 without any
        uint32_t first;  // the first entry of `code_points`
        uint32_t last;   // the last one, inclusive; first - 1 when empty
        bool ellipsis;   // "…" follows the last entry
    };

    // Where one link was drawn on one line, in texels; right and bottom exclusive.
    struct link_area_t {
        int32_t left, top, right, bottom;
        int32_t link; // index into `link_targets`
    };

    ui_text_element_t();

    // Replaces the text and schedules the layout. A box without a width or
    // a height takes the size of the text.
    void set_text(const std::string& new_text);
    // A picture left of the lines, centred on them (null: none). The caller
    // keeps it alive while it is shown; the lines wrap in the room beside it.
    void set_image(const zul::bitmap_t<unsigned int>* picture);
    void layout();
    // One line-breaking pass at `wrap_pixels` (0: lines break only at line feeds).
    void break_lines(int32_t wrap_pixels);
    void fit_to_text();
    // The widest line and the block's height, in text units, the image
    // included.
    std::pair<int32_t, int32_t> text_size();
    // `text_size` in pixels, rounded up.
    std::pair<int32_t, int32_t> pixel_size();
    // Where the block of lines starts inside the element, in text units.
    std::pair<int32_t, int32_t> text_origin();
    std::pair<int32_t, int32_t> text_origin_px();

    bool refresh() override;
    void update() override { layout_pending = true; }
    // Answers `ui_link_id` over a link and makes it `hovered_link`; an
    // element whose id is 0 answers 0 anywhere in its box.
    int32_t hit_test(int32_t px, int32_t py) override;

    // Glyph lookups of an entry; the flag bits never disturb them.
    static bool image_glyph_index(uint32_t entry, uint32_t& slot);
    static bool font_glyph_index(uint32_t entry, uint16_t& record);
    static int32_t glyph_advance(uint32_t entry);
    static int32_t glyph_width(uint32_t entry);
    static int32_t glyph_height(uint32_t entry);

    float scale = 1.0f;
    bool layout_pending = false;
    int32_t hovered_link = -1;
    // "*_" and "_*" are ordinary characters.
    bool plain = false;
    // Pixels at which lines break: 0 takes the box width, else 1280.
    uint32_t wrap_width = 0;
    uint32_t h_align = align_centre;
    uint32_t v_align = align_middle;
    uint32_t wrap_mode = wrap_words;
    int32_t letter_spacing = 0;
    int32_t line_spacing = 0;
    uint32_t background = 0;
    uint32_t border_colour = 0;
    int32_t border_width = 0;
    int32_t corner_radius = 0;
    bool square_bottom = false;
    std::vector<uint32_t> code_points;
    std::string text;
    std::vector<text_line_t> lines;
    std::vector<link_area_t> link_areas;
    std::vector<std::string> link_targets;
    const zul::bitmap_t<unsigned int>* image = nullptr;
    // Text units between the image and the lines.
    static constexpr int32_t image_gap = 12;

private:
    // `text_size` without the image.
    std::pair<int32_t, int32_t> lines_size();
    int32_t image_room() const { return image ? int32_t(image->width) + image_gap : 0; }
    void draw_image(uint32_t* pixels, uint32_t pitch, int32_t w, int32_t h);
    void draw_square_frame(uint32_t* pixels, uint32_t pitch, int32_t w, int32_t h);
    void draw_rounded_frame(uint32_t* pixels, uint32_t pitch, int32_t w, int32_t h);
    void draw_lines(uint32_t* pixels, uint32_t pitch, int32_t w, int32_t h);
};
