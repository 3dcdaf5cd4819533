#include "machine/mouse.h"

#include "app/system_desc_values.h"
#include "cpu/i386.h"
#include "lib/exception.h"
#include "machine/system.h"
#include "video/video_system.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The pieces between occurrences of `separator`, empty ones included.
size_t split_on_char(std::string_view text, char separator, std::vector<std::string>& pieces)
{
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        pieces.emplace_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos)
            return pieces.size();
        start = end + 1;
    }
}

int digit_value(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 99;
}

// An address: optional "-", optional "+", then "0x" and hex digits or
// decimal digits; the first other character ends it.
bool parse_address(std::string_view text, uint32_t& address)
{
    size_t i = 0;
    const bool negative = i < text.size() && text[i] == '-';
    i += negative;
    i += i < text.size() && text[i] == '+';
    int base = 10;
    if (i + 1 < text.size() && text[i] == '0' && text[i + 1] == 'x') {
        base = 16;
        i += 2;
    }
    uint32_t value = 0;
    bool any = false;
    for (; i < text.size() && digit_value(text[i]) < base; ++i) {
        value = value * uint32_t(base) + uint32_t(digit_value(text[i]));
        any = true;
    }
    address = negative ? 0u - value : value;
    return any;
}

mouse_t::patch_t parse_patch(std::string_view text)
{
    std::vector<std::string> fields;
    if (split_on_char(text, ':', fields) < 2)
        throw zul::string_exception_t("Expected 2 or 3 parameters for each mouse coordinate");
    mouse_t::patch_t patch;
    if (!parse_address(fields[0], patch.address))
        throw zul::string_exception_t("Expected integer for mouse coordinate address");
    if (fields[1] != "2" && fields[1] != "4")
        throw zul::string_exception_t("Expected 2 or 4 for mouse coordinate size");
    patch.size = uint16_t(fields[1][0] - '0');
    if (fields.size() >= 3) {
        double scale;
        if (!parse_number(fields[2], scale, false))
            throw zul::string_exception_t("Expected number for scale factor");
        patch.scale = uint16_t(int64_t(std::trunc(scale * 256)));
    }
    return patch;
}

} // namespace

void mouse_t::apply_setting(std::string_view setting)
{
    if (setting == "capture")
        return;
    absolute = true;
    if (setting == "detect")
        return;
    std::vector<std::string> specifications;
    if (split_on_char(setting, ',', specifications) != 2)
        throw zul::string_exception_t("Expected two relative mouse coordinates");
    patch_x = parse_patch(specifications[0]);
    patch_y = parse_patch(specifications[1]);
}

void mouse_t::write_patch(const patch_t& patch, int32_t value)
{
    if (patch.size == 2)
        system.cpu->memory_write<0, 16>(patch.address, uint32_t(value));
    else
        system.cpu->memory_write<0, 32>(patch.address, uint32_t(value));
}

// The products are formed in 64 bits: a wide range overflows 32. A range
// maximum of 0 gives 0.
void mouse_t::write_patches()
{
    if (!patch_x.address || !patch_y.address)
        return;
    int64_t width = 320, height = 200;
    if (!system.hercules) {
        const uint64_t size = system.video->native_size();
        width = int64_t(uint32_t(size));
        height = int64_t(size >> 32);
    }
    const int64_t xv = max_x ? (int64_t(patch_x.scale) * x * width / max_x) >> 8 : 0;
    const int64_t yv = max_y ? (height * y * int64_t(patch_y.scale) / max_y) >> 8 : 0;
    write_patch(patch_x, int32_t(xv));
    write_patch(patch_y, int32_t(yv));
}
