#pragma once

// Where the menu and dialog template readers take their fields from: a
// resource's bounded bytes, or guest memory read field by field (a page
// that cannot be read faults in the guest). Offsets count from the
// template's start.

#include "lib/safe_buffer.h"

#include <cstdint>

namespace windows {

struct span_template_source_t {
    const zul::safe_buffer_t& data;
    uint8_t u8(uint64_t at) const { return data.get<uint8_t>(at); }
    uint16_t u16(uint64_t at) const { return data.get<uint16_t>(at); }
    uint32_t u32(uint64_t at) const { return data.get<uint32_t>(at); }
};

// `read` is (address, destination, size), the process's checked copy.
template <class Read>
struct guest_template_source_t {
    Read read;
    uint32_t address;

    template <class T>
    T value(uint64_t at) const
    {
        T field;
        read(uint32_t(address + at), &field, uint32_t(sizeof field));
        return field;
    }
    uint8_t u8(uint64_t at) const { return value<uint8_t>(at); }
    uint16_t u16(uint64_t at) const { return value<uint16_t>(at); }
    uint32_t u32(uint64_t at) const { return value<uint32_t>(at); }
};

} // namespace windows
