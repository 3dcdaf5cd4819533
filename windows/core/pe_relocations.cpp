// Base relocations of an image that did not land at its ImageBase.

#include "windows/core/windows_process.h"

#include "cpu/guest_access.h"
#include "cpu/i386.h"
#include "lib/exception.h"
#include "board/system.h"

namespace windows {

namespace {

enum relocation_type_t : uint32_t {
    absolute = 0,
    high = 1,
    low = 2,
    high_low = 3,
    high_adjust = 4,
};

// The targets lie inside the image: the CPU's accessors would reach any
// guest address, another module's included.
void check_target(const module_t& module, uint64_t rva, uint32_t width)
{
    if (rva + width > module.image.size)
        throw zul::safe_buffer_error_t("Out of bounds reading size %u from offset %llu/%u", width,
                                       (unsigned long long)rva, module.image.size);
}

template <unsigned bits, unsigned mode>
void add_at(i386::i386_t& cpu, const module_t& module, uint64_t rva, uint32_t addend)
{
    check_target(module, rva, bits / 8);
    const uint32_t target = module.base() + uint32_t(rva);
    i386::guest_write<bits, mode>(cpu, target, i386::guest_read<bits, mode>(cpu, target) + addend);
}

// Mode 4 for a flat CPU, 0 for a paged one.
template <unsigned mode>
void relocate(system_t& machine, i386::i386_t& cpu, const module_t& module, uint32_t delta, zul::safe_buffer_t& span)
{
    while (span.position() < span.size()) {
        const uint32_t page = span.read<uint32_t>();
        const uint32_t block_size = span.read<uint32_t>();
        // A size below 8 wraps to one that does not fit.
        const zul::safe_buffer_t entries = span.read_subset(uint32_t(block_size - 8));
        const uint64_t count = entries.size() / 2;
        for (uint64_t k = 0; k < count; ++k) {
            const uint16_t entry = entries.get<uint16_t>(2 * k);
            const uint64_t rva = uint64_t(page) + (entry & 0xFFF);
            switch (const uint32_t type = entry >> 12) {
            case absolute:
                break;
            case high:
                add_at<16, mode>(cpu, module, rva, delta >> 16);
                break;
            case low:
                add_at<16, mode>(cpu, module, rva, delta);
                break;
            case high_low:
                add_at<32, mode>(cpu, module, rva, delta);
                break;
            case high_adjust: {
                // The next slot holds the signed low half of the 32-bit value;
                // the new high half is rounded from the whole sum.
                ++k;
                const int16_t low_half = int16_t(entries.get<uint16_t>(2 * k));
                check_target(module, rva, 2);
                const uint32_t target = module.base() + uint32_t(rva);
                const uint32_t high_half = i386::guest_read<16, mode>(cpu, target);
                const uint32_t value = (high_half << 16) + uint32_t(int32_t(low_half)) + delta + 0x8000;
                i386::guest_write<16, mode>(cpu, target, value >> 16);
                break;
            }
            default:
                machine.fatal_error("Unknown relocation type %d encountered", int(type));
            }
        }
    }
}

} // namespace

void windows_process_t::pe_relocate(module_t& module, uint32_t delta, zul::safe_buffer_t span)
{
    if (cpu->flat)
        relocate<4>(*machine, *cpu, module, delta, span);
    else
        relocate<0>(*machine, *cpu, module, delta, span);
}

} // namespace windows
