#pragma once

// The structures 16-bit and 32-bit bodies share, in their guest layouts
// (little-endian, packed). Widening zero-extends handles, message numbers
// and wParam and sign-extends coordinates; narrowing keeps each field's low
// bits whatever its sign.
//
//   MSG    16-bit (18 bytes): hwnd u16, message u16, wParam u16, lParam u32, time u32, pt i16 x, i16 y
//          32-bit (28 bytes): hwnd, message, wParam, lParam, time u32; pt i32 x, i32 y
//   RECT   16-bit (8): left, top, right, bottom i16; 32-bit (16): the same as i32
//   POINT  16-bit (4): x, y i16; 32-bit (8): x, y i32
//   CREATESTRUCT 16-bit (34): lpCreateParams u32, hInstance, hMenu, hwndParent u16, cy, cx, y, x i16,
//          style u32, lpszName, lpszClass far pointers, dwExStyle u32
//          32-bit (48): the same order, every field 32 bits
//   MINMAXINFO 16-bit (20): five POINTs; 32-bit (40)
//   WINDOWPOS 16-bit (14): hwnd, hwndInsertAfter u16, x, y, cx, cy i16, flags u16; 32-bit (28)
//   DRAWITEMSTRUCT 16-bit (26): seven u16 (CtlType ... hDC), RECT, itemData u32; 32-bit (48)

#include <array>
#include <cstdint>
#include <cstring>

namespace windows {

class temp_selectors_t;

// A DWORD or far pointer from its two words.
inline uint32_t joined(uint16_t high, uint16_t low) { return uint32_t(high) << 16 | low; }
// A word that stands for a signed value (a coordinate, an index), widened.
inline uint32_t sign_extended(uint16_t value) { return uint32_t(int32_t(int16_t(value))); }
// The result of a body that answers in AX alone, DX being 0.
inline uint32_t ax_result(uint32_t result) { return result & 0xFFFF; }

// A little-endian field of a guest structure held as its bytes.
template <class T, size_t N>
T field(const std::array<uint8_t, N>& bytes, size_t offset)
{
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

template <class T, size_t N>
void set_field(std::array<uint8_t, N>& bytes, size_t offset, T value)
{
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

using msg16_t = std::array<uint8_t, 18>;
using msg32_t = std::array<uint8_t, 28>;
using rect16_t = std::array<uint8_t, 8>;
using rect32_t = std::array<uint8_t, 16>;
using point16_t = std::array<uint8_t, 4>;
using point32_t = std::array<uint8_t, 8>;
using createstruct16_t = std::array<uint8_t, 34>;
using createstruct32_t = std::array<uint8_t, 48>;
using minmaxinfo16_t = std::array<uint8_t, 20>;
using minmaxinfo32_t = std::array<uint8_t, 40>;
using windowpos16_t = std::array<uint8_t, 14>;
using windowpos32_t = std::array<uint8_t, 28>;
using drawitem16_t = std::array<uint8_t, 26>;
using drawitem32_t = std::array<uint8_t, 48>;

msg32_t widen_msg(const msg16_t& msg);
msg16_t narrow_msg(const msg32_t& msg);
rect32_t widen_rect(const rect16_t& rect);
rect16_t narrow_rect(const rect32_t& rect);
point32_t widen_point(const point16_t& point);
point16_t narrow_point(const point32_t& point);
// For a 16-bit window procedure's WM_CREATE and WM_NCCREATE: hInstance
// becomes the 16-bit instance (module base >> 12), and a string pointer
// (10000h and up) a temporary selector over its 64 KiB; a smaller value
// (null, an atom) stays the offset, with selector 0.
createstruct16_t narrow_createstruct(const createstruct32_t& create, temp_selectors_t& selectors);
minmaxinfo32_t widen_minmaxinfo(const minmaxinfo16_t& info);
minmaxinfo16_t narrow_minmaxinfo(const minmaxinfo32_t& info);
windowpos32_t widen_windowpos(const windowpos16_t& position);
windowpos16_t narrow_windowpos(const windowpos32_t& position);
drawitem16_t narrow_drawitem(const drawitem32_t& item);

} // namespace windows
