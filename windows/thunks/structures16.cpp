#include "windows/thunks/structures16.h"

#include "windows/thunks/temp_selectors.h"

#include <cstring>

namespace windows {

namespace {

// `count` signed 16-bit values from `from` become 32-bit values at `to`.
template <size_t N, size_t M>
void widen_signed(const std::array<uint8_t, N>& in, size_t from, std::array<uint8_t, M>& out, size_t to, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        set_field<int32_t>(out, to + 4 * k, field<int16_t>(in, from + 2 * k));
}

// The low halves of `count` 32-bit values.
template <size_t N, size_t M>
void narrow_words(const std::array<uint8_t, N>& in, size_t from, std::array<uint8_t, M>& out, size_t to, size_t count)
{
    for (size_t k = 0; k < count; ++k)
        set_field<uint16_t>(out, to + 2 * k, uint16_t(field<uint32_t>(in, from + 4 * k)));
}

} // namespace

msg32_t widen_msg(const msg16_t& msg)
{
    msg32_t wide{};
    for (size_t k = 0; k < 3; ++k)
        set_field<uint32_t>(wide, 4 * k, field<uint16_t>(msg, 2 * k));
    set_field(wide, 12, field<uint32_t>(msg, 6));
    set_field(wide, 16, field<uint32_t>(msg, 10));
    widen_signed(msg, 14, wide, 20, 2);
    return wide;
}

msg16_t narrow_msg(const msg32_t& msg)
{
    msg16_t narrow{};
    narrow_words(msg, 0, narrow, 0, 3);
    set_field(narrow, 6, field<uint32_t>(msg, 12));
    set_field(narrow, 10, field<uint32_t>(msg, 16));
    narrow_words(msg, 20, narrow, 14, 2);
    return narrow;
}

rect32_t widen_rect(const rect16_t& rect)
{
    rect32_t wide{};
    widen_signed(rect, 0, wide, 0, 4);
    return wide;
}

rect16_t narrow_rect(const rect32_t& rect)
{
    rect16_t narrow{};
    narrow_words(rect, 0, narrow, 0, 4);
    return narrow;
}

point32_t widen_point(const point16_t& point)
{
    point32_t wide{};
    widen_signed(point, 0, wide, 0, 2);
    return wide;
}

point16_t narrow_point(const point32_t& point)
{
    point16_t narrow{};
    narrow_words(point, 0, narrow, 0, 2);
    return narrow;
}

createstruct16_t narrow_createstruct(const createstruct32_t& create, temp_selectors_t& selectors)
{
    createstruct16_t narrow{};
    set_field(narrow, 0, field<uint32_t>(create, 0));
    set_field<uint16_t>(narrow, 4, uint16_t(field<uint32_t>(create, 4) >> 12));
    narrow_words(create, 8, narrow, 6, 6);
    set_field(narrow, 18, field<uint32_t>(create, 32));
    for (const size_t k : {0, 1}) {
        const uint32_t text = field<uint32_t>(create, 36 + 4 * k);
        const uint32_t far_pointer = text < 0x10000 ? text : uint32_t(selectors.add(text)) << 16;
        set_field(narrow, 22 + 4 * k, far_pointer);
    }
    set_field(narrow, 30, field<uint32_t>(create, 44));
    return narrow;
}

minmaxinfo32_t widen_minmaxinfo(const minmaxinfo16_t& info)
{
    minmaxinfo32_t wide{};
    widen_signed(info, 0, wide, 0, 10);
    return wide;
}

minmaxinfo16_t narrow_minmaxinfo(const minmaxinfo32_t& info)
{
    minmaxinfo16_t narrow{};
    narrow_words(info, 0, narrow, 0, 10);
    return narrow;
}

windowpos32_t widen_windowpos(const windowpos16_t& position)
{
    windowpos32_t wide{};
    for (const size_t k : {0, 1, 6})
        set_field<uint32_t>(wide, 4 * k, field<uint16_t>(position, 2 * k));
    widen_signed(position, 4, wide, 8, 4);
    return wide;
}

windowpos16_t narrow_windowpos(const windowpos32_t& position)
{
    windowpos16_t narrow{};
    narrow_words(position, 0, narrow, 0, 7);
    return narrow;
}

drawitem16_t narrow_drawitem(const drawitem32_t& item)
{
    drawitem16_t narrow{};
    narrow_words(item, 0, narrow, 0, 11);
    set_field(narrow, 22, field<uint32_t>(item, 44));
    return narrow;
}

} // namespace windows
