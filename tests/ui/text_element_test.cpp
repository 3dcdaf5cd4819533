/*
 * Checks the text element from markup to pixels. set_text() strips the markup and stores code
 * points with flag bits for underline and link, layout then splits them into lines by wrap mode
 * and width, and refresh() draws them and records the link areas that hit_test() answers from.
 * Most expected widths are summed from glyph advances, so they follow the font instead of
 * repeating its numbers. Wrap settings and the box size are in most tests set before the text,
 * because an element without a size takes that of its first text.
 */
#include "ui/ui_text_element.h"

#include <gtest/gtest.h>

#include <set>

#include "ui/ui_font.h"
#include "lib/utf.h"
#include "tests/ui/ui_test_support.h"

namespace {

using text_t = ui_text_element_t;

// An entry carries flag bits above the character, so they are masked off before comparing.
uint32_t code(const text_t& text, size_t k)
{
    return text.code_points[k] & text_t::code_point_mask;
}

// Turns the stored entries back into UTF-8 without their flags, which shows what the markup parser
// left over.
std::string shown(const text_t& text)
{
    std::string out;
    for (uint32_t entry : text.code_points)
        zul::append_utf8(*reinterpret_cast<zul::string_t<char>*>(&out), entry & text_t::code_point_mask);
    return out;
}

// The lines as the text they hold, "…" marking an ellipsis.
std::vector<std::string> line_texts(text_t& text)
{
    // Makes sure the lines are laid out before they are read.
    text.text_size();
    std::vector<std::string> out;
    for (const text_t::text_line_t& line : text.lines) {
        std::string s;
        // `last` is inclusive, so an empty line has last + 1 equal to first. Comparing with !=
        // makes such a line run zero times, even when it starts at 0. The cast to char limits this
        // helper to ASCII texts.
        for (uint32_t k = line.first; k != line.last + 1; ++k)
            s.push_back(char(code(text, k)));
        out.push_back(line.ellipsis ? s + "…" : s);
    }
    return out;
}

int32_t advance_of(const std::string& ascii)
{
    int32_t total = 0;
    // The cast to an unsigned byte keeps a char from reaching the lookup as a negative number.
    for (char c : ascii)
        total += text_t::glyph_advance(uint8_t(c));
    return total;
}

// A text element laid out for a fixed box.
struct boxed_text_t : text_t {
    boxed_text_t(int32_t w, int32_t h, uint32_t mode = wrap_words)
    {
        // Mode and size are in place before a test sets its text, so the text cannot size the box.
        wrap_mode = mode;
        set_size(w, h);
    }
};

bool opaque(uint32_t pixel)
{
    return pixel >> 24 == 0xFF;
}

TEST(ui_text_element, underline_markup)
{
    text_t ok;
    ok.set_text("*_O_*K");
    // `text` keeps the markup as given; only the code points lose it, which leaves two entries for
    // six bytes.
    EXPECT_EQ(ok.text, "*_O_*K");
    ASSERT_EQ(ok.code_points.size(), 2u);
    EXPECT_EQ(ok.code_points[0], 'O' | text_t::underline_bit);
    EXPECT_EQ(ok.code_points[1], uint32_t('K'));
    EXPECT_EQ(ok.width, advance_of("OK")); // sized by its text
    EXPECT_EQ(ok.height, 44);
    ASSERT_TRUE(ok.refresh());
    const ui_font_glyph_t& o = ui_font_record(ui_font_index[uint32_t{'O'}]);
    // The middle of the ink of 'O', where the letter's own strokes stay clear of rows 38 to 41. A
    // negative x_offset counts as 0. The checks below pin the underline to exactly two rows, 39
    // and 40.
    int32_t middle = std::max(o.x_offset, 0) + o.width / 2;
    EXPECT_EQ(pixel_at(ok, middle, 39), 0xFFFFFFFFu);
    EXPECT_EQ(pixel_at(ok, middle, 40), 0xFFFFFFFFu);
    EXPECT_EQ(pixel_at(ok, middle, 38) >> 24, 0u);
    EXPECT_EQ(pixel_at(ok, middle, 41) >> 24, 0u);
    EXPECT_FALSE(opaque(pixel_at(ok, 24 + 10, 39))); // 'K' is not underlined
    keep_picture_on_failure(ok, "underline_ok");

    // One run through the space; the line feeds at the end go.
    text_t heading;
    heading.set_text("*_Selected Game_*\n\n");
    // Eight letters, a space and four letters: 13. The space carries the flag too, so the line
    // must be drawn through it without a break.
    ASSERT_EQ(heading.code_points.size(), 13u);
    for (uint32_t entry : heading.code_points)
        EXPECT_TRUE(entry & text_t::underline_bit);
    heading.refresh();
    int32_t space_at = advance_of("Selected");
    for (int32_t x = space_at; x < space_at + 7; ++x)
        EXPECT_EQ(pixel_at(heading, x, 39), 0xFFFFFFFFu) << x;

    text_t plain;
    // Set before the text, since the markup is taken apart in set_text().
    plain.plain = true;
    plain.set_text("*_O_*K");
    EXPECT_EQ(shown(plain), "*_O_*K");
}

TEST(ui_text_element, links)
{
    text_t telemetry;
    telemetry.set_text("Telemetry disabled (*[opt in~Telemetry:Y]*)\n\n");
    EXPECT_EQ(shown(telemetry), "Telemetry disabled (opt in)");
    ASSERT_EQ(telemetry.link_targets, std::vector<std::string>{"Telemetry:Y"});
    // The index of the first link character, 20. A link is flagged as underlined as well, while
    // the bracket before it has no flags.
    size_t o = std::string("Telemetry disabled (").size();
    EXPECT_EQ(telemetry.code_points[o], 'o' | text_t::underline_bit | text_t::link_bit);
    EXPECT_EQ(telemetry.code_points[o - 1], uint32_t('('));

    // Without "~" the shown text is the target, every byte of it.
    text_t cafe;
    cafe.set_text("*[caf\xC3\xA9]* ok");
    EXPECT_EQ(shown(cafe), "caf\xC3\xA9 ok");
    EXPECT_EQ(cafe.link_targets, std::vector<std::string>{"caf\xC3\xA9"});

    text_t odd;
    // A stray "]*" or "~" is ordinary text. An opening "*[" that is never closed disappears, its
    // words stay, and no target is stored.
    odd.set_text("a ]* b ~ *[never closed");
    EXPECT_EQ(shown(odd), "a ]* b ~ never closed");
    EXPECT_TRUE(odd.link_targets.empty());
}

TEST(ui_text_element, characters_and_white_space)
{
    struct row_t {
        std::string input;
        std::vector<uint32_t> codes;
    } rows[] = {
        {" \t\n A \n\r ", {'A'}},
        {"\xFF", {'?'}},
        {"\x80", {'?'}},
        {"\xF0\x9F\x98\x80", {'?'}},
        {"a\tb", {'a', '\t', 'b'}},
        {"\xE2\x98\x91", {0x2611}},
        {"x\xC3", {'x', 0}}, // cut short: U+0000, drawn as '?'
    };
    for (const row_t& row : rows) {
        // Printed in escaped form, because the inputs hold control characters and invalid UTF-8.
        SCOPED_TRACE(::testing::PrintToString(row.input));
        text_t text;
        text.set_text(row.input);
        std::vector<uint32_t> codes;
        for (uint32_t entry : text.code_points)
            codes.push_back(entry & text_t::code_point_mask);
        EXPECT_EQ(codes, row.codes);
    }
    EXPECT_EQ(text_t::glyph_advance('\t'), 16);
    EXPECT_EQ(text_t::glyph_advance(0), 16);
}

TEST(ui_text_element, blank_lines)
{
    struct row_t {
        std::string input;
        std::vector<int32_t> heights;
    } rows[] = {
        {"A\nB", {44, 44}},
        {"A\n\nB", {44, 22, 44}},
        {"A\n\n\nB", {44, 22, 22, 44}},
    };
    for (const row_t& row : rows) {
        text_t text;
        text.set_text(row.input);
        std::vector<int32_t> heights;
        for (const auto& line : text.lines)
            heights.push_back(line.height);
        EXPECT_EQ(heights, row.heights) << ::testing::PrintToString(row.input);
    }
}

TEST(ui_text_element, word_wrap_breaks)
{
    struct row_t {
        std::string input;
        int32_t limit;
        std::vector<std::string> lines;
    } rows[] = {
        {"one two three", advance_of("one two") + 3, {"one two", "three"}},
        {"aaaa/bbbb", advance_of("aaaa/b"), {"aaaa/", "bbbb"}},
        {"aaaa-bbbb", advance_of("aaaa-b"), {"aaaa-", "bbbb"}},
        {"aaaa\\bbbb", advance_of("aaaa\\b"), {"aaaa\\", "bbbb"}},
        {"abcdefgh", advance_of("abcde"), {"abcde", "fgh"}}, // cut where it overflows
        {"WW", 10, {"W", "W"}},                              // a glyph wider than the line
        {"a\tb", advance_of("a") + 16 + 2, {"a", "b"}},      // a tab breaks as white space
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.input);
        text_t text;
        // Only the wrap width limits the lines here; the box itself has no size yet.
        text.wrap_width = uint32_t(row.limit);
        text.set_text(row.input);
        EXPECT_EQ(line_texts(text), row.lines);
    }
}

TEST(ui_text_element, ellipsis_mode)
{
    boxed_text_t fits(400, 44, text_t::wrap_ellipsis);
    fits.set_text("Short");
    EXPECT_EQ(line_texts(fits), std::vector<std::string>{"Short"});

    boxed_text_t cut(100, 44, text_t::wrap_ellipsis);
    cut.set_text("A rather long title\nsecond line");
    std::vector<std::string> lines = line_texts(cut);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with("…"));
    EXPECT_LE(cut.lines[0].width, 100);
    // The ellipsis is 3 bytes in UTF-8, which are cut off to measure the kept letters, and 34
    // pixels wide. In a box of 100 that leaves at most 66 for the letters.
    EXPECT_EQ(cut.lines[0].width, advance_of(lines[0].substr(0, lines[0].size() - 3)) + 34);

    // Not even the first glyph fits: the ellipsis stands alone.
    boxed_text_t alone(10, 44, text_t::wrap_ellipsis);
    alone.set_text("WWW");
    EXPECT_EQ(line_texts(alone), std::vector<std::string>{"…"});
    EXPECT_TRUE(alone.refresh());

    // The second line is left out without an ellipsis, because the first one fits by itself.
    boxed_text_t hidden(400, 44, text_t::wrap_ellipsis);
    hidden.set_text("first\nsecond");
    EXPECT_EQ(line_texts(hidden), std::vector<std::string>{"first"});
}

TEST(ui_text_element, balanced_mode_evens_the_lines)
{
    text_t text;
    text.wrap_mode = text_t::wrap_balanced;
    // The text needs two lines at 700. Filling the first line greedily could leave a short second
    // one; balancing has to bring the two within 80 pixels while both respect the limit.
    text.wrap_width = 700;
    text.set_text("The quick brown fox jumps over the lazy dog again");
    std::vector<std::string> lines = line_texts(text);
    ASSERT_EQ(lines.size(), 2u);
    int32_t first = text.lines[0].width, second = text.lines[1].width;
    EXPECT_LT(std::abs(first - second), 80);
    EXPECT_LE(std::max(first, second), 700);

    text_t narrow;
    narrow.wrap_mode = text_t::wrap_balanced;
    narrow.wrap_width = 400;
    // A text that already fits must stay on one line: evening out may not narrow the width until
    // it splits.
    narrow.set_text("i i");
    narrow.text_size();
    EXPECT_GE(narrow.width, 10);
    EXPECT_EQ(line_texts(narrow), std::vector<std::string>{"i i"});
}

TEST(ui_text_element, sizing_and_scale)
{
    text_t text;
    text.set_text("Hello");
    EXPECT_EQ(text.width, advance_of("Hello"));
    EXPECT_EQ(text.height, 44);
    text.set_text("A much longer text than before");
    EXPECT_EQ(text.width, advance_of("Hello")); // a sized box keeps its size

    text_t scaled;
    // The box is given in scaled pixels, the texture in text units: 300 / 0.75 = 400 and 60 / 0.75
    // = 80. The wrap width is converted the same way, so 30 becomes 40.
    scaled.scale = 0.75f;
    scaled.set_size(300, 60);
    scaled.set_text("scaled");
    ASSERT_TRUE(scaled.refresh());
    EXPECT_EQ(pixels_of(scaled).width, 400u);
    EXPECT_EQ(pixels_of(scaled).height, 80u);
    scaled.wrap_width = 30; // 40 text units
    scaled.set_text("aa aa");
    EXPECT_EQ(line_texts(scaled), (std::vector<std::string>{"aa", "aa"}));

    text_t empty;
    empty.set_size(10, 10);
    empty.background = 0xFF102030;
    empty.set_text("");
    // No text is drawn, so refresh() returns false, yet the background has been filled.
    EXPECT_FALSE(empty.refresh());
    EXPECT_EQ(pixel_at(empty, 5, 5), 0xFF102030u);
}

TEST(ui_text_element, an_image_stands_left_of_the_lines_and_narrows_their_wrap)
{
    zul::argb_bitmap_t red(20, 60);
    for (uint32_t y = 0; y < red.height; ++y)
        for (uint32_t x = 0; x < red.width; ++x)
            red.row(y)[x] = 0xFFFF0000;
    text_t text;
    text.wrap_width = 400;
    text.set_text("Hi");
    text.set_image(&red);
    // The box already took its size from "Hi" alone, so it must be fitted again to make room for
    // the image. The image's 60 rows exceed the 44 of the line and decide the height.
    text.fit_to_text();
    const int32_t room = 20 + text_t::image_gap;
    EXPECT_EQ(text.width, room + advance_of("Hi"));
    EXPECT_EQ(text.height, 60);
    ASSERT_TRUE(text.refresh());
    EXPECT_EQ(pixel_at(text, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel_at(text, 19, 59), 0xFFFF0000u);
    // Every pixel right of the image is sorted into gap or text room. Any alpha counts as ink, so
    // even a faint glyph edge inside the gap is caught.
    bool ink_beside = false, ink_in_gap = false;
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 20; x < text.width; ++x) {
            bool ink = pixel_at(text, x, y) >> 24;
            (x < room ? ink_in_gap : ink_beside) |= ink;
        }
    }
    EXPECT_TRUE(ink_beside);
    EXPECT_FALSE(ink_in_gap);

    text.set_image(nullptr);
    EXPECT_EQ(text.text_size(), std::make_pair(advance_of("Hi"), 44));

    // "aa aa" fits one line of 200 pixels, but not the room beside a wide image.
    text_t wrapped;
    wrapped.wrap_width = 200;
    wrapped.set_text("aa aa");
    EXPECT_EQ(line_texts(wrapped).size(), 1u);
    // The width is chosen so that exactly the advance of "aa a" remains beside the image: the
    // second word misses by one letter and wraps.
    zul::argb_bitmap_t wide(200 - text_t::image_gap - advance_of("aa a"), 1);
    wrapped.set_image(&wide);
    EXPECT_EQ(line_texts(wrapped), (std::vector<std::string>{"aa", "aa"}));
}

TEST(ui_text_element, link_hit_tests_and_highlight)
{
    text_t text;
    // Left alignment lets a link's area start exactly at the advance of the text before it.
    text.h_align = text_t::align_left;
    text.x = 100;
    text.y = 50;
    text.set_text("see *[here~https://example.org]* or *[there~mailto:a@b]*");
    ASSERT_TRUE(text.refresh());
    ASSERT_EQ(text.link_areas.size(), 2u);
    int32_t here = advance_of("see ");
    EXPECT_EQ(text.link_areas[0].left, here);
    EXPECT_EQ(text.link_areas[0].right, here + advance_of("here"));
    EXPECT_EQ(text.link_areas[1].link, 1);

    // hit_test() takes the point in the parent's coordinates, so the element's 100 and 50 are
    // added, while link areas are relative to the element. Besides returning the id it stores it
    // in `id` and notes the link in `hovered_link`; a miss puts both back to -1.
    EXPECT_EQ(text.hit_test(100 + here + 2, 60), ui_link_id);
    EXPECT_EQ(text.id, ui_link_id);
    EXPECT_EQ(text.hovered_link, 0);
    EXPECT_EQ(text.hit_test(100 + 2, 60), -1);
    EXPECT_EQ(text.id, -1);
    EXPECT_EQ(text.hovered_link, -1);

    // Only the hovered link turns yellow, and only while hovered.
    EXPECT_EQ(text.hit_test(100 + text.link_areas[1].left + 2, 60), ui_link_id);
    text.set_hover(true);
    ASSERT_TRUE(text.refresh());
    // Gathers the distinct colours of the drawn pixels without their alpha, because smoothed glyph
    // edges differ only in coverage. One pixel of another colour makes the set differ.
    auto colours = [&](const text_t::link_area_t& area) {
        std::set<uint32_t> found;
        for (int32_t y = area.top; y < area.bottom; ++y)
            for (int32_t x = area.left; x < area.right; ++x)
                if (pixel_at(text, x, y) >> 24)
                    found.insert(pixel_at(text, x, y) & 0xFFFFFF);
        return found;
    };
    EXPECT_EQ(colours(text.link_areas[1]), std::set<uint32_t>{0xFFFF00});
    EXPECT_EQ(colours(text.link_areas[0]), std::set<uint32_t>{0xFFFFFF});
    keep_picture_on_failure(text, "links");

    text.set_visible(false);
    EXPECT_EQ(text.hit_test(100 + here + 2, 60), -1);

    text_t answering;
    // An element with an id of its own answers with that id, even over a link.
    answering.id = 0;
    answering.set_text("*[a~x]*");
    answering.refresh();
    EXPECT_EQ(answering.hit_test(answering.width - 1, 0), 0);

    text_t adjacent;
    adjacent.set_text("*[ab~one]**[cd~two]*");
    adjacent.refresh();
    ASSERT_EQ(adjacent.link_areas.size(), 1u);
    EXPECT_EQ(adjacent.link_areas[0].link, 0);
    EXPECT_EQ(adjacent.hit_test(adjacent.width - 2, 20), ui_link_id);
    EXPECT_EQ(adjacent.hovered_link, 0);
}

TEST(ui_text_element, rounded_and_square_frames)
{
    text_t button;
    button.set_size(100, 64);
    button.background = 0xFF000040;
    button.border_colour = 0xFF4040FF;
    button.border_width = 4;
    button.corner_radius = 16;
    button.set_text("x");
    ASSERT_TRUE(button.refresh());
    EXPECT_EQ(pixel_at(button, 0, 0), 0u);
    EXPECT_EQ(pixel_at(button, 99, 63), 0u);
    EXPECT_EQ(pixel_at(button, 50, 0), 0xFF4040FFu);
    EXPECT_EQ(pixel_at(button, 0, 32), 0xFF4040FFu);
    // x = 10 is past the 4-pixel border and still left of the centred letter, so this is plain
    // background.
    EXPECT_EQ(pixel_at(button, 10, 32), 0xFF000040u);
    // Along the top-left arc some texels are partly covered.
    bool translucent = false;
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) {
            uint32_t alpha = pixel_at(button, x, y) >> 24;
            translucent |= alpha > 0 && alpha < 0xFF;
        }
    EXPECT_TRUE(translucent);
    // (3,3) and (96,60) mirror each other: 99 - 3 and 63 - 3. Comparing the two partly covered
    // texels shows that the corners are drawn alike.
    EXPECT_EQ(pixel_at(button, 3, 3), pixel_at(button, 96, 60)); // mirrored corners
    keep_picture_on_failure(button, "rounded_frame");

    // Only the lower corners fill up with border colour; the upper ones stay round and
    // transparent. `changed` is set by hand because a field assignment does not trigger a redraw.
    button.square_bottom = true;
    button.changed = true;
    button.refresh();
    EXPECT_EQ(pixel_at(button, 0, 63), 0xFF4040FFu);
    EXPECT_EQ(pixel_at(button, 99, 63), 0xFF4040FFu);
    EXPECT_EQ(pixel_at(button, 0, 0), 0u);

    text_t square;
    // Without a radius the 2-pixel frame reaches into the corners. No background is set, so the
    // inside stays transparent.
    square.set_size(20, 10);
    square.border_colour = 0xFFFF0000;
    square.border_width = 2;
    square.set_text("");
    square.refresh();
    EXPECT_EQ(pixel_at(square, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(pixel_at(square, 19, 5), 0xFFFF0000u);
    EXPECT_EQ(pixel_at(square, 10, 9), 0xFFFF0000u);
    EXPECT_EQ(pixel_at(square, 10, 5), 0u);
}

} // namespace
