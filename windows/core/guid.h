#pragma once

// GUIDs as guest memory holds them: the interface and class identifiers of
// COM calls, compared whole and written out for traces and fatal errors.

#include "lib/string.h"

#include <cstdint>

namespace windows {

struct guid_t {
    uint32_t data1;
    uint16_t data2;
    uint16_t data3;
    uint8_t data4[8];
};
static_assert(sizeof(guid_t) == 16, "a GUID is 16 guest bytes");

bool guid_equal(const guid_t& a, const guid_t& b);
// "{0x%08x,0x%04x,0x%04x,0x%02x,...}": each field and each of the last eight
// bytes as a C literal in lower case, 66 characters in all.
zul::string_t<char> guid_to_string(const guid_t& guid);

} // namespace windows
