#pragma once

// The fixed tables of the US English keyboard: MapVirtualKey's four maps,
// OemKeyScan's keys and the key names, indexed by scan code with the
// E0-prefixed codes at 80h + code.

#include <array>
#include <cstdint>
#include <string_view>

namespace windows {

// Rows by map type: 0 virtual key to scan code, 1 scan code to virtual
// key, 2 virtual key to character, 3 scan code to virtual key with the
// left and right Shift, Ctrl and Alt apart.
extern const std::array<std::array<uint8_t, 256>, 4> virtual_key_map;
// By character: the scan code low, the shift state high (1 Shift);
// FFFFFFFFh for a character no key types.
extern const std::array<uint32_t, 256> oem_scan_table;
extern const std::array<std::u16string_view, 256> key_names;

} // namespace windows
