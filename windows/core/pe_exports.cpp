// The export directory of a loaded image.

#include "windows/core/windows_process.h"

#include <algorithm>

namespace windows {

namespace {

// Ordinals and name indexes are 16 bits: no DLL exports more functions or
// names, and a damaged count would run over the image's zero pages.
constexpr uint64_t export_limit = 0x10000;

// [rva, rva + length) of the image, cut at its end; to the end for a
// length of 0.
zul::safe_buffer_t image_array(const module_t& module, uint32_t rva, uint64_t length)
{
    if (rva >= module.image.size)
        return {};
    const uint64_t rest = module.image.size - rva;
    return zul::safe_buffer_t(module.image.host + rva, length == 0 ? rest : std::min(length, rest));
}

} // namespace

void windows_process_t::pe_read_exports(module_t& module, zul::safe_buffer_t span)
{
    const uint32_t ordinal_base = span.get<uint32_t>(16);
    const uint32_t function_count = span.get<uint32_t>(20);
    const uint32_t name_count = span.get<uint32_t>(24);
    const uint32_t functions_rva = span.get<uint32_t>(28);
    const uint32_t names_rva = span.get<uint32_t>(32);
    const uint32_t name_ordinals_rva = span.get<uint32_t>(36);
    const zul::safe_buffer_t functions = image_array(module, functions_rva, 4 * uint64_t(function_count));
    const zul::safe_buffer_t names = image_array(module, names_rva, 4 * uint64_t(name_count));
    const zul::safe_buffer_t name_ordinals = image_array(module, name_ordinals_rva, 2 * uint64_t(name_count));
    const uint32_t base = module.base();

    // Every function by ordinal, so that one exported without a name can be
    // imported; a count past the array stops at the first read outside it.
    for (uint64_t index = 0; index < std::min<uint64_t>(function_count, export_limit); ++index) {
        const uint32_t rva = functions.get<uint32_t>(4 * index);
        if (rva != 0)
            module.add_export(base + rva, nullptr, uint16_t(ordinal_base + index));
    }
    zul::safe_buffer_t image(module.image.host, module.image.size);
    zul::string_t<char> name;
    for (uint64_t k = 0; k < std::min<uint64_t>(name_count, export_limit); ++k) {
        image.set_position(names.get<uint32_t>(4 * k));
        image.read_cstring(name);
        const uint16_t index = name_ordinals.get<uint16_t>(2 * k);
        const uint32_t rva = functions.get<uint32_t>(4 * uint64_t(index));
        module.add_export(base + rva, name.c_str(), uint16_t(index + ordinal_base));
    }
}

} // namespace windows
