#pragma once

#include <cstdint>

namespace windows {

// The non-client parts a control's style asks for, taken off a rectangle
// (left, top, right, bottom): a thick or dialog frame 3 pixels, a border 2
// more, a scroll bar 16 on its side.
constexpr void inset_frame_for_style(uint32_t style, int32_t* rect)
{
    constexpr uint32_t border = 0x00800000, dlgframe = 0x00400000, thickframe = 0x00040000;
    constexpr uint32_t vscroll = 0x00200000, hscroll = 0x00100000;
    // In 32-bit wrap-around, as the window's own edges are: a window may
    // lie anywhere, 7FFFFFFFh included.
    const auto move = [](int32_t& edge, int32_t by) { edge = int32_t(uint32_t(edge) + uint32_t(by)); };
    int32_t inset = (style & (thickframe | dlgframe)) ? 3 : 0;
    if (style & border)
        inset += 2;
    move(rect[0], inset);
    move(rect[1], inset);
    move(rect[2], -inset);
    move(rect[3], -inset);
    if (style & vscroll)
        move(rect[2], -16);
    if (style & hscroll)
        move(rect[3], -16);
}

} // namespace windows
