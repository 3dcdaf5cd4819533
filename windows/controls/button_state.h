#pragma once

#include <cstdint>

namespace windows {

// The button keeps its whole state in the first dword of its window extra
// bytes, where the guest can read it with GetWindowLong(hwnd, 0).
constexpr uint32_t button_disabled = 0x01;
constexpr uint32_t button_focused = 0x04;
constexpr uint32_t button_pushed = 0x08;
constexpr uint32_t button_checked = 0x10;
constexpr uint32_t button_indeterminate = 0x20;
constexpr uint32_t button_check_bits = button_checked | button_indeterminate;

// The kinds of the low four style bits that act or draw apart.
enum button_kind_t : uint32_t {
    bs_pushbutton = 0,
    bs_defpushbutton = 1,
    bs_checkbox = 2,
    bs_autocheckbox = 3,
    bs_radiobutton = 4,
    bs_3state = 5,
    bs_auto3state = 6,
    bs_groupbox = 7,
    bs_userbutton = 8,
    bs_autoradiobutton = 9,
    bs_pushbox = 10,
    bs_ownerdraw = 11,
};

constexpr bool is_radio_kind(uint32_t kind) { return kind == bs_radiobutton || kind == bs_autoradiobutton; }
constexpr bool is_check_kind(uint32_t kind)
{
    return kind == bs_checkbox || kind == bs_autocheckbox || kind == bs_3state || kind == bs_auto3state;
}

// BM_GETCHECK: 1 checked, 2 indeterminate, 0 neither.
constexpr uint32_t button_check(uint32_t state)
{
    return (state & button_checked) ? 1 : (state & button_indeterminate) ? 2 : 0;
}

// BM_SETCHECK: any value but 1 and 2 leaves the button unchecked.
constexpr uint32_t button_with_check(uint32_t state, uint32_t check)
{
    state &= ~button_check_bits;
    return state | (check == 1 ? button_checked : check == 2 ? button_indeterminate : 0);
}

// BM_GETSTATE: the check, plus 4 pushed, plus 8 focused.
constexpr uint32_t button_reported_state(uint32_t state)
{
    return button_check(state) | ((state & button_pushed) ? 4 : 0) | ((state & button_focused) ? 8 : 0);
}

// What a click does to the state of the two automatic check kinds (the
// radio kind's walk over its group is the window procedure's); every click
// releases the push.
constexpr uint32_t button_clicked_state(uint32_t kind, uint32_t state)
{
    if (kind == bs_autocheckbox)
        state ^= button_checked;
    else if (kind == bs_auto3state)
        // Cleared, indeterminate, checked, cleared.
        state = button_with_check(state, (state & button_indeterminate) ? 1 : (state & button_checked) ? 0 : 2);
    else if (kind == bs_autoradiobutton)
        state = button_with_check(state, 1);
    return state & ~button_pushed;
}

// The check or radio image: base 1 disabled, else 2 pushed, else 0; plus
// 3 per check step.
constexpr uint32_t button_image_index(uint32_t state)
{
    const uint32_t base = (state & button_disabled) ? 1 : (state & button_pushed) ? 2 : 0;
    return base + 3 * button_check(state);
}

// WM_GETDLGCODE by kind.
constexpr uint32_t button_dialog_code(uint32_t kind)
{
    switch (kind) {
    case bs_pushbutton: return 0x20;
    case bs_defpushbutton: return 0x10;
    case bs_radiobutton:
    case bs_autoradiobutton: return 0x40;
    case bs_groupbox: return 0x100;
    default: return 0x2000;
    }
}

} // namespace windows
