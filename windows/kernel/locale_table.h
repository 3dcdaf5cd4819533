#pragma once

#include <cstdint>

namespace windows {

// The answer of US English (0409h) to a GetLocaleInfo type, by the type's
// low 16 bits; null for a type the table does not hold.
const char16_t* locale_answer(uint16_t lctype);

} // namespace windows
