/*
 * Recognises 16-bit and 32-bit Windows executables by the MZ signature, the new-header offset
 * stored at byte 60 and the signature found at that offset.
 */
#include "windows/kernel/windows_image.h"

#include <cstdint>

namespace windows {

namespace {

constexpr uint16_t mz_signature = 0x5A4D;
constexpr uint16_t ne_signature = 0x454E;
constexpr uint32_t pe_signature = 0x00004550;
constexpr uint16_t ne_relocation_offset = 0x40;

} // namespace

// The new-header offset is added in 32 bits, as the real loaders do.
bool is_ne_image(const zul::safe_buffer_t& image)
{
    if (image.get<uint16_t>(0) != mz_signature || image.get<uint16_t>(24) != ne_relocation_offset)
        return false;
    const uint32_t header = image.get<uint32_t>(60);
    if (image.size() <= uint32_t(header + 64))
        return false;
    return image.get<uint16_t>(header) == ne_signature;
}

bool is_pe_image(const zul::safe_buffer_t& image)
{
    if (image.get<uint16_t>(0) != mz_signature)
        return false;
    const uint32_t header = image.get<uint32_t>(60);
    // The buffer must reach past the signature and the 20 bytes counted from it: with a header at
    // 80h (128), 148 bytes are refused and 149 pass.
    if (image.size() <= uint32_t(header + 20))
        return false;
    return image.get<uint32_t>(header) == pe_signature;
}

bool is_windows_image(const zul::safe_buffer_t& image) { return is_ne_image(image) || is_pe_image(image); }

} // namespace windows
