// make_gdi_fonts: renders the emulated Windows' fourteen built-in bitmap
// fonts into windows/gdi/builtin_fonts_<family>.cpp.
//
//   make_gdi_fonts /usr/share/fonts builtin_fonts.LICENSE windows/gdi
//
// The outline faces are rendered 1-bit with hinting at an em of the cell
// height less the internal leading, the baseline on row `ascent`; the two
// bitmap strikes are taken as they are. Characters a source lacks come from
// DejaVu Sans (Bold for the bold fonts) at the same em. The choice rings and
// the default characters' boxes are drawn here. The symbols and the rings
// take the font's whole max-advance column, centred; every other advance is
// the source's, capped at that column, ink wider than it squeezed. Run by
// hand; the output is committed, so its pixels never drift with the
// installed FreeType.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char* const liberation_sans = "truetype/liberation2/LiberationSans-Regular.ttf";
const char* const liberation_sans_bold = "truetype/liberation2/LiberationSans-Bold.ttf";
const char* const liberation_serif = "truetype/liberation2/LiberationSerif-Regular.ttf";
const char* const liberation_serif_bold = "truetype/liberation2/LiberationSerif-Bold.ttf";
const char* const dejavu_condensed = "truetype/dejavu/DejaVuSansCondensed.ttf";
const char* const dejavu_condensed_bold = "truetype/dejavu/DejaVuSansCondensed-Bold.ttf";
const char* const dejavu_sans = "truetype/dejavu/DejaVuSans.ttf";
const char* const dejavu_sans_bold = "truetype/dejavu/DejaVuSans-Bold.ttf";
const char* const terminus = "opentype/terminus/terminus-normal.otb";
const char* const misc_fixed = "X11/misc/8x13.pcf.gz";

// One font of the table: its metrics and where its glyphs come from; em 0
// takes the source's bitmap strike of `strike` rows.
struct font_plan_t {
    int height, ascent, descent, internal, external, average, max_advance, weight;
    uint16_t default_char;
    const char* source;
    int em;
    int strike;
    const char* family;
};

const font_plan_t plans[14] = {
    {16, 13, 3, 3, 0, 7, 16, 700, 0x20AC, liberation_sans_bold, 13, 0, "liberation"},
    {15, 12, 3, 3, 0, 8, 15, 400, 0x20AC, terminus, 0, 16, "terminus"},
    {13, 11, 2, 0, 0, 8, 13, 400, 0x20AC, misc_fixed, 0, 13, "fixed"},
    {13, 11, 2, 2, 0, 5, 13, 400, 0x0081, liberation_sans, 11, 0, "liberation"},
    {13, 11, 2, 2, 0, 6, 13, 700, 0x0081, liberation_sans_bold, 11, 0, "liberation"},
    {16, 13, 3, 3, 0, 7, 16, 400, 0x0081, liberation_sans, 13, 0, "liberation"},
    {13, 11, 2, 2, 0, 5, 15, 400, 0x001F, dejavu_condensed, 11, 0, "dejavu"},
    {13, 11, 2, 2, 0, 6, 18, 700, 0x001F, dejavu_condensed_bold, 11, 0, "dejavu"},
    {13, 11, 2, 2, 0, 5, 13, 400, 0x001F, liberation_sans, 11, 0, "liberation"},
    {15, 12, 3, 3, 0, 6, 15, 700, 0x001F, liberation_serif_bold, 12, 0, "liberation"},
    {14, 11, 3, 3, 0, 4, 14, 400, 0x001F, liberation_serif, 11, 0, "liberation"},
    {12, 10, 2, 2, 0, 5, 12, 700, 0x001F, liberation_sans_bold, 10, 0, "liberation"},
    {16, 13, 3, 3, 0, 6, 16, 700, 0x001F, liberation_sans_bold, 13, 0, "liberation"},
    {24, 19, 5, 3, 1, 9, 24, 400, 0x001F, liberation_sans, 21, 0, "liberation"},
};

// The thirteen symbols that take the whole max-advance column.
bool symbol(uint32_t c)
{
    return (c >= 0x2190 && c <= 0x2193) || c == 0x21A9 || c == 0x21E7 || c == 0x2261 || c == 0x2303 ||
           c == 0x2318 || c == 0x2325 || c == 0x232B || c == 0x2610 || c == 0x2611;
}

std::vector<uint32_t> repertoire(uint16_t default_char)
{
    std::vector<uint32_t> list{'?'};
    for (uint32_t c = 0x20; c <= 0x7E; ++c)
        if (c != '?')
            list.push_back(c);
    for (uint32_t c = 0xA0; c <= 0xFF; ++c)
        list.push_back(c);
    const uint32_t extras[] = {0x0152, 0x0153, 0x0160, 0x0161, 0x0178, 0x017D, 0x017E, 0x0192, 0x02C6,
                               0x02DC, 0x2013, 0x2014, 0x2018, 0x2019, 0x201A, 0x201C, 0x201D, 0x201E,
                               0x2020, 0x2021, 0x2022, 0x2026, 0x2030, 0x2039, 0x203A, 0x20AC, 0x2122,
                               0x2190, 0x2191, 0x2192, 0x2193, 0x21A9, 0x21E7, 0x2261, 0x2303, 0x2318,
                               0x2325, 0x232B, 0x2610, 0x2611, 0xE000, 0xE001};
    list.insert(list.end(), std::begin(extras), std::end(extras));
    if (default_char < 0x100)
        list.push_back(default_char);
    return list;
}

// A cell-high 1-bit image, one byte a pixel while it is built.
struct image_t {
    int width = 0;
    int x_offset = 0;
    int advance = 0;
    std::vector<uint8_t> ink;

    image_t(int columns, int rows, int offset) : width(columns), x_offset(offset), ink(size_t(columns) * rows) {}
    uint8_t& at(int x, int y) { return ink[size_t(y) * width + x]; }
};

class renderer_t {
public:
    explicit renderer_t(std::string root) : fonts(std::move(root))
    {
        if (FT_Init_FreeType(&library))
            fail("cannot start FreeType");
    }
    ~renderer_t()
    {
        for (auto& [key, face] : faces)
            FT_Done_Face(face);
        FT_Done_FreeType(library);
    }

    // The face of a source file at an em in pixels, or at its strike of
    // that many rows when `strike`.
    FT_Face face(const char* source, int size, bool strike)
    {
        const std::string key = std::string(source) + '@' + std::to_string(size);
        if (auto found = faces.find(key); found != faces.end())
            return found->second;
        FT_Face made;
        if (FT_New_Face(library, (fonts + '/' + source).c_str(), 0, &made))
            fail("cannot load " + fonts + '/' + source);
        if (strike) {
            int index = -1;
            for (int k = 0; k < made->num_fixed_sizes; ++k)
                if (made->available_sizes[k].height == size)
                    index = k;
            if (index < 0 || FT_Select_Size(made, index))
                fail(std::string("no strike of ") + std::to_string(size) + " rows in " + source);
        } else if (FT_Set_Pixel_Sizes(made, 0, FT_UInt(size))) {
            fail(std::string("cannot size ") + source);
        }
        faces[key] = made;
        return made;
    }

    // The glyph of c in the face, cell-high with its baseline on row
    // `ascent`, ink outside the cell dropped; false when the face lacks it.
    bool render(FT_Face face, uint32_t c, int rows, int ascent, double squeeze, image_t& out)
    {
        const FT_UInt index = FT_Get_Char_Index(face, c);
        if (index == 0)
            return false;
        FT_Matrix matrix{FT_Fixed(std::lround(squeeze * 65536)), 0, 0, 0x10000};
        FT_Set_Transform(face, squeeze != 1.0 ? &matrix : nullptr, nullptr);
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
            fail("cannot render U+" + std::to_string(c));
        const FT_GlyphSlot slot = face->glyph;
        const FT_Bitmap& bitmap = slot->bitmap;
        out = image_t(int(bitmap.width), rows, slot->bitmap_left);
        out.advance = int((slot->advance.x + 32) >> 6);
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const int y = ascent - slot->bitmap_top + int(row);
            if (y < 0 || y >= rows)
                continue;
            const uint8_t* in = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
            for (unsigned x = 0; x < bitmap.width; ++x)
                out.at(int(x), y) = bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (in[x / 8] >> (7 - x % 8)) & 1
                                                                             : in[x] >= 128;
        }
        return true;
    }

    [[noreturn]] static void fail(const std::string& message)
    {
        std::fprintf(stderr, "make_gdi_fonts: %s\n", message.c_str());
        std::exit(1);
    }

private:
    std::string fonts;
    FT_Library library;
    std::map<std::string, FT_Face> faces;
};

// Draws a shape given as an inside test over pixel centres.
void draw_shape(image_t& image, int rows, const std::function<bool(double, double)>& inside)
{
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < image.width; ++x)
            image.at(x, y) = inside(x + 0.5, y + 0.5);
}

// The choice rings, a ring with a dot for E001h, in a circle of the cap
// height standing on the baseline.
image_t ring(const font_plan_t& plan, uint32_t c, int cap)
{
    image_t image(plan.max_advance, plan.height, 0);
    const double r = cap / 2.0, cx = plan.max_advance / 2.0, cy = plan.ascent - r;
    const bool dot = c == 0xE001;
    draw_shape(image, plan.height, [&](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        return (d <= r && d >= r - 1.2) || (dot && d <= r / 2.5);
    });
    image.advance = plan.max_advance;
    return image;
}

// The default characters 81h and 1Fh: a hollow box of the cap height.
image_t box(const font_plan_t& plan, int cap)
{
    const int width = std::max(3, cap * 5 / 8);
    image_t image(width, plan.height, 1);
    const int top = plan.ascent - cap;
    draw_shape(image, plan.height, [&](double x, double y) {
        return y > top && y < plan.ascent && (x < 1 || x > width - 1 || y < top + 1 || y > plan.ascent - 1);
    });
    image.advance = width + 2;
    return image;
}

// Cuts the image to its ink columns; an image without ink has width 0.
void crop(image_t& image, int rows)
{
    int first = image.width, last = -1;
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y)) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    if (last < 0) {
        image = image_t(0, rows, 0);
        return;
    }
    image_t cut(last - first + 1, rows, image.x_offset + first);
    cut.advance = image.advance;
    for (int y = 0; y < rows; ++y)
        for (int x = first; x <= last; ++x)
            cut.at(x - first, y) = image.at(x, y);
    image = cut;
}

image_t glyph(renderer_t& renderer, const font_plan_t& plan, uint32_t c, int cap)
{
    if (c == 0xE000 || c == 0xE001 || c == 0x81 || c == 0x1F) {
        image_t drawn = c >= 0xE000 ? ring(plan, c, cap) : box(plan, cap);
        crop(drawn, plan.height);
        return drawn;
    }
    const bool bold = plan.weight >= 700;
    const bool strike = plan.em == 0;
    FT_Face face = renderer.face(plan.source, strike ? plan.strike : plan.em, strike);
    FT_Face fallback = renderer.face(bold ? dejavu_sans_bold : dejavu_sans, plan.height - plan.internal, false);
    image_t image(0, plan.height, 0);
    double squeeze = 1.0;
    FT_Face used = face;
    if (!renderer.render(used, c, plan.height, plan.ascent, squeeze, image)) {
        used = fallback;
        if (!renderer.render(used, c, plan.height, plan.ascent, squeeze, image))
            renderer_t::fail("no source has U+" + std::to_string(c));
    }
    const int column = symbol(c) ? plan.max_advance : std::min(image.advance, plan.max_advance);
    crop(image, plan.height);
    if (image.width > column) {
        squeeze = double(std::max(1, column - 1)) / image.width;
        renderer.render(used, c, plan.height, plan.ascent, squeeze, image);
        crop(image, plan.height);
    }
    if (symbol(c) || image.width + image.x_offset > column || image.x_offset < 0)
        image.x_offset = (column - image.width) / 2;
    image.advance = column;
    if (c == 0x20 || c == 0xA0)
        image = [&] {
            image_t empty(0, plan.height, 0);
            empty.advance = column;
            return empty;
        }();
    return image;
}

// The cap height: the ink rows of 'H' above the baseline.
int cap_height(renderer_t& renderer, const font_plan_t& plan)
{
    const bool strike = plan.em == 0;
    image_t image(0, plan.height, 0);
    renderer.render(renderer.face(plan.source, strike ? plan.strike : plan.em, strike), 'H', plan.height,
                    plan.ascent, 1.0, image);
    for (int y = 0; y < plan.ascent; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y))
                return plan.ascent - y;
    return plan.ascent * 3 / 4;
}

void emit_font(renderer_t& renderer, int number, std::ostream& out)
{
    const font_plan_t& plan = plans[number];
    const int cap = cap_height(renderer, plan);
    std::vector<uint32_t> words = {999999,
                                   uint32_t(uint16_t(plan.height)) | uint32_t(uint16_t(plan.average)) << 16,
                                   uint32_t(uint16_t(plan.descent)) | uint32_t(uint16_t(plan.ascent)) << 16,
                                   uint32_t(uint16_t(plan.external)) | uint32_t(uint16_t(plan.internal)) << 16,
                                   uint32_t(uint16_t(plan.weight)),
                                   0x20u | uint32_t(plan.default_char) << 16,
                                   0};
    std::vector<uint8_t> bits;
    for (const uint32_t c : repertoire(plan.default_char)) {
        image_t image = glyph(renderer, plan, c, cap);
        const uint32_t record[7] = {c,
                                    uint32_t(image.advance),
                                    uint32_t(image.width),
                                    uint32_t(plan.height),
                                    uint32_t(image.x_offset),
                                    uint32_t(plan.descent),
                                    uint32_t(bits.size())};
        words.insert(words.end(), std::begin(record), std::end(record));
        const int row_bytes = (image.width + 7) / 8;
        for (int y = 0; image.width > 0 && y < plan.height; ++y)
            for (int b = 0; b < row_bytes; ++b) {
                uint8_t byte = 0;
                for (int k = 0; k < 8 && 8 * b + k < image.width; ++k)
                    byte |= uint8_t(image.at(8 * b + k, y) << (7 - k));
                bits.push_back(byte);
            }
    }
    words.push_back(0);
    out << "\nextern const uint32_t builtin_font_metrics_" << number << "[" << words.size() << "] = {";
    for (size_t i = 0; i < words.size(); ++i)
        out << (i % 8 ? " " : "\n    ") << int32_t(words[i]) << ',';
    out << "\n};\n\nextern const uint8_t builtin_font_bits_" << number << "[" << std::max<size_t>(bits.size(), 1)
        << "] = {";
    for (size_t i = 0; i < bits.size(); ++i)
        out << (i % 16 ? " " : "\n    ") << unsigned(bits[i]) << ',';
    out << "\n};\n";
}

// The licence file's sections, split at lines of equals signs: the data's name,
// then one section per source family.
std::vector<std::string> licence_sections(const char* path)
{
    std::ifstream file(path);
    if (!file)
        renderer_t::fail(std::string("cannot read ") + path);
    std::vector<std::string> sections(1);
    for (std::string line; std::getline(file, line);) {
        if (line.size() >= 8 && line.find_first_not_of('=') == std::string::npos) {
            sections.emplace_back();
            continue;
        }
        sections.back() += (line.empty() ? "//" : "// " + line) + '\n';
    }
    return sections;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_gdi_fonts <font folder> <licence> <output folder>\n");
        return 2;
    }
    const std::vector<std::string> licence = licence_sections(argv[2]);
    if (licence.size() != 5)
        renderer_t::fail("the licence file needs the name and four sections");
    renderer_t renderer(argv[1]);
    // The licence sections a family's file carries: its own, and DejaVu's
    // for the glyphs it borrows.
    const std::pair<const char*, std::vector<int>> families[] = {
        {"liberation", {1, 3}}, {"terminus", {2, 3}}, {"fixed", {4, 3}}, {"dejavu", {3}}};
    for (const auto& [family, sections] : families) {
        std::ostringstream out;
        out << "// Generated by tools/make_gdi_fonts.cpp; do not edit.\n//\n" << licence[0];
        for (const int section : sections)
            out << "//\n" << licence[size_t(section)];
        out << "\n#include <cstdint>\n\nnamespace windows {\n";
        for (int number = 0; number < 14; ++number)
            if (std::string(plans[number].family) == family)
                emit_font(renderer, number, out);
        out << "\n} // namespace windows\n";
        const std::string path = std::string(argv[3]) + "/builtin_fonts_" + family + ".cpp";
        std::ofstream file(path, std::ios::binary);
        file << out.str();
        if (!file)
            renderer_t::fail("cannot write " + path);
    }
    return 0;
}
