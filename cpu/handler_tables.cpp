/*
 * Builds the tables that take an instruction's first two bytes, the token, straight to its
 * handler, along with the lookup tables for decoding, and picks the table in use. Tables 0 to 3
 * hold the handlers of the block types, while 4 and 5 hold a single debug stub in all their slots.
 * The choice follows from flat, CR0, the system flags, CS and SS, so select_handler_table has to
 * run again when one of them changes.
 */
#include <algorithm>

#include "cpu/block_map.h"
#include "cpu/handlers/families.h"
#include "cpu/stubs.h"

namespace i386 {

namespace {

template <class B>
void fill_table(i386_t& cpu, handler_address_t* table)
{
    const token_map_t& map = block_token_map<B>();
    const handler_address_t invalid = run::as_address(&run::raise_invalid_opcode<B::flat>);
    const handler_address_t hook = run::as_address(&hook_stub<B>);
    const handler_address_t unbuilt = run::as_address(&unimplemented_token<B::flat>);
    for (uint32_t t = 0; t < 65536; t++) {
        // The order sets the priority: an invalid token raises its exception even where the hook
        // would match, and the hook wins over a built handler. A zero mask has to mean no hook,
        // since it would otherwise match every token.
        if (token_is_invalid(uint16_t(t)))
            table[t] = invalid;
        else if (cpu.hook_mask && (t & cpu.hook_mask) == cpu.hook_value)
            table[t] = hook;
        else
            table[t] = map.entries[t] ? map.entries[t] : unbuilt;
    }
}

} // namespace

void i386_t::build_decode_tables()
{
    for (unsigned op = 0; op < 256; op++) {
        one_byte_ops[op] = opcode_is_one_byte(uint8_t(op));
        // POP SS, MOV to a segment register, IRET and STI, judged by the first byte alone, so 8Eh
        // counts whichever segment register its ModRM names.
        shadow_ops[op] = op == 0x17 || op == 0x8E || op == 0xCF || op == 0xFB;
    }
    // SIB decode words: index and base as byte offsets into the register
    // block (32 is the always-zero word), the displacement kind, and the
    // default segment as slot x 32.
    for (unsigned mod = 0; mod < 3; mod++)
        for (unsigned s = 0; s < 256; s++) {
            // The scale in bits 6-7 is not recorded, so the four scales of a pair share one word.
            // Mod 3 has no row because register forms carry no SIB byte.
            const unsigned index = (s >> 3) & 7, base = s & 7;
            const bool no_base = mod == 0 && base == 5;
            const uint32_t index_sel = index == 4 ? 32 : 4 * index;
            const uint32_t base_sel = no_base ? 32 : 4 * base;
            // 1 stands for no displacement, 2 for 8 bits and 4 for 32 bits; base 5 under mod 0
            // means a 32-bit displacement in place of EBP.
            const uint32_t displacement = mod == 0 ? (no_base ? 4 : 1) : mod == 1 ? 2 : 4;
            const bool stack = base == 4 || (base == 5 && mod != 0);
            const uint32_t segment = stack ? SS * 32 : DS * 32;
            // Each field fits its own byte. For mod 1 and SIB 24h (no index, base ESP) the low
            // three bytes are 021020h, with SS x 32 on top.
            sib[mod][s] = index_sel | base_sel << 8 | displacement << 16 | segment << 24;
        }
}

// Reads flat and the hook fields, so it has to run again after either changes. Tables are refilled
// in place, which keeps pointers to them valid.
void i386_t::build_handler_tables()
{
    if (flat) {
        fill_table<block_e>(*this, tables[0]);
        fill_table<block_f>(*this, tables[1]);
        fill_table<block_e>(*this, tables[2]);
        fill_table<block_f>(*this, tables[3]);
    } else {
        fill_table<block_a>(*this, tables[0]);
        fill_table<block_b>(*this, tables[1]);
        fill_table<block_c>(*this, tables[2]);
        fill_table<block_d>(*this, tables[3]);
    }
}

void i386_t::select_handler_table()
{
    unsigned slot;
    if (flat) {
        cpl = seg[CS].selector & 3;
        eip_mask = stack_mask = 0xFFFFFFFF;
        slot = 0;
    } else if (!(cr[0] & 1)) {
        // Real mode: CS is writable, as an override store expects.
        cpl = 0;
        // Only the type field, bits 8-11, is replaced; the other descriptor bits stay.
        seg[CS].raw_hi = (seg[CS].raw_hi & ~0xF00u) | (reset_data_segment_record.raw_hi & 0xF00u);
        seg[CS].write_lo = seg[CS].read_lo;
        seg[CS].write_hi = seg[CS].read_hi;
        eip_mask = stack_mask = 0xFFFF;
        slot = 3;
    } else if (flags_sys & 0x20000) {
        // Virtual-8086 mode runs at CPL 3 whatever the low bits of the CS selector say.
        cpl = 3;
        eip_mask = stack_mask = 0xFFFF;
        slot = 3;
    } else {
        cpl = seg[CS].selector & 3;
        const bool code32 = seg[CS].raw_hi & 0x400000;
        eip_mask = code32 ? 0xFFFFFFFF : 0xFFFF;
        // The stack width comes from SS and not CS, so 32-bit code can run on a stack that wraps
        // at 64K.
        stack_mask = (seg[SS].raw_hi & 0x400000) ? 0xFFFFFFFF : 0xFFFF;
        slot = code32 ? 0 : 3;
    }
    base_table = tables[slot];
    // Slot 0 becomes table 4 and slot 3 becomes table 5, while base_table keeps pointing at the
    // real handlers.
    handler_table = debug_mode ? tables[(slot & 1) | 4] : tables[slot];
}

void i386_t::set_hook_token(uint16_t token)
{
    // Token 0 leaves the mask zero, which turns the hook off.
    hook_mask = hook_value = token;
    build_handler_tables();
}

void i386_t::fill_debug_tables(debug_stub_t stub)
{
    run::handler_t stub32, stub16;
    switch (stub) {
    case debug_stub_t::step:
        stub32 = flat ? run::step_stub<true, true> : run::step_stub<true, false>;
        stub16 = flat ? run::step_stub<false, true> : run::step_stub<false, false>;
        break;
    case debug_stub_t::visited:
        stub32 = flat ? run::visited_stub<true, true> : run::visited_stub<true, false>;
        stub16 = flat ? run::visited_stub<false, true> : run::visited_stub<false, false>;
        break;
    default:
        stub32 = flat ? run::history_stub<true, true> : run::history_stub<true, false>;
        stub16 = flat ? run::history_stub<false, true> : run::history_stub<false, false>;
        break;
    }
    std::fill(std::begin(tables[4]), std::end(tables[4]), run::as_address(stub32));
    std::fill(std::begin(tables[5]), std::end(tables[5]), run::as_address(stub16));
    // The stubs come into use here only if debug_mode is already set, as this method does not set
    // it.
    select_handler_table();
}

} // namespace i386
