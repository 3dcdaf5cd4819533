/*
 * Sizes and arranges a dialog around its title, body and buttons. The setters change a member and
 * then call `update`, which does all the layout: it measures the parts, limits the box width,
 * wraps the body to that width and only then derives the height and the positions. Button changes
 * made directly on a button need a call of the box's `update` to show in the layout.
 */
#include "ui/ui_messagebox.h"

#include <algorithm>

namespace {

constexpr int32_t margin = 24;       // around the body and between buttons
constexpr int32_t button_gap = 36;   // between the body and the buttons
constexpr int32_t band_padding = 24; // added to the title's height
constexpr int32_t button_padding = 104;

void place_sized(ui_element_t& element, int32_t x, int32_t y, int32_t width, int32_t height)
{
    element.x = x;
    element.y = y;
    element.set_size(width, height);
}

// Lines are laid out before they are measured.
int32_t measured_width(ui_text_element_t& text)
{
    return text.pixel_size().first;
}

} // namespace

ui_messagebox_t::ui_messagebox_t() : ui_compositor_t(100, 100)
{
    title.background = 0xFF4040FF;
    title.colour = 0xFFFFFFFF;
    title.v_align = ui_text_element_t::align_middle;
    update();
}

ui_messagebox_t& ui_messagebox_t::set_title(const char* title_text)
{
    if (set_member_text(title, title_text, ui_text_element_t::wrap_ellipsis))
        update();
    return *this;
}

ui_messagebox_t& ui_messagebox_t::set_text(const char* body_text)
{
    if (set_member_text(body, body_text, ui_text_element_t::wrap_balanced))
        update();
    return *this;
}

bool ui_messagebox_t::set_member_text(ui_text_element_t& member, const char* text, uint32_t wrap_mode)
{
    // Given its own text back, the box stays as it is.
    if (text == member.text.c_str())
        return false;
    member.wrap_mode = wrap_mode;
    // The last `update` left the wrap width at the size of the old content; a new text must be
    // measured at the widest first.
    member.wrap_width = uint32_t(max_width);
    member.layout_pending = true;
    member.changed = true;
    member.set_text(text);
    return true;
}

ui_messagebox_t& ui_messagebox_t::set_image(const zul::bitmap_t<unsigned int>* picture)
{
    if (picture == body.image)
        return *this;
    // The body is measured afresh at the widest the box allows.
    body.wrap_width = uint32_t(max_width);
    body.set_image(picture);
    update();
    return *this;
}

ui_messagebox_t& ui_messagebox_t::set_button_count(int32_t count)
{
    for (int32_t k = 0; k < 3; ++k)
        buttons[k].set_visible(count > k);
    update();
    return *this;
}

int32_t ui_messagebox_t::button_count() const
{
    if (!buttons[0].visible)
        return 0;
    if (!buttons[1].visible)
        return 1;
    return buttons[2].visible ? 3 : 2;
}

// Works from the sizes the last `update` stored, and gives 0 without buttons, however wide the
// body is.
int32_t ui_messagebox_t::preferred_width() const
{
    if (!buttons[0].visible)
        return 0;
    int32_t row = buttons[0].width;
    if (buttons[1].visible) {
        row += margin + buttons[1].width;
        if (buttons[2].visible)
            row += margin + buttons[2].width;
    }
    return std::max(row, body.width) + button_padding;
}

// The order matters: the body's height depends on its wrap width, which depends on the box width.
// `width` and `height` are assigned directly, since `set_size` would call this method again.
void ui_messagebox_t::update()
{
    // Measure the title band, the body and the button row.
    auto [title_width, title_height] = title.pixel_size();
    int32_t band = title.code_points.empty() ? 0 : title_height + band_padding;
    int32_t body_width = measured_width(body);

    int32_t count = buttons[0].visible ? button_count() : 0;
    int32_t button_width = 0;
    // All shown buttons share the widest one's size: labels of 100 and 60 both give 204.
    for (int32_t k = 0; k < count; ++k)
        button_width = std::max(button_width, measured_width(buttons[k].label) + button_padding);
    for (int32_t k = 0; k < count; ++k)
        buttons[k].set_size(button_width, buttons[k].height);
    // Two buttons of 204 take (204 + 24) * 2 - 24 = 432; the subtraction drops the gap after the
    // last one.
    int32_t row = count ? (button_width + margin) * count - margin : 0;

    // With a title of 300 and a body of 500 this row gives 500 + 48 = 548.
    int32_t w = std::max({row, title_width, body_width}) + 2 * margin;
    if (w < min_width)
        w = min_width;
    else if (w > max_width)
        w = max_width;
    width = w;

    // Wrap the body to the box, then measure it again.
    body.wrap_width = uint32_t(w - 2 * margin);
    body.layout_pending = true;
    body.changed = true;
    body.layout();
    // The first measurement no longer holds, as wrapping can make the body narrower and taller.
    auto [bw, bh] = body.pixel_size();

    // A body of 88 under a band of 68 needs 204. Buttons 60 high add 96 for a total of 300; they
    // start at 216 and leave the margin of 24 below them.
    int32_t h = bh + band + 2 * margin;
    if (count >= 1)
        h += buttons[0].height + button_gap;
    height = h;

    uint8_t open = band ? ui_gradient_element_t::open_top : 0;
    if (background.open_edges != open) {
        background.open_edges = open;
        background.changed = true;
    }
    background.set_size(w, h);

    title.set_visible(band != 0);
    if (band) {
        title.x = 0;
        title.set_size(w, band);
    }
    place_sized(body, w / 2 - bw / 2, band + margin, bw, bh);

    if (count >= 1) {
        int32_t y = band + margin + bh + button_gap;
        int32_t b0 = buttons[0].width;
        if (count == 1) {
            // In a box of 548 a button of 204 lands at 274 + 102 - 204 = 172, with 172 free on its
            // right too.
            buttons[0].x = w / 2 + b0 / 2 - b0;
        } else {
            int32_t run = b0 + margin + buttons[1].width;
            if (count == 3)
                run += margin + buttons[2].width;
            // Button 0 goes to the right end of the centred run: two of 204 in 548 stand at 286
            // and 58, with 58 free on both sides.
            buttons[0].x = w / 2 + run / 2 - b0;
            buttons[1].x = buttons[0].x - margin - buttons[1].width;
            // With two buttons this places the hidden third left of the run, where it does not
            // show.
            buttons[2].x = buttons[1].x - margin - buttons[2].width;
        }
        for (ui_button_t& button : buttons)
            button.y = y;
    }
    changed = true;
    children = {&background, &title, &body, &buttons[0], &buttons[1], &buttons[2]};
}
