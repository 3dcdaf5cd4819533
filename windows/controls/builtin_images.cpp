/*
 * Draws the check box, radio button and arrow pictures at compile time from text art and short
 * pixel runs. Each 16-pixel row is reduced to colour indexes and packed into one 64-bit word of
 * four bits per pixel. The images of a family lie side by side as in a wide strip: row r of image
 * i is word r * count + i. The indexes refer to the colour table near the end, so recolouring
 * needs no new pictures.
 */
#include "windows/controls/builtin_images.h"

#include "windows/controls/control_colors.h"

namespace windows {

namespace {

// Colour indexes of the pictures below.
constexpr uint8_t black = nibble_black, shadow = nibble_grey, face = nibble_face, white = nibble_white;

using picture_t = std::array<const char*, 16>;

// Text art; I is the interior, white or face by the image.
constexpr picture_t check_box_picture = {
    "................", "................", ".GGGGGGGGGGGGW..", ".GKKKKKKKKKKFW..",
    ".GKIIIIIIIIIFW..", ".GKIIIIIIIIIFW..", ".GKIIIIIIIIIFW..", ".GKIIIIIIIIIFW..",
    ".GKIIIIIIIIIFW..", ".GKIIIIIIIIIFW..", ".GKIIIIIIIIIFW..", ".GKIIIIIIIIIFW..",
    ".GKIIIIIIIIIFW..", ".GFFFFFFFFFFFW..", ".WWWWWWWWWWWWW..", "................",
};
constexpr picture_t radio_button_picture = {
    "................", "................", "......GGGG......", "....GGKKKKGG....",
    "...GKKIIIIKKW...", "...GKIIIIIIFW...", "..GKIIIIIIIIFW..", "..GKIIIIIIIIFW..",
    "..GKIIIIIIIIFW..", "..GKIIIIIIIIFW..", "...GKIIIIIIFW...", "...GFFIIIIFFW...",
    "....WWFFFFWW....", "......WWWW......", "................", "................",
};

// A mark in black over the interior: per row, the first and last column of
// up to two runs (-1 for none).
struct mark_row_t {
    // Element k of both arrays describes run k, and both ends are inclusive.
    int8_t first[2];
    int8_t last[2];
};
using mark_t = std::array<mark_row_t, 16>;
constexpr mark_row_t none{{-1, -1}, {-1, -1}};
constexpr mark_row_t run(int8_t first, int8_t last) { return {{first, -1}, {last, -1}}; }
// The arguments come as two first-last pairs but are stored by field: runs(4, 4, 8, 10) marks
// column 4 and columns 8 to 10.
constexpr mark_row_t runs(int8_t a, int8_t b, int8_t c, int8_t d) { return {{a, c}, {b, d}}; }

// The tick takes rows 5 to 11. The box interior is rows 4 to 12 and columns 3 to 11; a mark has to
// stay inside it, since it is painted over whatever is there.
constexpr mark_t check_box_checked = {none,         none,         none,         none,       none,
                                      run(10, 10),  run(9, 10),   runs(4, 4, 8, 10),
                                      runs(4, 5, 7, 9), run(4, 8), run(5, 7),   run(6, 6),
                                      none,         none,         none,         none};
// A 5 by 5 square, rows 6 to 10 and columns 5 to 9, centred in the 9 by 9 interior.
constexpr mark_t check_box_indeterminate = {none,      none,      none,      none, none, none,
                                            run(5, 9), run(5, 9), run(5, 9), run(5, 9),
                                            run(5, 9), none,      none,      none, none, none};
// A dot of four rows whose first and last are two pixels wide and whose middle two are four.
constexpr mark_t radio_checked = {none, none, none,      none,      none,      none, run(7, 8), run(6, 9),
                                  run(6, 9), run(7, 8), none, none, none, none, none, none};
// The same four rows as the checked dot, but all four pixels wide, so the corners are filled and
// the two states can be told apart.
constexpr mark_t radio_indeterminate = {none,      none,      none,      none, none, none, run(6, 9), run(6, 9),
                                        run(6, 9), run(6, 9), none,      none, none, none, none, none};

// Image base + 3 * check: base 0 has a white interior, bases 1 (disabled)
// and 2 (pushed) a face one; check 1 and 2 add their marks.
constexpr std::array<uint64_t, 16 * button_image_count> button_family(const picture_t& picture, const mark_t& checked,
                                                                      const mark_t& indeterminate)
{
    std::array<uint64_t, 16 * button_image_count> images{};
    for (uint32_t image = 0; image < button_image_count; ++image) {
        // Image 4, for example, gives base 1 and check 1: the disabled, checked picture.
        const uint32_t base = image % 3, check = image / 3;
        const mark_t* mark = check == 1 ? &checked : check == 2 ? &indeterminate : nullptr;
        for (uint32_t r = 0; r < 16; ++r) {
            std::array<uint8_t, 16> pixels{};
            // Only the interior letter depends on the image, so one drawing serves the white and
            // the face versions.
            for (uint32_t c = 0; c < 16; ++c)
                pixels[c] = nibble_of(picture[r][c], base == 0 ? white : face);
            // The mark is painted after the picture so that it covers the interior. A first column
            // of -1 ends its loop at once, which is how unused runs are skipped.
            if (mark)
                for (int k = 0; k < 2; ++k)
                    for (int c = (*mark)[r].first[k]; c >= 0 && c <= (*mark)[r].last[k]; ++c)
                        pixels[c] = black;
            // Words advance by image within a row and by row after that, so the stride is the
            // number of images and not 16.
            images[r * button_image_count + image] = pack_nibble_row(pixels);
        }
    }
    return images;
}

// An arrow's black pixels per row (first, last column); the unavailable
// image repeats them in shadow, the pressed one moves them by (+1, +1).
using arrow_shape_t = std::array<std::array<int8_t, 2>, 16>;
constexpr arrow_block_t arrow_block(const arrow_shape_t& shape)
{
    arrow_block_t images{};
    for (uint32_t image = 0; image < arrow_image_count; ++image) {
        // Image 2 is the pressed one; the shift applies to rows and columns alike.
        const int shift = image == 2 ? 1 : 0;
        for (int r = 0; r < 16; ++r) {
            std::array<uint8_t, 16> pixels;
            // Everything outside the arrow stays transparent, so the background shows around it.
            pixels.fill(image_transparent);
            const int source = r - shift;
            // A shifted image has no source for row 0, which stays transparent; without the test
            // the index would be -1. Shapes must also leave column 15 free, because the shift
            // would push it out of the row.
            if (source >= 0)
                for (int c = shape[source][0]; c >= 0 && c <= shape[source][1]; ++c)
                    pixels[c + shift] = image == 1 ? shadow : black;
            images[r * arrow_image_count + image] = pack_nibble_row(pixels);
        }
    }
    return images;
}

constexpr std::array<int8_t, 2> no_run{-1, -1};
// Rows 6 to 9 widen from one pixel at column 7 to seven at columns 4 to 10, so the tip is on top.
constexpr arrow_shape_t up_shape = {no_run, no_run, no_run, no_run, no_run, no_run, {{7, 7}}, {{6, 8}},
                                    {{5, 9}}, {{4, 10}}, no_run, no_run, no_run, no_run, no_run, no_run};
// The same four rows as the up arrow in reverse order, which puts the tip in row 9.
constexpr arrow_shape_t down_shape = {no_run, no_run, no_run, no_run, no_run, no_run, {{4, 10}}, {{5, 9}},
                                      {{6, 8}}, {{7, 7}}, no_run, no_run, no_run, no_run, no_run, no_run};
// The flat side is column 7, and the tip reaches column 4 in row 8, the middle of rows 5 to 11.
constexpr arrow_shape_t left_shape = {no_run,   no_run,   no_run,   no_run,   no_run,   {{7, 7}}, {{6, 7}}, {{5, 7}},
                                      {{4, 7}}, {{5, 7}}, {{6, 7}}, {{7, 7}}, no_run,   no_run,   no_run,   no_run};
// The mirror image of the left arrow: the flat side is column 5 and the tip reaches column 8 in
// row 8.
constexpr arrow_shape_t right_shape = {no_run,   no_run,   no_run,   no_run,   no_run,   {{5, 5}}, {{5, 6}}, {{5, 7}},
                                       {{5, 8}}, {{5, 7}}, {{5, 6}}, {{5, 5}}, no_run,   no_run,   no_run,   no_run};

} // namespace

// 0 black, 1 shadow, 2 face, 3 white, 4 dark shadow, then the same five
// again from 8; the rest transparent black.
const std::array<uint32_t, 16> builtin_image_colors = {
    control_black, control_shadow, control_face, control_white, control_dark_shadow, 0, 0, 0,
    control_white, control_shadow, control_face, control_white, control_dark_shadow, 0, 0, 0,
};

// constinit makes the compiler reject an initialiser it cannot evaluate, so the tables are ready
// before any code runs, and a run outside the 16 columns fails to build.
constinit const std::array<uint64_t, 16 * button_image_count> check_box_images =
    button_family(check_box_picture, check_box_checked, check_box_indeterminate);
constinit const std::array<uint64_t, 16 * button_image_count> radio_button_images =
    button_family(radio_button_picture, radio_checked, radio_indeterminate);
constinit const arrow_block_t up_arrow_images = arrow_block(up_shape);
constinit const arrow_block_t down_arrow_images = arrow_block(down_shape);
constinit const arrow_block_t left_arrow_images = arrow_block(left_shape);
constinit const arrow_block_t right_arrow_images = arrow_block(right_shape);

} // namespace windows
