#pragma once

// A paged CPU in protected mode for the transfer tests: descriptor tables,
// gates and TSS images written into guest RAM (never at linear 0), and a
// snapshot of everything a failed transfer must leave alone.

#include <array>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "tests/cpu/test_machine.h"

namespace i386::testing {

struct descriptor_t {
    uint32_t lo, hi;
};

// Type numbers as the CPU's filters see them: S bit over the four type bits.
enum : unsigned {
    type_tss16 = 1,
    type_ldt = 2,
    type_tss16_busy = 3,
    type_call_gate16 = 4,
    type_task_gate = 5,
    type_int_gate16 = 6,
    type_trap_gate16 = 7,
    type_tss32 = 9,
    type_tss32_busy = 11,
    type_call_gate32 = 12,
    type_int_gate32 = 14,
    type_trap_gate32 = 15,
    type_data_ro = 0x11,
    type_data_rw = 0x13,
    type_data_rw_fresh = 0x12,
    type_data_down = 0x17,
    type_code_xo = 0x19,
    type_code_fresh = 0x1A,
    type_code = 0x1B,
    type_code_conforming = 0x1F,
};

inline descriptor_t segment_descriptor(
    uint32_t base, uint32_t limit, unsigned type, unsigned dpl, bool big = true, bool present = true)
{
    const bool granular = limit > 0xFFFFF;
    if (granular)
        limit >>= 12;
    return {(limit & 0xFFFF) | (base << 16),
        ((base >> 16) & 0xFF) | (type << 8) | (dpl << 13) | (present ? 0x8000u : 0) | (limit & 0xF0000) |
            (big ? 0x400000u : 0) | (granular ? 0x800000u : 0) | (base & 0xFF000000)};
}

inline descriptor_t gate_descriptor(
    unsigned type, unsigned selector, uint32_t offset, unsigned dpl, unsigned count = 0, bool present = true)
{
    return {(offset & 0xFFFF) | (selector << 16),
        (offset & 0xFFFF0000) | (count & 31) | (type << 8) | (dpl << 13) | (present ? 0x8000u : 0)};
}

class protected_mode_machine_t : public test_machine_t {
public:
    bool flat = false;
    i386_memory_interface_t* create_memory_interface(uint64_t size) override
    {
        return flat ? new committed_space_t(size) : test_machine_t::create_memory_interface(size);
    }
};

// The registers and RAM a transfer may change.
struct cpu_state_t {
    std::array<uint32_t, 8> regs;
    uint32_t eip, eflags, eip_mask, stack_mask, cr0, cr2;
    size_t ram_digest;
    std::array<segment_cache_t, 8> seg;
    uint8_t cpl;
    bool operator==(const cpu_state_t&) const = default;
};

class protected_mode_t {
public:
    static constexpr uint32_t gdt = 0x1000, idt = 0x2000, ldt = 0x3000;
    static constexpr uint32_t tss_a = 0x4000, tss_b = 0x5000, tss_c = 0x6000;
    // Selectors of the standard table.
    static constexpr unsigned code0 = 0x08, data0 = 0x10, code3 = 0x1B, data3 = 0x23, code16 = 0x28, data16 = 0x30,
                              tss_a_sel = 0x38, tss_b_sel = 0x40, tss_c_sel = 0x48, ldt_sel = 0x50, free_sel = 0x58;

    static constexpr uint32_t saved_ram_size = 0x100000;
    protected_mode_machine_t machine;
    cpu_ptr_t owner;
    i386_t& cpu;

    // Paged with 2 MiB of RAM, or flat.
    explicit protected_mode_t(bool flat = false) : owner(make(flat)), cpu(*owner)
    {
        set(code0, segment_descriptor(0, 0xFFFFFFFF, type_code, 0));
        set(data0, segment_descriptor(0, 0xFFFFFFFF, type_data_rw, 0));
        set(code3, segment_descriptor(0, 0xFFFFFFFF, type_code, 3));
        set(data3, segment_descriptor(0, 0xFFFFFFFF, type_data_rw, 3));
        set(code16, segment_descriptor(0x10000, 0xFFFF, type_code, 0, false));
        set(data16, segment_descriptor(0x20000, 0xFFFF, type_data_rw, 0, false));
        set(tss_a_sel, segment_descriptor(tss_a, 0x67, type_tss32_busy, 0, false));
        set(tss_b_sel, segment_descriptor(tss_b, 0x67, type_tss32, 0, false));
        set(tss_c_sel, segment_descriptor(tss_c, 0x2B, type_tss16, 0, false));
        set(ldt_sel, segment_descriptor(ldt, 0xFF, type_ldt, 0, false));
        cpu.gdt_base = gdt;
        cpu.gdt_limit = 0xFF;
        cpu.idt_base = idt;
        cpu.idt_limit = 0x7FF;
        cpu.cr[0] |= 1;
        cpu.seg[TR] = record(tss_a_sel);
        cpu.seg[LDTR] = empty_ldt_record;
        enter(code0, data0, 0x80000);
        save();
    }

    // Fixtures built on this one save again once they are set up.
    void save()
    {
        saved_ram.assign(memory(), memory() + saved_ram_size);
        saved_registers = cpu.registers();
    }

    // Back to the saved state, so that one CPU serves a whole
    // table of cases (building a CPU costs more than a case).
    void restart()
    {
        std::copy(saved_ram.begin(), saved_ram.end(), memory());
        cpu.registers() = saved_registers;
        cpu.pending_vector = cpu.pending_error = 0;
        cpu.error_text.clear();
        cpu.flush_tlb();
        cpu.select_handler_table();
    }

    // Runs at CS:EIP 0x1000 with the given code and stack selectors; DS, ES,
    // FS and GS get the stack's selector.
    void enter(unsigned cs, unsigned ss, uint32_t esp)
    {
        cpu.seg[CS] = record(cs);
        for (unsigned slot : {SS, DS, ES, FS, GS})
            cpu.seg[slot] = record(ss);
        cpu.regs[ESP] = esp;
        cpu.eip = 0x1000;
        cpu.flags_sys &= ~0x20000u;
        cpu.select_handler_table();
    }

    // Real-address mode on the stack SS:ESP.
    void to_real_mode(uint16_t ss, uint32_t esp)
    {
        cpu.cr[0] &= ~1u;
        cpu.seg[SS].load_real(ss);
        cpu.regs[ESP] = esp;
        cpu.select_handler_table();
    }

    // Paging on over the first MiB, one to one but for `absent_page`, which
    // is not present.
    void enable_paging_without(uint32_t absent_page)
    {
        page_tables_t tables(cpu, 0x100000, 0x101000);
        tables.map_identity(0x100000);
        tables.map(absent_page, absent_page, 0);
        tables.enable();
    }

    // CPL 3 on code3 and data3 with ESP 8000h, and a DPL 3 32-bit call
    // gate at `gate` to ring-0 code at 4000h copying two parameters; TSS A
    // holds the ring-0 stack data0:`inner_esp`.
    void prepare_inner_call(unsigned gate, uint32_t inner_esp)
    {
        set_tss_stack(tss_a, true, 0, data0, inner_esp);
        set(gate, gate_descriptor(type_call_gate32, code0, 0x4000, 3, 2));
        enter(code3, data3, 0x8000);
    }

    void set(unsigned selector, descriptor_t d, uint32_t table = gdt)
    {
        write32(table + (selector & 0xFFF8), d.lo);
        write32(table + (selector & 0xFFF8) + 4, d.hi);
    }
    void set_gate(unsigned vector, descriptor_t d) { set(vector * 8, d, idt); }
    descriptor_t get(unsigned selector, uint32_t table = gdt) const
    {
        return {read32(table + (selector & 0xFFF8)), read32(table + (selector & 0xFFF8) + 4)};
    }
    unsigned type_of(unsigned selector) const { return (get(selector).hi >> 8) & 31; }
    segment_cache_t record(unsigned selector, uint32_t table = gdt) const
    {
        const descriptor_t d = get(selector, table);
        return segment_cache_t(uint16_t(selector), d.lo, d.hi);
    }

    // Guest memory at linear = physical addresses, whatever the configuration.
    uint8_t* memory() const { return cpu.flat ? cpu.guest_space() : cpu.ram; }
    void write8(uint32_t address, uint8_t value) { memory()[address] = value; }
    void write16(uint32_t address, uint16_t value) { store_host<16>(memory() + address, value); }
    void write32(uint32_t address, uint32_t value) { store_host<32>(memory() + address, value); }
    uint16_t read16(uint32_t address) const { return uint16_t(load_host<16>(memory() + address)); }
    uint32_t read32(uint32_t address) const { return load_host<32>(memory() + address); }

    // `count` slots of `width` bytes (2 or 4) from `address` upwards.
    std::vector<uint32_t> slots(uint32_t address, unsigned count, unsigned width) const
    {
        std::vector<uint32_t> values;
        for (unsigned i = 0; i < count; i++)
            values.push_back(width == 4 ? read32(address + 4 * i) : read16(address + 2 * i));
        return values;
    }

    // Stack privilege fields of a TSS image.
    void set_tss_stack(uint32_t tss, bool tss32, unsigned level, unsigned ss, uint32_t esp)
    {
        if (tss32) {
            write32(tss + 4 + 8 * level, esp);
            write16(tss + 8 + 8 * level, uint16_t(ss));
        } else {
            write16(tss + 2 + 4 * level, uint16_t(esp));
            write16(tss + 4 + 4 * level, uint16_t(ss));
        }
    }

    // A 32-bit task image: flat ring-0 segments, the given EIP and ESP.
    void write_tss32(
        uint32_t tss, uint32_t eip, uint32_t esp, uint32_t eflags = 2, unsigned cs = code0, unsigned ds = data0)
    {
        std::memset(memory() + tss, 0, 0x68);
        write32(tss + 32, eip);
        write32(tss + 36, eflags);
        for (unsigned i = 0; i < 8; i++)
            write32(tss + 40 + 4 * i, 0x11110000 * (i + 1) + i);
        write32(tss + 56, esp);
        for (unsigned i = 0; i < 6; i++)
            write32(tss + 72 + 4 * i, i == 1 ? cs : ds);
        write16(tss + 102, 0x68);
    }

    cpu_state_t state() const
    {
        cpu_state_t s;
        std::memcpy(s.regs.data(), cpu.regs, sizeof cpu.regs);
        s.eip = cpu.eip;
        s.eflags = cpu.get_eflags();
        s.eip_mask = cpu.eip_mask;
        s.stack_mask = cpu.stack_mask;
        s.cr0 = cpu.cr[0];
        s.cr2 = cpu.cr[2];
        // Every table, image and stack of the fixture lies in the first MiB.
        s.ram_digest = std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(memory()), saved_ram_size));
        std::copy(std::begin(cpu.seg), std::end(cpu.seg), s.seg.begin());
        s.cpl = cpu.cpl;
        return s;
    }

    // Takes the pending fault as (vector, error) and clears it.
    std::pair<uint32_t, uint32_t> take_fault()
    {
        const std::pair<uint32_t, uint32_t> fault{cpu.pending_vector, cpu.pending_error};
        cpu.pending_vector = cpu.pending_error = 0;
        return fault;
    }

private:
    cpu_ptr_t make(bool flat)
    {
        machine.flat = flat;
        return cpu_ptr_t(i386_t::create(&machine, flat ? 0 : 2u << 20, flat));
    }

    std::vector<uint8_t> saved_ram;
    i386_registers_t saved_registers;
};

// Runs `routine` expecting a thrown guest fault; (vector, error), or (FFh, 0)
// when nothing was thrown.
template <class routine_t>
std::pair<uint32_t, uint32_t> thrown_fault(routine_t&& routine)
{
    try {
        routine();
    } catch (const i386_exception_t& fault) {
        return {fault.vector, fault.error_code};
    }
    return {0xFF, 0};
}

} // namespace i386::testing
