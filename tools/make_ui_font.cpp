// make_ui_font: renders the UI's built-in font into ui/ui_font_data.cpp.
//
//   make_ui_font DejaVuSansCondensed.ttf ui_font.LICENSE ui_font_data.cpp
//
// DejaVu Sans Condensed at 31.5 pixels per em, 8-bit anti-aliased with light
// hinting, puts capitals on rows 11 to 34 of the 44-row cell with the
// baseline below row 34. Every glyph gets the advance of the table below:
// centred when its own is narrower, squeezed horizontally when its ink
// would pass the advance. The rings, the tall rectangle and the empty glyph
// are drawn here. Run by hand; the output is committed, so its pixels never
// drift with the installed FreeType.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int cell_height = 44;
constexpr int baseline = 35; // the first row below the letters
constexpr FT_F26Dot6 em_size = 2016; // 31.5 px in 26.6 fixed point

struct entry_t {
    uint32_t code_point;
    int advance;
};

std::vector<entry_t> repertoire()
{
    static const int ascii[] = {
        7,  11, 17, 18, 18, 29, 22, 10, 11, 11, 15, 18, 10, 11, 10, 12, // 20
        18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 10, 10, 18, 18, 18, 16, // 30
        31, 20, 21, 20, 22, 19, 18, 22, 23, 10, 17, 21, 18, 26, 23, 24, // 40
        20, 24, 21, 19, 19, 23, 19, 28, 19, 18, 19, 11, 12, 11, 18, 18, // 50
        19, 18, 20, 16, 20, 18, 11, 18, 20, 9,  9,  18, 10, 30, 20, 19, // 60
        20, 20, 13, 15, 13, 19, 17, 26, 17, 17, 16, 11, 9,  11, 18,     // 70
    };
    static const int latin1[] = {
        7,  11, 18, 18, 18, 18, 9,  18, 19, 26, 12, 16, 18, 11, 16, 19, // A0
        12, 18, 13, 13, 19, 20, 21, 10, 19, 13, 13, 16, 28, 29, 28, 16, // B0
        20, 20, 20, 20, 20, 20, 29, 20, 19, 19, 19, 19, 10, 10, 10, 10, // C0
        23, 23, 24, 24, 24, 24, 24, 18, 24, 23, 23, 23, 23, 18, 21, 21, // D0
        18, 18, 18, 18, 18, 18, 28, 16, 18, 18, 18, 18, 9,  9,  9,  9,  // E0
        19, 20, 19, 19, 19, 19, 19, 18, 19, 19, 19, 19, 19, 17, 20, 17, // F0
    };
    static const entry_t others[] = {
        {0x2013, 17}, {0x2014, 28}, {0x2018, 10}, {0x2019, 10}, {0x201C, 17}, {0x201D, 17}, {0x201E, 17},
        {0x2261, 24}, {0x2610, 28}, {0x2611, 28}, {0x2190, 22}, {0x2191, 22}, {0x2192, 22}, {0x2193, 22},
        {0x2026, 34}, {0x20AC, 18}, {0x201A, 10}, {0x0192, 18}, {0x2020, 17}, {0x2021, 17}, {0x02C6, 19},
        {0x2030, 43}, {0x0160, 19}, {0x2039, 10}, {0x0152, 30}, {0x017D, 19}, {0x2022, 11}, {0x02DC, 19},
        {0x2122, 23}, {0x0161, 15}, {0x203A, 10}, {0x0153, 29}, {0x017E, 16}, {0x0178, 18}, {0x2318, 26},
        {0x21E7, 24}, {0x2325, 33}, {0x2303, 18}, {0x21A9, 24}, {0x232B, 33}, {0xE000, 44}, {0xE001, 44},
        {0x0001, 24}, {0x0002, 24},
    };
    std::vector<entry_t> list{{'?', ascii['?' - 0x20]}};
    for (uint32_t c = 0x20; c <= 0x7E; ++c)
        if (c != '?')
            list.push_back({c, ascii[c - 0x20]});
    for (uint32_t c = 0xA0; c <= 0xFF; ++c)
        list.push_back({c, latin1[c - 0xA0]});
    for (const entry_t& other : others)
        list.push_back(other);
    return list;
}

// A glyph image: `width` columns of 7-bit coverage, 44 rows.
struct image_t {
    int width = 0;
    int x_offset = 0;
    std::vector<uint8_t> coverage;

    uint8_t& at(int x, int y) { return coverage[size_t(y) * width + x]; }
};

image_t blank(int width, int x_offset)
{
    return {width, x_offset, std::vector<uint8_t>(size_t(width) * cell_height)};
}

// Draws a shape given as an inside test over (x, y) in texels, 4 × 4
// samples a texel.
void draw_shape(image_t& image, int top, int rows, const std::function<bool(double, double)>& inside)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < image.width; ++x) {
            int hits = 0;
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx)
                    hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            image.at(x, top + y) = uint8_t((hits * 127 + 8) / 16);
        }
}

image_t drawn_glyph(uint32_t code_point)
{
    if (code_point == 0xE000 || code_point == 0xE001) {
        // The choice marks: a ring, and a ring around a dot.
        constexpr int side = 26;
        image_t image = blank(side, 9);
        bool dot = code_point == 0xE001;
        draw_shape(image, 10, side, [dot](double x, double y) {
            double r = std::hypot(x - side / 2.0, y - side / 2.0);
            return (r <= 13.0 && r >= 10.5) || (dot && r <= 6.0);
        });
        return image;
    }
    if (code_point == 0x0001) {
        // A tall rectangle outline, as high as the capitals.
        image_t image = blank(11, 0);
        draw_shape(image, 11, 24, [](double x, double y) { return x < 2 || x >= 9 || y < 2 || y >= 22; });
        return image;
    }
    return blank(0, 0); // U+0002 draws nothing
}

// The FreeType glyph as an image; `squeeze` narrows it horizontally.
image_t rendered_glyph(FT_Face face, uint32_t code_point, double squeeze, int& own_advance)
{
    FT_Matrix matrix{FT_Fixed(std::lround(squeeze * 65536)), 0, 0, 0x10000};
    FT_Set_Transform(face, &matrix, nullptr);
    if (FT_Load_Char(face, code_point, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT)) {
        std::fprintf(stderr, "no glyph for U+%04X\n", code_point);
        std::exit(1);
    }
    FT_GlyphSlot slot = face->glyph;
    own_advance = int((slot->advance.x + 32) >> 6);
    const FT_Bitmap& bitmap = slot->bitmap;
    image_t image = blank(int(bitmap.width), slot->bitmap_left);
    int top = baseline - slot->bitmap_top;
    for (unsigned row = 0; row < bitmap.rows; ++row) {
        int y = top + int(row);
        if (y < 0 || y >= cell_height)
            continue;
        const uint8_t* in = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
        for (unsigned x = 0; x < bitmap.width; ++x)
            image.at(int(x), y) = in[x] >> 1;
    }
    return image;
}

// Moves the ink of a glyph vertically so that it starts on row `first`.
void move_ink_to(image_t& image, int first)
{
    int top = cell_height;
    for (int y = 0; y < cell_height && top == cell_height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y)) {
                top = y;
                break;
            }
    if (top == cell_height)
        return;
    image_t moved = blank(image.width, image.x_offset);
    for (int y = top; y < cell_height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (int to = y - top + first; to >= 0 && to < cell_height)
                moved.at(x, to) = image.at(x, y);
    image = moved;
}

image_t font_glyph(FT_Face face, const entry_t& entry)
{
    int own_advance = 0;
    image_t image = rendered_glyph(face, entry.code_point, 1.0, own_advance);
    if (image.width > 0 && image.x_offset + image.width > entry.advance) {
        // Too wide for its advance even from the pen: narrow the outline
        // so that the ink fits with a texel to spare on each side.
        double squeeze = double(entry.advance - 2) / image.width;
        image = rendered_glyph(face, entry.code_point, squeeze, own_advance);
        image.x_offset = (entry.advance - image.width) / 2;
    } else if (own_advance < entry.advance) {
        image.x_offset += (entry.advance - own_advance) / 2;
    }
    if (entry.code_point == '_')
        move_ink_to(image, 36);
    return image;
}

// Runs of equal coverage within one row; a run never crosses into the next.
void encode(const image_t& image, std::vector<uint8_t>& out)
{
    for (int y = 0; y < cell_height; ++y) {
        const uint8_t* row = image.coverage.data() + size_t(y) * image.width;
        for (int x = 0; x < image.width;) {
            int run = 1;
            while (x + run < image.width && row[x + run] == row[x] && run < 255)
                ++run;
            if (run == 1) {
                out.push_back(row[x]);
            } else {
                out.push_back(uint8_t(0x80 | row[x]));
                out.push_back(uint8_t(run));
            }
            x += run;
        }
    }
}

bool key_symbol(uint32_t c)
{
    return c == 0x2318 || c == 0x21E7 || c == 0x2325 || c == 0x2303 || c == 0x21A9 || c == 0x232B;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_ui_font <font.ttf> <licence> <output.cpp>\n");
        return 2;
    }
    FT_Library library;
    FT_Face face;
    if (FT_Init_FreeType(&library) || FT_New_Face(library, argv[1], 0, &face) ||
        FT_Set_Char_Size(face, 0, em_size, 72, 72)) {
        std::fprintf(stderr, "cannot load %s\n", argv[1]);
        return 1;
    }
    std::ifstream licence_file(argv[2]);
    std::stringstream licence;
    licence << licence_file.rdbuf();
    if (!licence_file) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }

    std::ostringstream records;
    std::vector<uint8_t> coverage;
    for (const entry_t& entry : repertoire()) {
        bool drawn = entry.code_point < 0x20 || entry.code_point >= 0xE000;
        image_t image = drawn ? drawn_glyph(entry.code_point) : font_glyph(face, entry);
        bool ink = false;
        for (uint8_t c : image.coverage)
            ink |= c != 0;
        if (!ink)
            image = blank(0, image.x_offset);
        char line[128];
        std::snprintf(line, sizeof line, "        {0x%04X, %d, %d, %d, %d, %d, %zu},\n", entry.code_point, entry.advance,
                      image.width, cell_height, image.x_offset, key_symbol(entry.code_point) ? 9 : 10,
                      coverage.size());
        records << line;
        encode(image, coverage);
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    std::ofstream out(argv[3], std::ios::binary);
    out << "// Generated by tools/make_ui_font.cpp; do not edit.\n//\n";
    std::istringstream notice(licence.str());
    for (std::string line; std::getline(notice, line);)
        out << (line.empty() ? "//" : "// " + line) << '\n';
    out << "\n#include \"ui/ui_font.h\"\n\nnamespace {\n\nconst uint8_t coverage[] = {";
    for (size_t i = 0; i < coverage.size(); ++i)
        out << (i % 24 ? " " : "\n    ") << unsigned(coverage[i]) << ',';
    out << "\n};\n\n} // namespace\n\n";
    // Header: glyph count, line height, baseline row, size in 64ths of a
    // pixel per em, the coverage size; only the line height is read.
    size_t count = repertoire().size();
    out << "const ui_font_t ui_font = {\n    {" << count << ", " << cell_height << ", " << baseline << ", " << em_size
        << ", 0, 0, " << coverage.size() << "},\n    {\n"
        << records.str() << "    },\n    coverage,\n    sizeof coverage,\n};\n";
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
