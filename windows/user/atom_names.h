#pragma once

// Windows keeps the names of window properties and registered messages as
// string atoms: a name has at most 255 characters, and a table numbers at
// most 16,384 of them, from C000h to FFFFh. The bodies that take such names
// keep to the same bounds, so that a program asking for names without end
// holds a bounded size.

#include <cstddef>
#include <cstdint>

namespace windows {

constexpr size_t longest_atom_name = 255;
constexpr uint32_t first_string_atom = 0xC000;
constexpr size_t string_atom_count = 0x10000 - first_string_atom;

} // namespace windows
