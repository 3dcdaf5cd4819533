// FNSTENV, FNSAVE, FLDENV and FRSTOR: the x87 state exchanged with guest
// memory in the published layouts, field by field in offset order, so that
// a fault part-way leaves exactly the fields before it transferred.

#include "cpu/data_access.h"
#include "cpu/guarded_access.h"
#include "cpu/i386.h"
#include "cpu/x87_convert.h"

namespace i386 {

uint16_t i386_t::fpu_tag_word(const i386_registers_t& registers)
{
    uint16_t word = 0;
    for (unsigned slot = 0; slot < 8; slot++)
        word |= uint16_t(registers.fpu_tag(slot) << (2 * slot));
    return word;
}

namespace {

// Guest accesses of the paged configuration, through the handlers' own
// data path: a significand is two dwords through one record, low first.
// The path records a page fault instead of throwing; a handler record may
// throw. Either way `ok` is false afterwards and the routine stops.
class paged_path_t {
public:
    explicit paged_path_t(i386_t& cpu) : cpu(cpu) {}

    bool ok() const { return cpu.pending_vector == 0; }

    template <unsigned bits>
    void write(uint32_t linear, uint64_t value)
    {
        if constexpr (bits == 64)
            run::data_write_pair<block_a, 32>(&cpu, linear, uint32_t(value), uint32_t(value >> 32));
        else
            run::data_write<block_a, bits>(&cpu, linear, uint32_t(value));
    }

    template <unsigned bits>
    uint64_t read(uint32_t linear)
    {
        uint32_t low = 0, high = 0;
        if constexpr (bits == 64)
            run::data_read_pair<block_a, 32>(&cpu, linear, low, high);
        else
            run::data_read<block_a, bits>(&cpu, linear, low);
        return low | uint64_t(high) << 32;
    }

private:
    i386_t& cpu;
};

// The flat configuration's guest space, addressed directly. These routines
// run outside the run core's fault recovery, so each field is checked
// against the committed pages and a hole throws the guest's #PF.
class flat_path_t {
public:
    explicit flat_path_t(i386_t& cpu) : cpu(cpu) {}

    bool ok() const { return cpu.pending_vector == 0; }

    // The low bits / 8 bytes of the value, as the guest's little-endian
    // field holds them.
    template <unsigned bits>
    void write(uint32_t linear, uint64_t value)
    {
        write_guarded(cpu, linear, &value, bits / 8);
    }

    template <unsigned bits>
    uint64_t read(uint32_t linear)
    {
        uint64_t value = 0;
        read_guarded(cpu, linear, &value, bits / 8);
        return value;
    }

private:
    i386_t& cpu;
};

// `field_bits` 32 for the 28-byte environment, 16 for the 14-byte one.
template <unsigned field_bits, class path_t>
uint32_t store_environment(i386_t& cpu, uint32_t linear, bool with_registers)
{
    constexpr uint32_t field = field_bits / 8;
    path_t path(cpu);
    try {
        const uint64_t fields[7] = {cpu.fpu_cw, uint64_t(cpu.fpu_sw | (cpu.fpu_top & 7) << 11),
                                    i386_t::fpu_tag_word(cpu), 0, 0, 0, 0};
        for (uint32_t i = 0; i < 7; i++) {
            path.template write<field_bits>(linear + i * field, fields[i]);
            if (!path.ok())
                return 0xFFFFFFFF;
        }
        if (!with_registers)
            return 0;
        for (uint32_t i = 0; i < 8; i++) {
            const f80_t image = f80_t::from_double(cpu.fpu_st[(cpu.fpu_top + i) & 7]);
            const uint32_t at = linear + 7 * field + 10 * i;
            path.template write<64>(at, image.significand);
            if (!path.ok())
                return 0xFFFFFFFF;
            path.template write<16>(at + 8, image.sign_exponent);
            if (!path.ok())
                return 0xFFFFFFFF;
        }
    } catch (...) {
        capture_exception(cpu);
        return 0xFFFFFFFF;
    }
    // As FNINIT; the doubles stay in their slots.
    cpu.fpu_cw = 0x037F;
    cpu.fpu_sw = 0;
    cpu.fpu_top = 0;
    cpu.fpu_valid = 0;
    return 0;
}

template <unsigned field_bits, class path_t>
uint32_t load_environment(i386_t& cpu, uint32_t linear, bool with_registers)
{
    constexpr uint32_t field = field_bits / 8;
    path_t path(cpu);
    try {
        const uint64_t control = path.template read<field_bits>(linear);
        if (!path.ok())
            return 0xFFFFFFFF;
        cpu.fpu_cw = uint16_t(control);
        const uint64_t status = path.template read<field_bits>(linear + field);
        if (!path.ok())
            return 0xFFFFFFFF;
        cpu.fpu_sw = uint16_t(status & 0xC7FF);
        cpu.fpu_top = uint8_t((status >> 11) & 7);
        const uint64_t tags = path.template read<field_bits>(linear + 2 * field);
        if (!path.ok())
            return 0xFFFFFFFF;
        uint8_t valid = 0;
        for (unsigned slot = 0; slot < 8; slot++)
            if (((tags >> (2 * slot)) & 3) != 3)
                valid |= uint8_t(1u << slot);
        cpu.fpu_valid = valid;
        if (!with_registers)
            return 0;
        // A register tagged empty is loaded too and stays empty.
        for (uint32_t i = 0; i < 8; i++) {
            const uint32_t at = linear + 7 * field + 10 * i;
            f80_t image;
            image.significand = path.template read<64>(at);
            if (!path.ok())
                return 0xFFFFFFFF;
            image.sign_exponent = uint16_t(path.template read<16>(at + 8));
            if (!path.ok())
                return 0xFFFFFFFF;
            cpu.fpu_st[(cpu.fpu_top + i) & 7] = f80_t::to_double(image);
        }
    } catch (...) {
        capture_exception(cpu);
        return 0xFFFFFFFF;
    }
    return 0;
}

} // namespace

uint32_t i386_t::op_fnstenv_o32a32(uint32_t linear, bool with_registers)
{
    return store_environment<32, paged_path_t>(*this, linear, with_registers);
}
uint32_t i386_t::op_fnstenv_o16a32(uint32_t linear, bool with_registers)
{
    return store_environment<16, paged_path_t>(*this, linear, with_registers);
}
uint32_t i386_t::op_fnstenv_o32a16(uint32_t linear, bool with_registers)
{
    return store_environment<32, paged_path_t>(*this, linear, with_registers);
}
uint32_t i386_t::op_fnstenv_o16a16(uint32_t linear, bool with_registers)
{
    return store_environment<16, paged_path_t>(*this, linear, with_registers);
}
uint32_t i386_t::op_fnstenv_flat32(uint32_t linear, bool with_registers)
{
    return store_environment<32, flat_path_t>(*this, linear, with_registers);
}
uint32_t i386_t::op_fnstenv_flat16(uint32_t linear, bool with_registers)
{
    return store_environment<16, flat_path_t>(*this, linear, with_registers);
}
uint32_t i386_t::op_fldenv_o32a32(uint32_t linear, bool with_registers)
{
    return load_environment<32, paged_path_t>(*this, linear, with_registers);
}
uint32_t i386_t::op_fldenv_o16a32(uint32_t linear, bool with_registers)
{
    return load_environment<16, paged_path_t>(*this, linear, with_registers);
}
uint32_t i386_t::op_fldenv_o32a16(uint32_t linear, bool with_registers)
{
    return load_environment<32, paged_path_t>(*this, linear, with_registers);
}
uint32_t i386_t::op_fldenv_o16a16(uint32_t linear, bool with_registers)
{
    return load_environment<16, paged_path_t>(*this, linear, with_registers);
}
uint32_t i386_t::op_fldenv_flat32(uint32_t linear, bool with_registers)
{
    return load_environment<32, flat_path_t>(*this, linear, with_registers);
}
uint32_t i386_t::op_fldenv_flat16(uint32_t linear, bool with_registers)
{
    return load_environment<16, flat_path_t>(*this, linear, with_registers);
}

} // namespace i386
