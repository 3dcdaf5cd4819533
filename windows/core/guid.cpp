#include "windows/core/guid.h"

#include <cstring>

namespace windows {

bool guid_equal(const guid_t& a, const guid_t& b) { return std::memcmp(&a, &b, sizeof(guid_t)) == 0; }

zul::string_t<char> guid_to_string(const guid_t& guid)
{
    const uint8_t* const d = guid.data4;
    return zul::string_t<char>().format(
        "{0x%08x,0x%04x,0x%04x,0x%02x,0x%02x,0x%02x,0x%02x,0x%02x,0x%02x,0x%02x,0x%02x}", guid.data1, guid.data2,
        guid.data3, d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7]);
}

} // namespace windows
