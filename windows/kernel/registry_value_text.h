#pragma once

// The value text grammar shared by the registry file and the game
// definitions, with the file reader's view of why a text was refused.

#include "windows/kernel/registry.h"

namespace windows {

enum class value_text_t : uint8_t {
    read,
    refused,
    // A quoted string that reached the end of the text.
    unterminated,
};

// The units 09h-0Dh and 20h; a unit is tested whole.
template <typename C>
bool is_registry_blank(C c)
{
    const auto unit = uint32_t(std::make_unsigned_t<C>(c));
    return unit == 0x20 || (unit >= 0x09 && unit <= 0x0D);
}

template <typename C>
void skip_registry_blanks(zul::parse_buffer_t<C>& text)
{
    while (!text.at_end() && is_registry_blank(text.peek()))
        text.advance();
}

template <typename C>
value_text_t parse_value_text(registry_t::value_t& value, zul::parse_buffer_t<C>& text);

extern template value_text_t parse_value_text<char>(registry_t::value_t&, zul::parse_buffer_t<char>&);
extern template value_text_t parse_value_text<char16_t>(registry_t::value_t&, zul::parse_buffer_t<char16_t>&);

} // namespace windows
