#pragma once

#include "ui/ui_button.h"
#include "ui/ui_compositor.h"
#include "ui/ui_gradient_element.h"
#include "ui/ui_text_element.h"

// A dialog box: a title band, a body text in balanced lines and a row of
// up to three buttons on a gradient, as wide as its content between
// `min_width` and `max_width`. Button k has the id FF000000h + k; button 0
// stands rightmost and the row runs leftwards. The box has no id and no
// keyboard handling of its own: its owner places it, focuses it and turns
// the activated id into an answer.
class ui_messagebox_t : public ui_compositor_t {
public:
    static constexpr int32_t first_button_id = int32_t(0xFF000000);

    ui_messagebox_t();

    ui_messagebox_t& set_title(const char* title_text);
    ui_messagebox_t& set_text(const char* body_text);
    // A picture left of the body text (null: none); see `ui_text_element_t::set_image`.
    ui_messagebox_t& set_image(const zul::bitmap_t<unsigned int>* picture);
    // Shows the first n buttons and hides the others.
    ui_messagebox_t& set_button_count(int32_t count);
    // The visible buttons, taken to be a prefix of the three.
    int32_t button_count() const;
    int32_t preferred_width() const;

    void update() override;

    int32_t min_width = 384;
    int32_t max_width = 1024;
    ui_text_element_t title;
    ui_text_element_t body;
    ui_button_t buttons[3]{ui_button_t(first_button_id), ui_button_t(first_button_id + 1),
                           ui_button_t(first_button_id + 2)};
    ui_gradient_element_t background{0xFF000040, 0xFF101060, ui_gradient_element_t::open_top};

private:
    // Sets the title's or the body's text for wrapping at `max_width`;
    // false when it was given its own text.
    bool set_member_text(ui_text_element_t& member, const char* text, uint32_t wrap_mode);
};
