/*
 * Turns marked-up UTF-8 into code points with flag bits, breaks them into lines and draws those
 * into the element's texture. New text or a new image marks the layout as pending; a box without a
 * size is laid out and fitted at once, any other at the next query or refresh. Line breaking
 * stores index ranges into code_points and sets changed, which is what makes refresh redraw.
 * Drawing goes background, frame, image, lines, and records the link rectangles that hit_test
 * searches, so a link can be hit only after it has been drawn.
 */
#include "ui/ui_text_element.h"

#include <algorithm>
#include <cmath>

#include "ui/ui_font.h"
#include "ui/ui_images.h"
#include "lib/utf.h"

namespace {

constexpr uint32_t ellipsis_code_point = 0x2026;
constexpr int32_t default_wrap_pixels = 1280;

// Line feeds count as spaces too, so code that must tell them apart has to ask is_line_feed first.
bool is_space(uint32_t entry)
{
    uint32_t c = entry & ui_text_element_t::code_point_mask;
    return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_line_feed(uint32_t entry)
{
    return (entry & ui_text_element_t::code_point_mask) == '\n';
}

// What an entry draws: an image of the UI set, a font record, or nothing.
struct glyph_t {
    const zul::bitmap_t<unsigned int>* image = nullptr;
    const ui_font_glyph_t* record = nullptr;

    int32_t advance() const { return image ? int32_t(image->width) : record ? record->advance : 0; }
    int32_t width() const { return image ? int32_t(image->width) : record ? record->width : 0; }
    int32_t height() const { return image ? int32_t(image->height) : record ? record->height : 0; }
};

// An image slot wins over the font. A code in the image range whose slot is empty falls through to
// the font lookup, and an entry found in neither draws nothing and advances by 0.
glyph_t resolve(uint32_t entry)
{
    uint32_t slot;
    if (ui_text_element_t::image_glyph_index(entry, slot) && ui_images[slot])
        return {ui_images[slot].get(), nullptr};
    uint16_t record;
    if (ui_text_element_t::font_glyph_index(entry, record))
        return {nullptr, &ui_font_record(record)};
    return {};
}

// Copies the picture's pixels that are not fully transparent, clipped to
// the texture.
void draw_picture(const zul::bitmap_t<unsigned int>& picture, int32_t left, int32_t top, uint32_t* pixels,
                  uint32_t pitch, int32_t w, int32_t h)
{
    for (uint32_t row = 0; row < picture.height; ++row) {
        int32_t py = top + int32_t(row);
        if (py < 0 || py >= h)
            continue;
        const unsigned int* in = picture.row(row);
        for (uint32_t column = 0; column < picture.width; ++column) {
            int32_t px = left + int32_t(column);
            // The alpha sits in the top byte, so this compares it with zero. Pixels replace what
            // is there without blending, and partial alpha goes into the texture unchanged.
            if (px >= 0 && px < w && in[column] >= 0x01000000)
                pixels[size_t(py) * pitch + size_t(px)] = in[column];
        }
    }
}

// Rounds down so that a wrap limit never claims more room than the pixels give, while pixels_up
// rounds up so that a box holds all of its text. At scale 1.5, 100 pixels are 66 units, and 67
// units need 101 pixels.
int32_t units(int32_t pixels, float scale)
{
    return int32_t(std::floor(float(pixels) / scale));
}

int32_t pixels_up(int32_t units, float scale)
{
    return int32_t(std::ceil(float(units) * scale));
}

} // namespace

ui_text_element_t::ui_text_element_t() : ui_element_t(ui_kind_texture)
{
    build_ui_font_index();
}

bool ui_text_element_t::image_glyph_index(uint32_t entry, uint32_t& slot)
{
    // Codes E800h to EFFFh carry the slot in their low 11 bits: E805h is slot 5. The flag bits lie
    // above both masks. The slot is left untouched when the answer is false.
    if ((entry & 0xF800) != 0xE800 || (entry & 0x7FF) >= ui_image_slots)
        return false;
    slot = entry & 0x7FF;
    return true;
}

bool ui_text_element_t::font_glyph_index(uint32_t entry, uint16_t& record)
{
    uint32_t c = entry & code_point_mask;
    // Index value 0 means that the font has no glyph, so record 0 can't be reached through a code
    // point. The range test comes first because it guards the array access.
    if (c > 0xFFFF || ui_font_index[c] == 0)
        return false;
    record = ui_font_index[c];
    return true;
}

int32_t ui_text_element_t::glyph_advance(uint32_t entry)
{
    return resolve(entry).advance();
}

int32_t ui_text_element_t::glyph_width(uint32_t entry)
{
    return resolve(entry).width();
}

int32_t ui_text_element_t::glyph_height(uint32_t entry)
{
    return resolve(entry).height();
}

// A single pass over the bytes, with the current underline and link flags added to each entry as
// it is stored. Marks themselves leave no entry, so indices into code_points don't match byte
// offsets in the text.
void ui_text_element_t::set_text(const std::string& new_text)
{
    text = new_text;
    code_points.clear();
    link_targets.clear();
    const char* base = text.c_str();
    size_t length = text.size();
    uint32_t underline = 0;
    uint32_t link = 0;
    bool in_target = false;
    std::string target;
    for (size_t i = 0; i < length;) {
        char c = base[i];
        char next = base[i + 1]; // the terminating NUL at the end
        if (c == '*' && next == '[') {
            target.clear();
            // Link text is underlined as well, whatever the underline marks say. Both flags stay
            // on until the closing mark.
            link = underline_bit | link_bit;
            in_target = false;
            i += 2;
            continue;
        }
        if (link) {
            // Tested before the target bytes are gathered, so the closing mark ends a link in its
            // shown part and in its target alike. Only here is a target stored; a link that is
            // never closed has none.
            if (c == ']' && next == '*') {
                link_targets.push_back(target);
                link = 0;
                i += 2;
                continue;
            }
            // Drops what the shown part had gathered and collects raw bytes from here on, which
            // aren't displayed. "*[Help~topic]*" shows Help and stores the target topic.
            if (c == '~') {
                target.clear();
                if (i + 1 < length)
                    target.push_back(next);
                in_target = true;
                i += 2;
                continue;
            }
            if (in_target) {
                target.push_back(c);
                ++i;
                continue;
            }
        }
        // The plain setting turns off these marks only; links are still recognised. In "*_O_*K"
        // the first pair sets the flag, O is stored with it, the second pair clears it and K is
        // stored without.
        if (!plain && ((c == '*' && next == '_') || (c == '_' && next == '*'))) {
            underline = c == '*' ? underline_bit : 0;
            i += 2;
            continue;
        }
        const char* at = base + i;
        // The decoder moves the pointer past the bytes it used, and that distance drives the loop,
        // so it has to advance by at least one byte each time.
        uint32_t code_point = zul::decode_utf8(at);
        size_t consumed = size_t(at - (base + i));
        // A link without "~" targets what it shows, every byte of it.
        if (link)
            target.append(base + i, consumed);
        i += consumed;
        uint32_t slot;
        // Neither glyph lookup is meant for codes above FFFFh, and an image of width 0 would show
        // nothing, so both become a visible question mark.
        if (code_point > 0xFFFF ||
            (image_glyph_index(code_point, slot) && ui_images[slot] && ui_images[slot]->width == 0))
            code_point = '?';
        // Leading spaces and line feeds are dropped here and trailing ones after the loop, so the
        // first entry, if there is one, is never a space.
        if (is_space(code_point) && code_points.empty())
            continue;
        code_points.push_back(code_point | underline | link);
    }
    while (!code_points.empty() && is_space(code_points.back()))
        code_points.pop_back();
    layout_pending = true;
    // An unsized box has to be measured now, because its size comes from the text. Once fitted it
    // counts as sized, and later texts wrap inside it.
    if (width == 0 || height == 0) {
        layout();
        fit_to_text();
    }
}

void ui_text_element_t::set_image(const zul::bitmap_t<unsigned int>* picture)
{
    // Only the pointer is compared: new pixels behind the same pointer don't cause a redraw.
    if (picture == image)
        return;
    image = picture;
    layout_pending = true;
    changed = true;
    if (width == 0 || height == 0) {
        layout();
        fit_to_text();
    }
}

void ui_text_element_t::break_lines(int32_t wrap_pixels)
{
    int32_t limit = units(wrap_pixels, scale);
    lines.clear();
    // Set before the early return, so that removing all text also leads to a redraw.
    changed = true;
    size_t count = code_points.size();
    if (count == 0)
        return;
    auto advance = [this](size_t k) { return glyph_advance(code_points[k]); };
    int32_t ellipsis_advance = glyph_advance(ellipsis_code_point);

    for (size_t i = 0; i < count;) {
        // Each further line feed of a run gives a blank line of half height.
        if (i + 1 < count && is_line_feed(code_points[i]) && is_line_feed(code_points[i + 1])) {
            lines.push_back({glyph_advance(' '), glyph_height(' ') / 2, uint32_t(i), uint32_t(i), false});
            ++i;
            continue;
        }
        // A single line feed is consumed here and merely separates two lines. For A, two line
        // feeds and B, the branch above takes the first feed as a blank line and this loop skips
        // the second.
        while (i < count && is_space(code_points[i]))
            ++i;
        if (i >= count)
            break;
        size_t start = i, end = i;
        bool ellipsis = false;
        if (limit == 0) {
            while (end < count && !is_line_feed(code_points[end]))
                ++end;
        } else {
            int32_t x = 0;
            bool overflow = false;
            while (end < count && !is_line_feed(code_points[end])) {
                int32_t a = advance(end);
                // x already holds the spacing after the previous entries, so the test covers the
                // gaps between entries but not one after the last. With limit 20, advances of 8
                // and spacing 2, two entries take 18 and the third would reach 28.
                if (x + a > limit) {
                    overflow = true;
                    break;
                }
                x += a + letter_spacing;
                ++end;
            }
            if (overflow && wrap_mode != wrap_ellipsis) {
                size_t overflow_at = end, brk = end;
                // If the entry that overflows is a space, the word before it fits whole and the
                // line ends there. Otherwise the search goes back to the nearest space, hyphen or
                // slash, which stays on this line: when "red-blue" overflows at u, the line is
                // "red-" and the next starts at b.
                if (!is_space(code_points[overflow_at]))
                    for (size_t k = overflow_at; k > start; --k) {
                        uint32_t c = code_points[k - 1] & code_point_mask;
                        if (c == '\\' || c == '-' || c == '/' || is_space(c)) {
                            brk = k;
                            break;
                        }
                    }
                end = brk;
                while (end > start && is_space(code_points[end - 1]))
                    --end;
                if (end == start)
                    end = overflow_at; // a word longer than the line is cut
                if (end == start)
                    end = start + 1; // a line takes at least one entry
            } else if (overflow) {
                // Keep the most entries that leave room for the ellipsis.
                size_t fit = end - start, kept = fit;
                // With limit 50, advances of 10, no spacing and an ellipsis of 15, five entries
                // fit. Five and four with the ellipsis need 65 and 55, three need 45, so three are
                // kept.
                for (size_t m = fit; m >= 2; --m) {
                    int32_t total = ellipsis_advance;
                    for (size_t k = start; k < start + m; ++k)
                        total += advance(k) + letter_spacing;
                    if (total <= limit) {
                        kept = m;
                        break;
                    }
                }
                end = start + kept;
                while (end > start && is_space(code_points[end - 1]))
                    --end;
                ellipsis = true;
            }
        }
        int32_t line_width = 0, line_height = 0;
        for (size_t k = start; k < end; ++k) {
            line_width += advance(k) + letter_spacing;
            line_height = std::max(line_height, glyph_height(code_points[k]));
        }
        // Spacing belongs between entries only, so the last one is taken back: three advances of 8
        // with spacing 1 add up to 27 and give a width of 26.
        if (end > start)
            line_width -= letter_spacing;
        if (ellipsis) {
            line_width += ellipsis_advance;
            line_height = std::max(line_height, glyph_height(ellipsis_code_point));
        }
        lines.push_back({line_width, line_height, uint32_t(start), uint32_t(end - 1), ellipsis});
        // Ellipsis mode shows one line, so whatever follows a line feed isn't laid out either.
        if (wrap_mode == wrap_ellipsis)
            break;
        // The next line starts where this one ended, and any spaces trimmed there are skipped at
        // the top. Because end lies beyond start in the modes that get here, each round makes
        // progress.
        i = end;
    }
}

void ui_text_element_t::layout()
{
    layout_pending = false;
    // An explicit wrap width wins over the box width, and the default serves a box that has
    // neither. The image's share is taken off, and at scale 1 the minimum of 1 avoids passing 0,
    // which would turn wrapping off.
    int32_t full = wrap_width ? int32_t(wrap_width) : width ? width : default_wrap_pixels;
    full = std::max(full - pixels_up(image_room(), scale), 1);
    break_lines(full);
    if (wrap_mode != wrap_balanced)
        return;
    // The narrowest width, in one-pixel steps, that needs no more height
    // than the full one; each try jumps down to the widest line it gave.
    constexpr int32_t narrowest = 10;
    auto [w0, h0] = lines_size();
    int32_t best = pixels_up(w0, scale);
    int32_t target = pixels_up(h0, scale);
    for (;;) {
        // Say the full pass gives a widest line of 280: the next try is 279. If that keeps the
        // height with a widest line of 200, the try after it is 199, and if that one grows taller,
        // 200 wins. The clamp keeps tries at 10 or more, so the loop ends.
        int32_t attempt = std::max(best, narrowest + 1) - 1;
        break_lines(attempt);
        auto [w, h] = lines_size();
        if (attempt == narrowest || pixels_up(h, scale) != target)
            break;
        best = std::min(attempt, pixels_up(w, scale));
    }
    // The last try left its own line breaks behind, so one more pass restores those of the best
    // width.
    break_lines(best);
}

std::pair<int32_t, int32_t> ui_text_element_t::lines_size()
{
    // Starting one spacing below zero cancels the one added after the last line: two lines of
    // height 16 with spacing 4 give 36.
    int32_t widest = 0, total = -line_spacing;
    for (const text_line_t& line : lines) {
        widest = std::max(widest, line.width);
        total += line.height + line_spacing;
    }
    return {widest, total};
}

std::pair<int32_t, int32_t> ui_text_element_t::text_size()
{
    if (layout_pending)
        layout();
    auto [widest, total] = lines_size();
    if (!image)
        return {widest, total};
    return {image_room() + widest, std::max(total, int32_t(image->height))};
}

std::pair<int32_t, int32_t> ui_text_element_t::pixel_size()
{
    auto [w, h] = text_size();
    return {pixels_up(w, scale), pixels_up(h, scale)};
}

void ui_text_element_t::fit_to_text()
{
    auto [w, h] = pixel_size();
    // Empty text measures 0, and a box of 0 would count as unsized again at the next change.
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (w != width || h != height) {
        width = w;
        height = h;
        changed = true;
        // The wrap limit may follow the box width, so the lines are laid out again for the new
        // size.
        update();
    }
}

std::pair<int32_t, int32_t> ui_text_element_t::text_origin()
{
    auto [widest, block] = text_size();
    // The room is negative when the text is larger than the box, and centred or right-aligned text
    // then starts before the left edge. A box of 200 pixels at scale 2 has 100 units; text 60 wide
    // leaves 40, so centring starts at 20.
    int32_t room_x = units(width, scale) - widest, room_y = units(height, scale) - block;
    int32_t ox = h_align == align_centre ? room_x / 2 : h_align == align_right ? room_x : 0;
    int32_t oy = v_align == align_top ? 0 : v_align == align_middle ? room_y / 2 : room_y;
    return {ox, oy};
}

std::pair<int32_t, int32_t> ui_text_element_t::text_origin_px()
{
    auto [ox, oy] = text_origin();
    return {int32_t(std::floor(float(ox) * scale)), int32_t(std::floor(float(oy) * scale))};
}

bool ui_text_element_t::refresh()
{
    if (layout_pending)
        layout();
    if (!changed)
        return false;
    // Rounds up so that a partly covered last texel is still there: 101 pixels at scale 2 need 51
    // texels.
    auto w = int32_t(std::ceil(float(width) / scale));
    auto h = int32_t(std::ceil(float(height) / scale));
    ui_texture_t::lock_t lock(*get_texture(), uint32_t(std::max(w, 0)), uint32_t(std::max(h, 0)));
    // The changed flag is still set here, so a later refresh tries again.
    if (!lock.pixels)
        return false;
    changed = false;
    // Resizing leaves the old content undefined, so the whole texture is filled before anything is
    // drawn on it.
    fill_pixels(lock.pixels, lock.pitch, w, h, background);
    if (border_colour && border_width) {
        if (corner_radius)
            draw_rounded_frame(lock.pixels, lock.pitch, w, h);
        else
            draw_square_frame(lock.pixels, lock.pitch, w, h);
    }
    if (image)
        draw_image(lock.pixels, lock.pitch, w, h);
    if (lines.empty())
        return image != nullptr;
    draw_lines(lock.pixels, lock.pitch, w, h);
    return true;
}

void ui_text_element_t::draw_image(uint32_t* pixels, uint32_t pitch, int32_t w, int32_t h)
{
    auto [ox, oy] = text_origin();
    // text_size is at least as high as the image, so this offset inside the block is never
    // negative.
    int32_t top = oy + (text_size().second - int32_t(image->height)) / 2;
    draw_picture(*image, ox, top, pixels, pitch, w, h);
}

void ui_text_element_t::draw_lines(uint32_t* pixels, uint32_t pitch, int32_t w, int32_t h)
{
    constexpr uint32_t link_colour = 0xFFFFFF00;
    auto put = [&](int32_t px, int32_t py, uint32_t value) {
        if (px >= 0 && px < w && py >= 0 && py < h)
            pixels[size_t(py) * pitch + size_t(px)] = value;
    };
    // Beside an image the lines align within their own block.
    auto [ox, oy] = text_origin();
    auto [lines_width, lines_height] = lines_size();
    int32_t area_left = image ? ox + image_room() : 0;
    int32_t area_width = image ? lines_width : w;
    int32_t y = image ? oy + (text_size().second - lines_height) / 2 : oy;
    link_areas.clear();
    int32_t highlighted = hover ? hovered_link : -1;
    // Links are numbered in drawing order. The counter and previous_link outlive the line loop, so
    // a link wrapped over two lines keeps one number and gets two areas.
    int32_t link = -1;
    bool previous_link = false;
    uint8_t coverage[256];

    for (const text_line_t& line : lines) {
        int32_t x = area_left + (h_align == align_centre ? (area_width - line.width) / 2
                                 : h_align == align_right ? area_width - line.width
                                                          : 0);
        int32_t left = -1, right = 0;
        // An empty line has `last` one below `first`, which may wrap.
        size_t end = line.first + size_t(uint32_t(line.last + 1 - line.first));
        for (size_t k = line.first; k < end + (line.ellipsis ? 1 : 0); ++k) {
            bool extra = k == end;
            uint32_t e = extra ? ellipsis_code_point : code_points[k];
            bool next_underlined = k + 1 < end && (code_points[k + 1] & underline_bit);
            glyph_t glyph = resolve(e);
            int32_t a = glyph.advance() + letter_spacing;
            int32_t gw = glyph.width(), gh = glyph.height();
            if (e & link_bit) {
                if (!previous_link)
                    ++link;
                if (left == -1)
                    left = x;
                right = x + a - letter_spacing;
            } else if (left != -1) {
                // Each run gets its own area, so that two links on one line
                // answer for themselves.
                link_areas.push_back({left, y, right, y + line.height, link});
                left = -1;
            }
            previous_link = e & link_bit;
            if (!is_line_feed(e)) {
                int32_t top = y + line.height / 2 - gh / 2;
                if (glyph.image) {
                    draw_picture(*glyph.image, x, top, pixels, pitch, w, h);
                } else if (glyph.record) {
                    const ui_font_glyph_t& record = *glyph.record;
                    uint32_t c = (e & link_bit) && link == highlighted ? link_colour : colour;
                    uint32_t rgb = c & 0x00FFFFFF;
                    const uint8_t* data = ui_font.coverage + record.data_offset;
                    int32_t columns = std::clamp(record.width, 0, int32_t(sizeof coverage));
                    // When the next entry is underlined too, the underline runs on through the
                    // full advance, letter spacing included, so that no gap shows between them.
                    int32_t line_end = x + std::max(record.x_offset, 0) + (next_underlined ? a : gw);
                    // The glyph's columns that fall inside the texture.
                    int32_t ink_left = x + record.x_offset;
                    // An ink_left of -3 skips the first three columns. With a texture 100 wide and
                    // an ink_left of 95, at most five columns are drawn.
                    int32_t first = std::max(0, -ink_left), stop = std::min(columns, w - ink_left);
                    for (int32_t r = 0; r < record.height; ++r) {
                        // Each decoded row yields the start of the next, so rows above or below
                        // the texture have to be decoded before they are skipped.
                        data = decode_ui_font_row(data, columns, coverage);
                        int32_t py = top + r;
                        if (py < 0 || py >= h)
                            continue;
                        uint32_t* out = pixels + size_t(py) * pitch + ink_left;
                        // Shifting by 25 doubles the coverage into the alpha byte: 100 becomes
                        // alpha 200, and 127 is the largest value that fits.
                        for (int32_t column = first; column < stop; ++column)
                            if (coverage[column])
                                out[column] = uint32_t(coverage[column]) << 25 | rgb;
                        if ((e & underline_bit) && (r == gh - 5 || r == gh - 4))
                            for (int32_t px = x; px < line_end; ++px)
                                put(px, py, c | 0xFF000000);
                    }
                }
            }
            x += a;
        }
        // Closes the area of a link that runs up to the end of the line.
        if (left != -1)
            link_areas.push_back({left, y, right, y + line.height, link});
        y += line.height + line_spacing;
    }
}

int32_t ui_text_element_t::hit_test(int32_t px, int32_t py)
{
    if (layout_pending)
        layout();
    // A previous hit stored the link id in this element, so it is taken back before testing again.
    if (id == ui_link_id)
        id = -1;
    hovered_link = -1;
    // Hidden and disabled elements let the pointer through, links included.
    if (!visible || disabled)
        return -1;
    // Id 0 claims the whole box before the links are looked at, so links in such an element don't
    // answer.
    if (px >= x && px < x + width && py >= y && py < y + height && id == 0)
        return 0;
    if (link_areas.empty())
        return -1;
    // Takes the pixel's centre into texels, the unit of the link areas: at scale 2, offset 5 gives
    // 5.5 / 2 and so texel 2.
    auto tx = int32_t(std::floor((float(px - x) + 0.5f) / scale));
    auto ty = int32_t(std::floor((float(py - y) + 0.5f) / scale));
    for (const link_area_t& area : link_areas) {
        if (tx < area.left || tx >= area.right || ty < area.top || ty >= area.bottom)
            continue;
        // A link that was never closed is drawn and has an area but no stored target, so the
        // element answers with its own id.
        if (area.link < 0 || size_t(area.link) >= link_targets.size())
            return id;
        hovered_link = area.link;
        id = ui_link_id;
        return ui_link_id;
    }
    return -1;
}
