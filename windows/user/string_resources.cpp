// LoadString. A block of 16 strings is one RT_STRING resource; a 32-bit
// module stores u16 lengths and UTF-16 units, a 16-bit one u8 lengths and
// ANSI bytes, and the running process's kind decides which.

#include "windows/core/cp1252.h"
#include "windows/core/module.h"
#include "windows/core/resource.h"
#include "windows/core/windows_process.h"

#include <algorithm>

namespace windows {

namespace {

// Finds one string by walking the length-prefixed entries of its resource block, decodes it to
// UTF-16 whichever way the module stores it, and copies it to the guest's buffer in the caller's
// character set. A missing block yields 0.
constexpr uint32_t rt_string = 6;

} // namespace

template <bool wide>
uint32_t windows_process_t::LoadStringAW(uint32_t hInstance, uint32_t uID, uint32_t lpBuffer, uint32_t cchBufferMax)
{
    // Blocks are numbered from 1, and only the low 16 bits of the id count: id 100 is in block
    // (100 >> 4) + 1 = 7, at index 100 & 15 = 4.
    const live_handle_t<resource_t> resource =
        find_resource<wide>(hInstance ? hInstance : system16_module, rt_string, ((uID & 0xFFFF) >> 4) + 1, 0);
    if (!resource)
        return 0;
    const zul::safe_buffer_t block = resource->module->resource_data_span(resource->data_entry_offset);
    const uint64_t size = block.size();
    uint64_t offset = 0;
    zul::string_t<char16_t> text;
    if (is_16bit) {
        // Each entry skipped takes its length byte plus its characters; a truncated block ends the
        // walk early, leaving the text empty.
        for (uint32_t k = uID & 15; k > 0 && offset < size; --k)
            offset += uint64_t(block.get<uint8_t>(offset)) + 1;
        if (offset < size) {
            const uint8_t length = block.get<uint8_t>(offset);
            const zul::safe_buffer_t characters = block.subset(offset + 1, length);
            for (uint32_t i = 0; i < length && characters.get<uint8_t>(i) != 0; ++i)
                text.push_back(cp1252_to_unicode(characters.get<uint8_t>(i)));
        }
    } else {
        // Lengths count UTF-16 units, so a string of 5 takes 2 * 5 + 2 = 12 bytes.
        for (uint32_t k = uID & 15; k > 0 && offset < size; --k)
            offset += 2 * uint64_t(block.get<uint16_t>(offset)) + 2;
        const uint16_t length = offset < size ? block.get<uint16_t>(offset) : 0;
        // Size 0 asks where the string lies in the image, unterminated.
        if (cchBufferMax == 0) {
            // The extra 2 steps over the length word to the first character.
            const uint32_t address =
                uint32_t(resource->module->resource_entry(resource->data_entry_offset)) + uint32_t(offset) + 2;
            write_guest(lpBuffer, &address, 4);
            return length;
        }
        if (offset < size) {
            const zul::safe_buffer_t units = block.subset(offset + 2, 2 * uint64_t(length));
            for (uint32_t i = 0; i < length; ++i)
                text.push_back(char16_t(units.get<uint16_t>(2 * uint64_t(i))));
        }
    }
    // Leaves a place for the terminator: a buffer of 10 reports at most 9 characters.
    return std::min(cchBufferMax - 1, put_ustring<wide>(lpBuffer, cchBufferMax, text));
}

template uint32_t windows_process_t::LoadStringAW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::LoadStringAW<true>(uint32_t, uint32_t, uint32_t, uint32_t);

} // namespace windows
