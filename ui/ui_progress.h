#pragma once

#include "ui/ui_compositor.h"
#include "ui/ui_fill_element.h"

// A framed horizontal bar of seven fills. `value` from 0 to 1 is the
// fraction done; a negative value shows a pulse block centred at |value|,
// for work of unknown length. Owners write `value` and call `update`.
class ui_progress_t : public ui_compositor_t {
public:
    ui_progress_t();

    void update() override;

    float value = 0.0f;
    ui_fill_element_t bar{0xFF3030BF};    // the part done, or the pulse block
    ui_fill_element_t track{0xFF000040};  // the part not done
    ui_fill_element_t marker{0xFF4040FF}; // the leading end of the part done
    ui_fill_element_t top{0xFF4040FF};
    ui_fill_element_t bottom{0xFF4040FF};
    ui_fill_element_t left{0xFF4040FF};
    ui_fill_element_t right{0xFF4040FF};
};
