// The caption buttons are drawn as text art, one letter a pixel: K black,
// G grey, F face, W white, '.' not drawn. The disabled and pressed images
// are made from the normal one.

#include "windows/user/caption_buttons.h"

#include "windows/user/nibble_art.h"

#include <string_view>

namespace windows {

namespace {

using art_t = std::array<std::string_view, 16>;

// At compile time three 16 x 16 drawings become nine images. normal_image turns letters into
// colour indices, disabled_image and pressed_image derive their forms from that result, and
// make_rows runs the chain and packs each row into one 64-bit word. The derived forms recolour or
// move only what lies in rows 3 to 12 and columns 2 to 13, so a drawing must keep its glyph inside
// that box.
constexpr art_t close_art = {
    "................", "WWWWWWWWWWWWWWWK", "WFFFFFFFFFFFFFGK", "WFFFFFFFFFFFFFGK",
    "WFFFKKFFFFKKFFGK", "WFFFFKKFFKKFFFGK", "WFFFFFKKKKFFFFGK", "WFFFFFFKKFFFFFGK",
    "WFFFFFKKKKFFFFGK", "WFFFFKKFFKKFFFGK", "WFFFKKFFFFKKFFGK", "WFFFFFFFFFFFFFGK",
    "WFFFFFFFFFFFFFGK", "WGGGGGGGGGGGGGGK", "KKKKKKKKKKKKKKKK", "................",
};
// The white pixels at the right of and below the frame lie in the glyph box too: the pressed form
// moves them with the glyph, and the disabled form leaves them white.
constexpr art_t maximize_art = {
    "................", "WWWWWWWWWWWWWWWK", "WFFFFFFFFFFFFFGK", "WFFKKKKKKKKKFFGK",
    "WFFKKKKKKKKKWFGK", "WFFKWWWWWWWKWFGK", "WFFKWFFFFFFKWFGK", "WFFKWFFFFFFKWFGK",
    "WFFKWFFFFFFKWFGK", "WFFKWFFFFFFKWFGK", "WFFKWFFFFFFKWFGK", "WFFKKKKKKKKKWFGK",
    "WFFFWWWWWWWWWFGK", "WGGGGGGGGGGGGGGK", "KKKKKKKKKKKKKKKK", "................",
};
constexpr art_t minimize_art = {
    "................", "WWWWWWWWWWWWWWWK", "WFFFFFFFFFFFFFGK", "WFFFFFFFFFFFFFGK",
    "WFFFFFFFFFFFFFGK", "WFFFFFFFFFFFFFGK", "WFFFFFFFFFFFFFGK", "WFFFFFFFFFFFFFGK",
    "WFFFFFFFFFFFFFGK", "WFFFFFFFFFFFFFGK", "WFFFKKKKKKFFFFGK", "WFFFKKKKKKFFFFGK",
    "WFFFFFFFFFFFFFGK", "WGGGGGGGGGGGGGGK", "KKKKKKKKKKKKKKKK", "................",
};

constexpr uint8_t black = nibble_black, grey = nibble_grey, face = nibble_face, white = nibble_white,
                  clear = nibble_clear;

using image_t = std::array<std::array<uint8_t, 16>, 16>;

// The box leaves out row 14 and column 15, so the button's own black edge stays black when the
// glyph turns grey.
constexpr bool in_glyph(int row, int column) { return row >= 3 && row <= 12 && column >= 2 && column <= 13; }

constexpr image_t normal_image(const art_t& art)
{
    image_t image{};
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            image[row][column] = nibble_of(art[row][column]);
    return image;
}

// The glyph's black drawn grey.
constexpr image_t disabled_image(const image_t& normal)
{
    image_t image = normal;
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column)
            if (in_glyph(row, column) && image[row][column] == black)
                image[row][column] = grey;
    return image;
}

// The sunken edge, and the glyph one pixel right and down.
constexpr image_t pressed_image(const image_t& normal)
{
    image_t image{};
    for (int row = 0; row < 16; ++row)
        for (int column = 0; column < 16; ++column) {
            // The order of the tests settles the corners: row 1, column 15 and row 14, column 0
            // come out white, because the white test runs before the black one.
            uint8_t value = face;
            if (row == 0 || row == 15)
                value = clear;
            else if (row == 14 || column == 15)
                value = white;
            else if (row == 1 || column == 0)
                value = black;
            else if ((row == 2 && column <= 13) || (column == 1 && row <= 12))
                value = grey;
            image[row][column] = value;
        }
    // Pixels are read from the normal image, so none is moved twice. Face pixels are skipped, and
    // the close glyph's black at row 4, column 4 lands at row 5, column 5.
    for (int row = 3; row <= 12; ++row)
        for (int column = 2; column <= 13; ++column)
            if (normal[row][column] != face)
                image[row + 1][column + 1] = normal[row][column];
    return image;
}

constexpr std::array<uint64_t, 16 * caption_button_images> make_rows()
{
    // The order here fixes each button's number in the table. Maximize is 1, so row 4 of its
    // pressed image is at 4 * 9 + 3 * 1 + 2 = 41.
    const art_t* const arts[3] = {&close_art, &maximize_art, &minimize_art};
    std::array<uint64_t, 16 * caption_button_images> rows{};
    for (uint32_t button = 0; button < 3; ++button) {
        const image_t normal = normal_image(*arts[button]);
        const image_t images[3] = {normal, disabled_image(normal), pressed_image(normal)};
        for (uint32_t kind = 0; kind < 3; ++kind)
            for (uint32_t row = 0; row < 16; ++row)
                rows[row * caption_button_images + 3 * button + kind] = pack_nibble_row(images[kind][row]);
    }
    return rows;
}

} // namespace

constexpr std::array<uint64_t, 16 * caption_button_images> caption_button_rows = make_rows();

// The second eight entries repeat the first with white in place of black, so adding 8 to an index
// below 8 changes only the colour of index 0.
constexpr std::array<uint32_t, 16> caption_button_colors = {
    0xFF000000, 0xFF808080, 0xFFD4D0C8, 0xFFFFFFFF, 0xFF404040, 0, 0, 0,
    0xFFFFFFFF, 0xFF808080, 0xFFD4D0C8, 0xFFFFFFFF, 0xFF404040, 0, 0, 0,
};

} // namespace windows
