#include "cpu/run_core.h"

#include <algorithm>
#include <cstdio>

#include <csetjmp>

#include "cpu/block_map.h"
#include "cpu/host_fault.h"
#include "cpu/x87_rounding.h"
#include "lib/exception.h"

namespace i386 {

// The run core's own code lies in the interpreter section, where a host
// fault on the flat guest space resumes at the fault exit.
#pragma clang attribute push(__attribute__((section(VELMOX_INTERPRETER_SECTION))), apply_to = function)
namespace run {

namespace {

const uint8_t* host_page(uint64_t entry) { return reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(entry)); }

uint32_t code_linear(const i386_t* cpu, uint32_t eip) { return cpu->seg[CS].base + (eip & cpu->eip_mask); }

// The bytes of the code page at `page` whose EIP, under the code origin,
// the EIP mask keeps, short of the page's last byte: all the others with a
// 32-bit mask, else one run where the page's EIPs meet 0-FFFFh (they may
// wrap to 0 inside the page).
void bound_code_page(i386_t* cpu, const uint8_t* page)
{
    const uint32_t first = uint32_t(reinterpret_cast<uintptr_t>(page) - cpu->code_origin);
    uint64_t low = 0, high = 0x1000;
    if (cpu->eip_mask != 0xFFFFFFFF) {
        const uint64_t limit = uint64_t(cpu->eip_mask) + 1;
        if (first < limit) {
            high = std::min<uint64_t>(high, limit - first);
        } else if (first > 0xFFFFF000) {
            low = (uint64_t(1) << 32) - first;
            high = std::min<uint64_t>(high, low + limit);
        } else {
            high = 0;
        }
    }
    high = std::min<uint64_t>(high, 0xFFF);
    cpu->code_low = reinterpret_cast<uintptr_t>(page) + low;
    cpu->code_low_eip = cpu->code_low - cpu->code_origin;
    cpu->keep_running.set_code_span(high > low ? high - low : 0);
    cpu->code_end = reinterpret_cast<uintptr_t>(page) + 0xFFF;
}

// Puts the code pointer on `page` at `linear`, whose EIP is `eip`.
const uint8_t* enter_page(i386_t* cpu, const uint8_t* page, uint32_t linear, uint32_t eip)
{
    const uint8_t* code = page + (linear & 0xFFF);
    cpu->code_origin = reinterpret_cast<uintptr_t>(code) - eip;
    bound_code_page(cpu, page);
    return code;
}

// Records the instruction-fetch page fault.
void record_code_fault(i386_t* cpu, uint32_t cr2)
{
    cpu->cr[2] = cr2;
    cpu->pending_vector = 14;
    cpu->pending_error = cpu->cpl == 3 ? 0x14 : 0x10;
}

// The host page behind `linear`'s page for code, filling an empty entry;
// null with the code page fault recorded (CR2 = `cr2`).
const uint8_t* translate_code(i386_t* cpu, uint32_t linear, uint32_t cr2)
{
    uint64_t entry = cpu->tlb[linear >> 12];
    if (entry == tlb_empty) {
        if (!cpu->fill_code_tlb(linear)) {
            record_code_fault(cpu, cr2);
            return nullptr;
        }
        entry = cpu->tlb[linear >> 12];
    }
    if (entry & page_handler_bit) {
        record_code_fault(cpu, cr2);
        return nullptr;
    }
    return host_page(entry);
}

// Common exit: accounting, and EIP from the code pointer `at`; a paged
// exit without one keeps the EIP a handler stored.
result_t finish(i386_t* cpu, const uint8_t* at, uint64_t bw, uint32_t result)
{
    const int32_t left = int32_t(bw);
    const uint32_t remaining = left < 0 ? 0 : uint32_t(left);
    cpu->instruction_count += cpu->budget - remaining;
    cpu->budget = remaining;
    if (cpu->flat)
        cpu->eip = uint32_t(at - cpu->guest_space());
    else if (at)
        cpu->eip = uint32_t(reinterpret_cast<uintptr_t>(at) - cpu->code_origin);
    return result;
}

// The interrupt shadow of the instruction in front of which the run
// stops, read only where the code pointer is known to be on its page.
void shadow_in_front(i386_t* cpu, const uint8_t* start)
{
    if (!start)
        return;
    cpu->int_shadow = (reinterpret_cast<uintptr_t>(start) & 0xFFF) == 0 && !cpu->flat ? 0 : cpu->shadow_ops[*start];
}

// A stop at a transfer takes the shadow of the transfer itself (IRET holds
// interrupts off), read where its first byte is known to be on a host page
// of the code: on the code pointer's page, or on the page it just left.
void shadow_of_transfer(i386_t* cpu, const uint8_t* code, const uint8_t* start, uint32_t token)
{
    if (!start) {
        cpu->int_shadow = 0;
        return;
    }
    const uintptr_t code_page = reinterpret_cast<uintptr_t>(code) >> 12;
    const uintptr_t start_page = reinterpret_cast<uintptr_t>(start) >> 12;
    const bool readable = cpu->flat || start_page == code_page ||
                          (start_page + 1 == code_page && !(reinterpret_cast<uintptr_t>(code) & 0xFFF));
    cpu->int_shadow = cpu->shadow_ops[readable ? *start : token & 0xFF];
}

} // namespace

result_t budget_exit(VX_PARAMS)
{
    (void)table;
    (void)token;
    (void)code;
    shadow_in_front(cpu, start);
    VX_RETURN(finish(cpu, start, bw, 0));
}

result_t flat_budget_exit(VX_PARAMS)
{
    (void)table;
    (void)token;
    shadow_in_front(cpu, start);
    VX_RETURN(finish(cpu, code, bw, 0));
}

result_t flat_budget_exit_at_start(VX_PARAMS)
{
    (void)table;
    (void)token;
    (void)code;
    shadow_in_front(cpu, start);
    VX_RETURN(finish(cpu, start, bw, 0));
}

result_t fault_exit(VX_PARAMS)
{
    (void)table;
    (void)token;
    (void)code;
    VX_RETURN(finish(cpu, start, bw, 1));
}

result_t flat_fault_exit(VX_PARAMS)
{
    (void)table;
    (void)token;
    (void)code;
    VX_RETURN(finish(cpu, start, bw, 1));
}

// Ends a run right after an instruction that holds off interrupts.
static result_t exit_shadowed(VX_PARAMS)
{
    (void)table;
    (void)token;
    (void)start;
    cpu->int_shadow = 1;
    VX_RETURN(finish(cpu, code, bw, 0));
}

// The dispatch from a translated code pointer: step 2 onwards.
static result_t dispatch_at(VX_PARAMS)
{
    VX_PAGED_ADVANCE();
}

// Translates CS:EIP afresh and dispatches there, without polling.
static result_t dispatch_translated(VX_PARAMS)
{
    const uint32_t linear = code_linear(cpu, cpu->eip);
    const uint8_t* page = translate_code(cpu, linear, linear);
    if (!page) {
        start = code = nullptr;
        VX_JUMP(fault_exit);
    }
    code = enter_page(cpu, page, linear, cpu->eip);
    VX_JUMP(dispatch_at);
}

// EIP is the transfer's target, stored by the handler.
static result_t stop_before_eip(VX_PARAMS)
{
    (void)table;
    shadow_of_transfer(cpu, code, start, token);
    VX_RETURN(finish(cpu, nullptr, bw, 0));
}

// Taken branches come here, so the common case (a RAM page in the TLB, the
// token within it) stays in one handler.
result_t dispatch_from_eip(VX_PARAMS)
{
    if (!running(cpu)) [[unlikely]]
        VX_JUMP(stop_before_eip);
    const uint32_t linear = code_linear(cpu, cpu->eip);
    const uint64_t entry = cpu->tlb[linear >> 12];
    if (entry & page_handler_bit) [[unlikely]]
        VX_JUMP(dispatch_translated);
    code = enter_page(cpu, host_page(entry), linear, cpu->eip);
    bw = uint32_t(bw) - 1u;
    start = code;
    if (int32_t(bw) < 0) [[unlikely]]
        VX_JUMP(budget_exit);
    if (((linear + 1) & 0xFFF) <= 1) [[unlikely]]
        VX_JUMP(cross_page_token);
    token = load16(code);
    code += 2;
    VX_JUMP(as_handler(table[token]));
}

// A taken relative branch whose target is off the code pointer's page or
// cut by the EIP mask, or that must poll: the code pointer stands where the
// sum would be, maybe on no page at all. No relative branch holds
// interrupts off, so the branch leaves no instruction start for a stop.
result_t dispatch_branch(VX_PARAMS)
{
    cpu->eip = uint32_t(reinterpret_cast<uintptr_t>(code) - cpu->code_origin) & cpu->eip_mask;
    VX_JUMP(dispatch_from_eip);
}

result_t cross_page_token(VX_PARAMS)
{
    // The instruction at the code pointer has its first byte the last one
    // of its page or the first of the next.
    const uint32_t eip = uint32_t(reinterpret_cast<uintptr_t>(code) - cpu->code_origin);
    const uint32_t linear = code_linear(cpu, eip);
    const uint32_t next = (linear + 16) & 0xFFFFF000;
    const uint64_t entry = cpu->tlb[next >> 12];
    const bool straddles = (reinterpret_cast<uintptr_t>(code) & 0xFFF) == 0xFFF;
    if (!(entry & page_handler_bit)) {
        const uint8_t* page = host_page(entry);
        if (straddles) {
            token = uint32_t(*code) | uint32_t(page[0]) << 8;
            start = page - 1;
            code = page + 1;
        } else {
            start = page;
            token = load16(page);
            code = page + 2;
        }
        cpu->code_origin = reinterpret_cast<uintptr_t>(start) - eip;
        bound_code_page(cpu, page);
        VX_JUMP(as_handler(table[token]));
    }
    if (straddles && cpu->one_byte_ops[*code]) {
        token = *code;
        code += 2;
        VX_JUMP(as_handler(table[token]));
    }
    if (entry != tlb_empty || !cpu->fill_code_tlb(next)) {
        record_code_fault(cpu, linear > next ? linear : next);
        VX_JUMP(fault_exit);
    }
    // The retry dispatches once more and so charges the budget again.
    cpu->eip = eip;
    VX_JUMP(dispatch_translated);
}

// The step after a shadowed instruction polls and charges as any other,
// but a run that ends there keeps the shadow.
#define VX_CHARGE_SHADOWED()                                    \
    do {                                                        \
        start = code;                                           \
        if (!cpu->keep_running.load(std::memory_order_relaxed)) \
            VX_JUMP(exit_shadowed);                             \
        bw = uint32_t(bw) - 1u;                                 \
        if (int32_t(bw) < 0)                                    \
            VX_JUMP(exit_shadowed);                             \
    } while (0)

result_t advance_shadowed(VX_PARAMS)
{
    VX_CHARGE_SHADOWED();
    VX_PAGED_DISPATCH();
}

result_t flat_advance_shadowed(VX_PARAMS)
{
    VX_CHARGE_SHADOWED();
    VX_FLAT_RESUME_POINT();
    token = load16(code);
    code += 2;
    VX_JUMP(as_handler(table[token]));
}

#undef VX_CHARGE_SHADOWED

result_t flat_dispatch_at_eip(VX_PARAMS)
{
    if (!cpu->keep_running.load(std::memory_order_relaxed)) {
        shadow_of_transfer(cpu, code, start, token);
        code = cpu->guest_space() + cpu->eip;
        VX_RETURN(finish(cpu, code, bw, 0));
    }
    code = cpu->guest_space() + cpu->eip;
    VX_FLAT_ADVANCE();
}

// Records the fault and ends the instruction at its first prefix.
#define VX_RAISE(vector, error_code)           \
    do {                                       \
        cpu->pending_vector = (vector);        \
        cpu->pending_error = (error_code);     \
        if constexpr (flat)                    \
            VX_JUMP(flat_fault_exit);          \
        else                                   \
            VX_JUMP(fault_exit);               \
    } while (0)

template <bool flat>
result_t raise_divide_error(VX_PARAMS)
{
    VX_RAISE(pending_divide_error, 0);
}

template <bool flat>
result_t raise_bound(VX_PARAMS)
{
    VX_RAISE(5, 0);
}

template <bool flat>
result_t raise_invalid_opcode(VX_PARAMS)
{
    VX_RAISE(6, 0);
}

template <bool flat>
result_t raise_gp0(VX_PARAMS)
{
    VX_RAISE(13, 0);
}

template <bool flat>
result_t raise_fpu_error(VX_PARAMS)
{
    VX_RAISE(16, 0);
}

template <bool flat, unsigned segment>
result_t raise_segment_fault(VX_PARAMS)
{
    VX_RAISE(segment == SS ? 12 : 13, cpu->seg[segment].selector);
}

#undef VX_RAISE

#define VELMOX_RAISERS(flat)                                   \
    template result_t raise_divide_error<flat>(VX_PARAMS);     \
    template result_t raise_bound<flat>(VX_PARAMS);            \
    template result_t raise_invalid_opcode<flat>(VX_PARAMS);   \
    template result_t raise_gp0<flat>(VX_PARAMS);              \
    template result_t raise_fpu_error<flat>(VX_PARAMS);        \
    template result_t raise_segment_fault<flat, ES>(VX_PARAMS); \
    template result_t raise_segment_fault<flat, CS>(VX_PARAMS); \
    template result_t raise_segment_fault<flat, SS>(VX_PARAMS); \
    template result_t raise_segment_fault<flat, DS>(VX_PARAMS); \
    template result_t raise_segment_fault<flat, FS>(VX_PARAMS); \
    template result_t raise_segment_fault<flat, GS>(VX_PARAMS);
VELMOX_RAISERS(false)
VELMOX_RAISERS(true)
#undef VELMOX_RAISERS

fetched_t fetch_slow(i386_t* cpu, const uint8_t* code, const uint8_t* start, unsigned bytes)
{
    const uint32_t linear = code_linear(cpu, run::instruction_eip<block_a>(cpu, start)) + uint32_t(code - start);
    const uint32_t offset = linear & 0xFFF;
    const uint32_t before = offset == 0 ? 0 : 0x1000 - offset;  // bytes left on the old page
    const uint32_t next = (linear + before) & 0xFFFFF000;
    const uint8_t* page = translate_code(cpu, next, next);
    if (!page)
        return {code, start, 0, false};
    uint8_t bytes_read[4];
    for (unsigned i = 0; i < bytes; i++)
        bytes_read[i] = i < before ? code[i] : page[i - before];
    uint32_t value = 0;
    std::memcpy(&value, bytes_read, bytes);
    // Both pointers move by the same amount, so their distance stays the
    // instruction's length so far.
    const uintptr_t shift = reinterpret_cast<uintptr_t>(page) - (reinterpret_cast<uintptr_t>(code) + before);
    const uint8_t* new_code = page + (bytes - before);
    const uint8_t* new_start = reinterpret_cast<const uint8_t*>(reinterpret_cast<uintptr_t>(start) + shift);
    cpu->code_origin += shift;
    bound_code_page(cpu, page);
    return {new_code, new_start, value, true};
}

bool stack_write_slow(i386_t* cpu, uint32_t linear, uint32_t value, unsigned bits)
{
    if (bits == 16)
        i386_t::route_write<16>(cpu->data_route(linear), value);
    else
        i386_t::route_write<32>(cpu->data_route(linear), value);
    return cpu->pending_vector == 0;
}

bool stack_read_slow(i386_t* cpu, uint32_t linear, uint32_t& value, unsigned bits)
{
    const data_route_t route = cpu->data_route(linear);
    value = bits == 16 ? i386_t::route_read<16>(route) : i386_t::route_read<32>(route);
    return cpu->pending_vector == 0;
}

} // namespace run
#pragma clang attribute pop

bool i386_t::fill_code_tlb(uint32_t linear)
{
    // A directory or page table on a device page cannot be walked: for
    // code that is a page fault, not the data walk's fatal error.
    if (cr[0] & 0x80000000) {
        const uint64_t directory = phys_map[cr[3] >> 12];
        if (directory & page_handler_bit)
            return false;
        const uint32_t pde = load_host<32>(reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(directory)) +
                                           4 * (linear >> 22));
        if ((pde & 0x81) == 0x01 && (phys_map[pde >> 12] & page_handler_bit))
            return false;
    }
    return page_walk(linear);
}

// The run's entry is here too, with every handler the compiler inlines
// into it; it is never inlined itself.
#pragma clang attribute push(__attribute__((section(VELMOX_INTERPRETER_SECTION))), apply_to = function)
namespace {

// Runs handlers from `entry` until the run ends.
[[gnu::noinline]] uint32_t run_chain(i386_t* cpu, run::handler_t entry, const uint8_t* start, uint64_t bw)
{
    run::result_t result = entry(cpu, nullptr, start, bw, cpu->handler_table, 0);
#if VELMOX_CPU_LOOP
    while (result) {
        const i386_t::loop_frame_t f = cpu->loop_frame;
        result = reinterpret_cast<run::handler_t>(result)(cpu, f.code, f.start, f.bw, f.table, f.token);
    }
    result = cpu->loop_frame.result;
#endif
    return uint32_t(result);
}

// A flat run under a recovery point: the fault handler jumps back here
// from a host fault in the run core, and the run leaves through the fault
// exit of the instruction the dispatch last started. Runs nest through hook
// services, so the outer point comes back however this one ends.
[[gnu::noinline]] uint32_t run_recoverable(i386_t* cpu, uint32_t budget_units)
{
    struct scope_t {
        i386_t* cpu;
        void* outer = cpu->recovery;
        i386_t* outer_cpu = running_flat_cpu;
        ~scope_t()
        {
            cpu->recovery = outer;
            running_flat_cpu = outer_cpu;
        }
    } scope{cpu};
    ensure_alternate_signal_stack();
    sigjmp_buf env;
    cpu->resume_start = cpu->guest_space() + cpu->eip;
    cpu->resume_bw = budget_units;
    cpu->recovery = &env;
    running_flat_cpu = cpu;
    // No signal mask is saved or restored: the handler runs with SA_NODEFER.
    if (sigsetjmp(env, 0) == 0)
        return run_chain(cpu, run::flat_dispatch_at_eip, nullptr, budget_units);
    return run_chain(cpu, run::flat_fault_exit, cpu->resume_start, cpu->resume_bw);
}

} // namespace
#pragma clang attribute pop

uint32_t i386_t::run(uint32_t budget_units)
{
    // The guest's rounding mode holds for the whole run; every exit, the
    // host-fault resume included, returns through here.
    const uint32_t host_control = host_float_control();
    scratch[0] = host_control;
    install_guest_rounding(this);

    if (intr_line.load(std::memory_order_relaxed) && (flags_sys & 0x200))
        budget_units = 1;
    keep_running.store(1, std::memory_order_relaxed);
    budget = budget_units;
    // CR0 can also change outside the guest's MOV CR0, as a whole register
    // block put back.
    if (!flat && bool(cr[0] & 0x80000000) != direct_paging)
        refresh_direct_ranges();
    // A run nested in a service of a paged handler hands that handler its
    // code page back.
    const uintptr_t outer_origin = code_origin, outer_low = code_low, outer_low_eip = code_low_eip,
                    outer_span = keep_running.code_span(), outer_end = code_end;
    const uint32_t result =
        flat ? run_recoverable(this, budget_units) : run_chain(this, run::dispatch_from_eip, nullptr, budget_units);
    code_origin = outer_origin;
    code_low = outer_low;
    code_low_eip = outer_low_eip;
    keep_running.set_code_span(outer_span);
    code_end = outer_end;
    set_host_float_control(host_control);
    return result;
}

template <unsigned mode>
void i386_t::execute_inner(uint32_t budget_units)
{
    static_assert(mode == 0 || mode == 4);
    uint32_t remaining = budget_units;
    for (;;) {
        const uint32_t result = run(remaining);
        remaining = budget;
        if (result == 0)
            break;
        if (result != 1) {
            fatal("Unknown return %Xh from i386_execute\n", result);
        }
        const uint32_t vector = pending_vector & 0xFF, error_code = pending_error;
        pending_vector = pending_error = 0;
        if (vector == 0)
            std::fprintf(stderr, "Exit code exception (DE) @ %08X\n", eip);
        else if (vector == 6)
            std::fprintf(stderr, "Exit code exception (UD) @ %08X\n", eip);
        else if (vector == 14) {
            std::fprintf(stderr, "Exit code exception (PF) @ %08X [%02X] CR2=%08X\n", eip, error_code, cr[2]);
            if (cr[2] >= 0x20000000)
                fatal("Weird page fault");
        }
        if constexpr (mode == 0)
            deliver_interrupt_paged(0, vector, error_code);
        else
            deliver_interrupt_flat(0, vector, error_code);
        // A delivery takes a unit of the budget, so that a guest caught in
        // a loop of faults still returns to the machine.
        instruction_count++;
        if (remaining == 0 || --remaining == 0)
            break;
    }
    if (!error_text.empty()) {
        const zul::string_t<char> text = std::move(error_text);
        error_text.clear();
        throw zul::string_exception_t(std::string_view(text));
    }
}

template void i386_t::execute_inner<0u>(uint32_t);
template void i386_t::execute_inner<4u>(uint32_t);

void i386_t::check_interrupts()
{
    if (int_shadow || !(flags_sys & 0x200))
        return;
    const uint8_t vector = iface->interrupt_acknowledge();
    if (!vector)
        return;
    if (flat)
        deliver_interrupt_flat(1, vector, 0);
    else
        deliver_interrupt_paged(1, vector, 0);
}

} // namespace i386
