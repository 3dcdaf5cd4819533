#pragma once

// The threaded run core as the handlers see it: one signature that carries
// the live values of a run, the continuations every handler ends with, the
// block traits the handler families are instantiated over, and the inline
// fast paths of code fetch and the stack.
//
// Two builds come from the same handler source. By default every handler
// ends in a guaranteed tail call into the next one, so a run is one chain of
// jumps that never grows the host stack. With VELMOX_CPU_LOOP the same
// continuations return the next handler to a loop in `i386_t::run`, which
// parks the live values in the CPU object between steps.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "cpu/i386.h"

namespace i386 {

// Handler blocks by operand size, address size and memory model.
template <unsigned operand_bits, unsigned address_bits, bool is_flat>
struct block_traits_t {
    static constexpr unsigned op = operand_bits;
    static constexpr unsigned addr = address_bits;
    static constexpr bool flat = is_flat;
    // Dispatch-table slot of this block and of the blocks that 66h and 67h
    // continue in; the flat blocks have no address-size sibling.
    static constexpr unsigned slot = (op == 16 ? 1 : 0) | (addr == 16 ? 2 : 0);
    static constexpr unsigned slot_after_66 = slot ^ 1;
    static constexpr unsigned slot_after_67 = slot ^ 2;
    static constexpr uint32_t op_mask = op == 32 ? 0xFFFFFFFF : 0xFFFF;
    static constexpr uint32_t addr_mask = addr == 32 ? 0xFFFFFFFF : 0xFFFF;
};

using block_a = block_traits_t<32, 32, false>;  // o32a32
using block_b = block_traits_t<16, 32, false>;  // o16a32
using block_c = block_traits_t<32, 16, false>;  // o32a16
using block_d = block_traits_t<16, 16, false>;  // o16a16
using block_e = block_traits_t<32, 32, true>;   // flat32
using block_f = block_traits_t<16, 32, true>;   // flat16

// The prefix state in the high half of the budget word.
inline constexpr uint64_t prefix_override_present = 1ull << 48;
inline constexpr uint64_t prefix_lock = 1ull << 61;
inline constexpr uint64_t prefix_repe = 1ull << 62;
inline constexpr uint64_t prefix_rep = 1ull << 63;
inline constexpr uint64_t prefix_override(unsigned segment) { return uint64_t(segment * 32) << 32 | prefix_override_present; }

namespace run {

// Musttail build: the run's result (0 budget, 1 fault). Loop build: the
// next handler, or 0 when the run ends with `loop_frame.result`.
using result_t = uintptr_t;

// The token is a full register wide, so that the dispatch indexes the
// table with the register the token is loaded into.
#define VX_PARAMS                                                                                        \
    ::i386::i386_t *cpu, const uint8_t *code, const uint8_t *start, uint64_t bw,                          \
        const ::i386::handler_address_t *table, uint64_t token
#define VX_LIVE cpu, code, start, bw, table, token

using handler_t = result_t (*)(VX_PARAMS);

// The poll of the run flag, which other threads clear: one compare of the
// byte in memory, where the compiler would load the atomic into a register
// to test it.
[[gnu::always_inline]] inline bool running(const i386_t* cpu)
{
#if defined(__x86_64__)
    bool stopped;
    asm volatile("cmpb $0, %[flag]" : "=@ccz"(stopped) : [flag] "m"(cpu->keep_running.flag()));
    return !stopped;
#else
    return cpu->keep_running.load(std::memory_order_relaxed);
#endif
}

inline handler_t as_handler(handler_address_t address) { return reinterpret_cast<handler_t>(const_cast<void*>(address)); }
template <class F>
inline handler_address_t as_address(F* function) { return reinterpret_cast<const void*>(function); }

#if VELMOX_CPU_LOOP
inline result_t park(VX_PARAMS, handler_t next)
{
    cpu->loop_frame = {code, start, bw, table, token, 0};
    return reinterpret_cast<result_t>(next);
}
#define VX_JUMP(target) return ::i386::run::park(VX_LIVE, (target))
#define VX_RETURN(value)                      \
    do {                                      \
        cpu->loop_frame.result = (value);     \
        return 0;                             \
    } while (0)
#else
#define VX_JUMP(target) [[clang::musttail]] return (target)(VX_LIVE)
#define VX_RETURN(value) return (value)
#endif

// --- Continuations, shared by all blocks of a configuration. ---
result_t budget_exit(VX_PARAMS);
result_t fault_exit(VX_PARAMS);
result_t dispatch_from_eip(VX_PARAMS);
result_t dispatch_branch(VX_PARAMS);
result_t cross_page_token(VX_PARAMS);
result_t advance_shadowed(VX_PARAMS);
result_t flat_budget_exit(VX_PARAMS);
result_t flat_budget_exit_at_start(VX_PARAMS);
result_t flat_fault_exit(VX_PARAMS);
result_t flat_dispatch_at_eip(VX_PARAMS);
result_t flat_advance_shadowed(VX_PARAMS);

// Fault raisers: record the fault, leave through the block's fault exit
// with EIP on the instruction's first prefix. A handler ends in one with
// VX_JUMP; a valid token must never map to one directly (the censuses of
// the dispatch tables tell invalid tokens by it), so a handler that only
// raises is its own function that jumps there.
template <bool flat>
result_t raise_divide_error(VX_PARAMS);  // #DE, vector 0
template <bool flat>
result_t raise_bound(VX_PARAMS);         // #BR, vector 5
template <bool flat>
result_t raise_invalid_opcode(VX_PARAMS);  // #UD, vector 6
template <bool flat>
result_t raise_gp0(VX_PARAMS);           // #GP(0)
template <bool flat>
result_t raise_fpu_error(VX_PARAMS);     // #MF, vector 16
// #SS for SS, else #GP, with the segment's selector as the error code.
template <bool flat, unsigned segment>
result_t raise_segment_fault(VX_PARAMS);

[[gnu::always_inline]] inline uint16_t load16(const uint8_t* at) { return uint16_t(load_host<16>(at)); }

[[gnu::always_inline]] inline uint32_t load32(const uint8_t* at) { return load_host<32>(at); }

// Paged `advance_and_dispatch`: charges the instruction that ends at
// `code` (the budget decrement clears the prefix state) and runs the next
// one. EIP moves with the code pointer (`code_origin`), so nothing is
// stored per instruction. Neither exit reads the token: handing them 0
// frees its register for the handler's own values.
#define VX_PAGED_ADVANCE()                                                   \
    do {                                                                     \
        VX_PAGED_CHARGE();                                                   \
        VX_PAGED_DISPATCH();                                                 \
    } while (0)

#define VX_PAGED_CHARGE()                                                    \
    do {                                                                     \
        bw = uint32_t(bw) - 1u;                                              \
        start = code;                                                        \
        if (int32_t(bw) < 0) {                                               \
            token = 0;                                                       \
            VX_JUMP(::i386::run::budget_exit);                               \
        }                                                                    \
    } while (0)

// The same for a code pointer that a transfer put into the code page's
// bytes (`leaves_span`), where a token lies whole on the page.
#define VX_PAGED_ADVANCE_IN_SPAN()                                           \
    do {                                                                     \
        VX_PAGED_CHARGE();                                                   \
        token = ::i386::run::load16(code);                                   \
        code += 2;                                                           \
        VX_JUMP(::i386::run::as_handler(table[token]));                      \
    } while (0)

// Runs the instruction at `code`, already charged: the token is read in
// place unless it touches the next page (`code_end`; the code pointer may
// stand on the next page's first byte or the one after it).
#define VX_PAGED_DISPATCH()                                                  \
    do {                                                                     \
        if (reinterpret_cast<uintptr_t>(code) >= cpu->code_end) {            \
            token = 0;                                                       \
            VX_JUMP(::i386::run::cross_page_token);                          \
        }                                                                    \
        token = ::i386::run::load16(code);                                   \
        code += 2;                                                           \
        VX_JUMP(::i386::run::as_handler(table[token]));                      \
    } while (0)

// The flat instruction start and budget word, stored where the host fault
// handler finds them before any guest access of the instruction. The guest
// accesses are always inlined, so that a fault's host PC is in the handler
// that made it, in every build.
#define VX_FLAT_RESUME_POINT()                                               \
    do {                                                                     \
        cpu->resume_start = start;                                           \
        cpu->resume_bw = bw;                                                 \
        std::atomic_signal_fence(std::memory_order_seq_cst);                 \
    } while (0)

// The flat instruction start on the code pointer and the code pointer past
// its token, as one step in the text: formed apart, the two make the
// compiler keep a copy of the code pointer in a branch handler, whose
// taken path forms them anew. (Elsewhere it would cost a handler that
// keeps the code pointer in memory a store of the start.)
[[gnu::always_inline]] inline void flat_step(const uint8_t*& code, const uint8_t*& start)
{
#if defined(__x86_64__)
    asm("movq %[code], %[start]\n\t"
        "leaq 2(%[code]), %[next]"
        : [start] "=&r"(start), [next] "=r"(code)
        : [code] "r"(code));
#else
    start = code;
    code += 2;
#endif
}

// Flat dispatch of the instruction at `start`, the code pointer moved past
// its token (`code_formed`) or not yet: the token is read before the budget
// test; the exit stops in front of `start`, so that no code pointer need be
// formed for it. EIP is left to the exits.
#define VX_FLAT_DISPATCH_AT_START(code_formed)                               \
    do {                                                                     \
        bw = uint32_t(bw) - 1u;                                              \
        VX_FLAT_RESUME_POINT();                                              \
        token = ::i386::run::load16(start);                                  \
        if (int32_t(bw) < 0) {                                               \
            code = nullptr;                                                  \
            VX_JUMP(::i386::run::flat_budget_exit_at_start);                 \
        }                                                                    \
        if (!(code_formed))                                                  \
            code = start + 2;                                                \
        VX_JUMP(::i386::run::as_handler(table[token]));                      \
    } while (0)

#define VX_FLAT_ADVANCE()                                                    \
    do {                                                                     \
        start = code;                                                        \
        VX_FLAT_DISPATCH_AT_START(false);                                    \
    } while (0)

// A jump to the flat or the paged form of a continuation, by block.
#define VX_JUMP_FOR(B, flat_target, paged_target)                            \
    do {                                                                     \
        if constexpr (B::flat)                                               \
            VX_JUMP(flat_target);                                            \
        else                                                                 \
            VX_JUMP(paged_target);                                           \
    } while (0)

// The end of a handler whose instruction is complete, the code pointer
// standing after its last byte.
#define VX_NEXT(B)                   \
    do {                             \
        if constexpr (B::flat)       \
            VX_FLAT_ADVANCE();       \
        else                         \
            VX_PAGED_ADVANCE();      \
    } while (0)

// The end of a branch not taken.
#define VX_NEXT_UNTAKEN(B)                                                   \
    do {                                                                     \
        if constexpr (B::flat) {                                             \
            ::i386::run::flat_step(code, start);                             \
            VX_FLAT_DISPATCH_AT_START(true);                                 \
        } else {                                                             \
            VX_PAGED_ADVANCE();                                              \
        }                                                                    \
    } while (0)

// The end of a one-byte instruction: the dispatch consumed two bytes.
#define VX_NEXT_1BYTE(B)                                                     \
    do {                                                                     \
        if constexpr (B::flat) {                                             \
            start = code - 1;                                                \
            VX_FLAT_DISPATCH_AT_START(false);                                \
        } else {                                                             \
            code -= 1;                                                       \
            VX_PAGED_ADVANCE();                                              \
        }                                                                    \
    } while (0)

// The end of STI, MOV SS and POP SS: should the slice end right behind
// them, the interrupt check that follows must wait one more instruction.
#define VX_NEXT_SHADOWED(B) \
    VX_JUMP_FOR(B, ::i386::run::flat_advance_shadowed, ::i386::run::advance_shadowed)

// After a handler set EIP itself through an indirect transfer or a core
// routine: a cleared `keep_running` ends the run here.
#define VX_FROM_EIP(B) VX_JUMP_FOR(B, ::i386::run::flat_dispatch_at_eip, ::i386::run::dispatch_from_eip)

// The flat branch to the code pointer `displacement` bytes (sign-extended)
// from `code`, EIP wrapping at 4 GiB: `start` on the target, and `code`
// past the token there, as the dispatch leaves them. The guest space lies
// at a fixed offset from the CPU object, so the sum less that offset, cut
// to 32 bits against the object's address, is the new EIP: four host
// instructions for both pointers, which the compiler, left to itself,
// spreads over six.
#if defined(__x86_64__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Winvalid-offsetof"
inline constexpr intptr_t flat_space_offset = offsetof(i386_t, tlb_ring);
#pragma clang diagnostic pop
#define VX_FLAT_BRANCH_TAIL                                                  \
    "subl %k[cpu], %k[start]\n\t"                                            \
    "leaq %c[space](%[cpu], %[start]), %[start]\n\t"                          \
    "leaq 2(%[start]), %[next]"
#endif

[[gnu::always_inline]] inline void flat_branch(i386_t* cpu, const uint8_t*& code, const uint8_t*& start,
                                               uint32_t displacement)
{
#if defined(__x86_64__)
    asm("leaq %c[below](%[code], %[displacement]), %[start]\n\t" VX_FLAT_BRANCH_TAIL
        : [start] "=&r"(start), [next] "=r"(code)
        : [code] "r"(code), [displacement] "r"(intptr_t(int32_t(displacement))), [cpu] "r"(cpu),
          [below] "i"(-flat_space_offset), [space] "i"(flat_space_offset));
#else
    start = cpu->guest_space() + (uint32_t(code - cpu->guest_space()) + displacement);
    code = start + 2;
#endif
}

// The same by a displacement the handler was made for, folded into the
// first sum.
template <int32_t displacement>
[[gnu::always_inline]] inline void flat_branch_by(i386_t* cpu, const uint8_t*& code, const uint8_t*& start)
{
#if defined(__x86_64__)
    asm("leaq %c[below](%[code]), %[start]\n\t" VX_FLAT_BRANCH_TAIL
        : [start] "=&r"(start), [next] "=r"(code)
        : [code] "r"(code), [cpu] "r"(cpu), [below] "i"(displacement - flat_space_offset),
          [space] "i"(flat_space_offset));
#else
    flat_branch(cpu, code, start, uint32_t(displacement));
#endif
}

// Whether a paged near transfer to the host address `there` must go
// through the translated dispatch: its target is off the code page's span,
// or the run is to stop, which empties the span.
// The span is compared in memory: the compiler loads an atomic into a
// register of its own first.
[[gnu::always_inline]] inline bool beyond_span(const i386_t* cpu, uintptr_t offset)
{
#if defined(__x86_64__)
    bool leaves;
    asm("cmpq %[span], %[offset]" : "=@ccae"(leaves) : [offset] "r"(offset), [span] "m"(cpu->keep_running.code_span_word()));
    return leaves;
#else
    return offset >= cpu->keep_running.code_span();
#endif
}

[[gnu::always_inline]] inline bool leaves_span(const i386_t* cpu, uintptr_t there)
{
    return beyond_span(cpu, there - cpu->code_low);
}

// The host address of a paged relative branch's target, the code pointer
// plus the displacement sign-extended.
[[gnu::always_inline]] inline uintptr_t branch_target(const uint8_t* code, uint32_t displacement)
{
    return reinterpret_cast<uintptr_t>(code) + uintptr_t(intptr_t(int32_t(displacement)));
}

// A taken relative branch by `displacement` (32 bits, sign-extended) from
// the code pointer; the target is cut by the EIP mask alone. The flat
// blocks stay on the code pointer and do not poll; the paged ones poll,
// and translate only when the target leaves the bytes of the code page
// that the EIP mask keeps whole (`leaves_span`; the code pointer does not
// wrap as EIP does).
#define VX_BRANCH(B, displacement)                                           \
    do {                                                                     \
        const uint32_t branch_displacement_ = (displacement);                \
        if constexpr (B::flat) {                                             \
            ::i386::run::flat_branch(cpu, code, start, branch_displacement_); \
            VX_FLAT_DISPATCH_AT_START(true);                                 \
        } else {                                                             \
            VX_PAGED_BRANCH_TO(::i386::run::branch_target(code, branch_displacement_)); \
        }                                                                    \
    } while (0)

// The paged taken relative branch to the host address `there`, the code
// pointer plus the displacement.
#define VX_PAGED_BRANCH_TO(there)                                            \
    do {                                                                     \
        const uintptr_t there_ = (there);                                    \
        const bool leaves_ = ::i386::run::leaves_span(cpu, there_);          \
        code = reinterpret_cast<const uint8_t*>(there_);                     \
        if (leaves_) [[unlikely]] {                                          \
            start = nullptr; /* no stop reads the token then */              \
            token = 0;                                                       \
            VX_JUMP(::i386::run::dispatch_branch);                           \
        }                                                                    \
        VX_PAGED_ADVANCE_IN_SPAN();                                          \
    } while (0)

// A taken relative branch by a displacement the handler was made for.
#define VX_BRANCH_BY(B, displacement)                                        \
    do {                                                                     \
        if constexpr (B::flat) {                                             \
            ::i386::run::flat_branch_by<(displacement)>(cpu, code, start);   \
            VX_FLAT_DISPATCH_AT_START(true);                                 \
        } else {                                                             \
            VX_BRANCH(B, uint32_t(displacement));                            \
        }                                                                    \
    } while (0)

// A near transfer to `target` that a handler read from a register or from
// memory (EIP whole): through the poll of the run flag as VX_FROM_EIP,
// except that a paged block stays on the code pointer, as a relative
// branch does, when the target lies in the bytes of the code page that
// the EIP mask keeps whole.
#define VX_NEAR_TRANSFER(B, target)                                          \
    do {                                                                     \
        const uint32_t transfer_eip_ = (target);                             \
        if constexpr (B::flat) {                                             \
            cpu->eip = transfer_eip_;                                        \
            VX_JUMP(::i386::run::flat_dispatch_at_eip);                      \
        } else {                                                             \
            VX_PAGED_SPAN_TARGET(there_, transfer_eip_);                     \
            code = reinterpret_cast<const uint8_t*>(there_);                 \
            VX_PAGED_ADVANCE_IN_SPAN();                                      \
        }                                                                    \
    } while (0)

// Declares `there` the host address of the paged near transfer's target
// EIP `to` in the code span, or leaves through the translated dispatch
// when the target is off the span or the run is to stop.
#define VX_PAGED_SPAN_TARGET(there, to)                                      \
    const uintptr_t there##_offset_ = (to) - cpu->code_low_eip;              \
    if (::i386::run::beyond_span(cpu, there##_offset_)) [[unlikely]] {       \
        cpu->eip = (to);                                                     \
        token = 0; /* no near transfer holds interrupts off */               \
        VX_JUMP(::i386::run::dispatch_from_eip);                             \
    }                                                                        \
    const uintptr_t there = cpu->code_low + there##_offset_

// A fault of the instruction at `start`: the exit puts EIP there.
#define VX_FAULT(B) VX_JUMP_FOR(B, ::i386::run::flat_fault_exit, ::i386::run::fault_exit)

// A fault delivered at the EIP the handler stored (a task switch that has
// begun leaves the new task's): a paged exit without an instruction start
// keeps `eip`.
#define VX_FAULT_AT_EIP(B)                                                   \
    do {                                                                     \
        if constexpr (!B::flat)                                              \
            start = nullptr;                                                 \
        VX_FAULT(B);                                                         \
    } while (0)

// The EIP of a code pointer of the run (the byte at `code` for a handler
// that hands EIP past its instruction to a core routine): the flat space's
// offset, or the paged code page's.
template <class B>
inline uint32_t eip_at(i386_t* cpu, const uint8_t* at)
{
    if constexpr (B::flat)
        return uint32_t(at - cpu->guest_space());
    else
        return uint32_t(reinterpret_cast<uintptr_t>(at) - cpu->code_origin);
}

// The guest offset of the instruction being executed.
template <class B>
inline uint32_t instruction_eip(i386_t* cpu, const uint8_t* start)
{
    return eip_at<B>(cpu, start);
}

// Stores the instruction's EIP in the CPU before a call out of the handler
// that reads it (a device, a service of the machine, a debugger).
template <class B>
inline void publish_eip(i386_t* cpu, const uint8_t* start)
{
    cpu->eip = instruction_eip<B>(cpu, start);
}

// Brings `instruction_count` and `budget` up to the instructions run so
// far, the current one included.
inline void sync_count(i386_t* cpu, uint64_t bw)
{
    const int32_t remaining = int32_t(bw);
    cpu->instruction_count += uint32_t(int32_t(cpu->budget) - remaining);
    cpu->budget = uint32_t(remaining);
}

// --- Code fetch. ---

struct fetched_t {
    const uint8_t* code;
    const uint8_t* start;
    uint32_t value;
    bool ok;
};

// Reads `bytes` code bytes of which some lie on the next page: translates
// it, reads each part from its own host page and rebases the instruction
// start. Fails with the code page fault pending.
fetched_t fetch_slow(i386_t* cpu, const uint8_t* code, const uint8_t* start, unsigned bytes);

// The fetch without its slow path, so that a handler's fast path makes no
// call (a call would make every execution save the host's callee-saved
// registers); false when the bytes reach the next page.
// The code pointer may stand at its page's end (offset 0), on no byte of
// the page: one unsigned test covers that and the bytes reaching past it.
template <class B, unsigned bytes>
[[gnu::always_inline]] inline bool try_fetch(const uint8_t*& code, uint32_t& value)
{
    if (!B::flat && ((reinterpret_cast<uintptr_t>(code) - 1) & 0xFFF) >= 0x1000 - bytes) [[unlikely]]
        return false;
    value = bytes == 1 ? *code : bytes == 2 ? load16(code) : load32(code);
    code += bytes;
    return true;
}

template <class B, unsigned bytes>
[[gnu::always_inline]] inline bool fetch(i386_t* cpu, const uint8_t*& code, const uint8_t*& start, uint32_t& value)
{
    static_assert(bytes == 1 || bytes == 2 || bytes == 4);
    if constexpr (B::flat) {
        value = bytes == 1 ? *code : bytes == 2 ? load16(code) : load32(code);
        code += bytes;
        return true;
    } else {
        if (((reinterpret_cast<uintptr_t>(code) - 1) & 0xFFF) < 0x1000 - bytes) [[likely]] {
            value = bytes == 1 ? *code : bytes == 2 ? load16(code) : load32(code);
            code += bytes;
            return true;
        }
        const fetched_t fetched = fetch_slow(cpu, code, start, bytes);
        code = fetched.code;
        start = fetched.start;
        value = fetched.value;
        return fetched.ok;
    }
}

// --- Stack. ---

// Record path of a stack access: page-crossing, TLB miss or device page,
// through the same route as every other data access (cpu/data_access.h).
bool stack_write_slow(i386_t* cpu, uint32_t linear, uint32_t value, unsigned bits);
bool stack_read_slow(i386_t* cpu, uint32_t linear, uint32_t& value, unsigned bits);

// The stack offset under the stack mask, and ESP set to one: a 16-bit
// stack (the mask's sign clear) keeps ESP's upper half. ESP is written
// before the guest store of a push, which can no longer fail then, so
// that fewer values stay live across it; and always whole, since a
// 16-bit store would not forward to the next instruction's 32-bit load.
[[gnu::always_inline]] inline uint32_t esp_at_offset(uint32_t esp, uint32_t mask, uint32_t offset)
{
    return esp ^ ((esp ^ offset) & mask);
}

[[gnu::always_inline]] inline void set_stack_offset(i386_t* cpu, uint32_t mask, uint32_t offset)
{
    cpu->regs[ESP] = esp_at_offset(cpu->regs[ESP], mask, offset);
}

// The TLB entry of `linear`. The page number is shifted in 32 bits and
// scaled by the load; the barrier keeps the compiler from its own form for
// an address in a 64-bit register, a shift and a mask.
[[gnu::always_inline]] inline uint64_t tlb_entry(const i386_t* cpu, uint32_t linear)
{
    uint64_t page = linear >> 12;
    asm("" : "+r"(page));
    return cpu->tlb[page];
}

namespace detail {

// The host bytes of an access of `bytes` at `linear` in one of the direct
// ranges (i386_t::direct_host), or false. The address is a sum whose parts
// do not wait on the TLB's load, which a store's or load's address would
// otherwise follow; the range tests only steer predicted branches.
template <unsigned bytes>
[[gnu::always_inline]] inline bool direct_bytes(const i386_t* cpu, uint32_t linear, uint8_t*& at)
{
    static_assert(bytes <= 16, "the direct ranges end 15 bytes short");
    if (__builtin_expect(linear < cpu->direct_low_end, 1) ||
        linear - cpu->direct_high_start < cpu->direct_high_size) {
        at = reinterpret_cast<uint8_t*>(cpu->direct_host + linear);
        return true;
    }
    return false;
}

// The host bytes of a paged access of `bytes` at `linear` in `at`; false
// when it needs the record path. A flag, not a null pointer, says so: the
// sum of a RAM entry and an offset is never null, which the compiler
// cannot know.
// Two tests, each on its own branch: joined, the compiler builds the
// handler bit's test from a copy and a mask.
// `in_place` is the form for a read-modify-write in place, whose address
// is dead once the page is known. An access aligned to its size cannot
// cross its page: a test of the address's low bits decides that first,
// and only an unaligned access compares its first and last byte's pages.
// The offset is then taken out in the address's register: the full test
// written on the offset would have the compiler take it out first, in a
// register of its own, which the host instruction's operands, the flags'
// register among them, leave only with a spill. (Elsewhere, the stack's
// accessors among them, this form measured slower.)
template <unsigned bytes, bool in_place = false>
[[gnu::always_inline]] inline bool ram_page(const i386_t* cpu, uint32_t linear, uint8_t*& at)
{
    if (direct_bytes<bytes>(cpu, linear, at)) [[likely]]
        return true;
    const uint64_t entry = tlb_entry(cpu, linear);
    if (uint32_t(entry) & page_handler_bit) [[unlikely]]
        return false;
    if constexpr (in_place) {
        constexpr bool power_of_two = (bytes & (bytes - 1)) == 0;
        if (!power_of_two || (linear & (bytes - 1))) [[unlikely]] {
            if ((linear ^ (linear + (bytes - 1))) >> 12)
                return false;
        }
        at = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(entry)) + (linear & 0xFFF);
    } else {
        const uint32_t offset = linear & 0xFFF;
        if (offset > 0x1000 - bytes) [[unlikely]]
            return false;
        at = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(entry)) + offset;
    }
    return true;
}

} // namespace detail

// The host bytes of the stack slot at `offset`, or false for the record
// path (page-crossing, TLB miss or device page).
template <unsigned size>
[[gnu::always_inline]] inline bool stack_slot(const i386_t* cpu, uint32_t offset, uint32_t& linear, uint8_t*& at)
{
    linear = cpu->seg[SS].base + offset;
    return detail::ram_page<size>(cpu, linear, at);
}

// A stack of 32 bits: the stack mask's sign set (else the mask is FFFFh).
[[gnu::always_inline]] inline bool wide_stack(const i386_t* cpu) { return int32_t(cpu->stack_mask) < 0; }

// ESP moved by `delta` on a 16-bit stack: SP wraps, the upper half stays.
// The host's 16-bit add does that in one step where the merge under the
// mask takes four, and ESP's update is the chain that every stack access
// waits on.
[[gnu::always_inline]] inline uint32_t step_sp(uint32_t esp, uint32_t delta)
{
#if defined(__x86_64__)
    asm("addw %w1, %w0" : "+r"(esp) : "ri"(int16_t(delta)));
    return esp;
#else
    return (esp & 0xFFFF0000) | uint16_t(esp + delta);
#endif
}

// The slot offset of a stack access and ESP after it: the slot lies
// `below` bytes under ESP, and ESP moves by `delta`.
struct stack_step_t {
    uint32_t offset;
    uint32_t esp;
};

// A push's slot is where SP lands, so that on a 16-bit stack its offset
// is the stepped SP's low half: formed apart, the slot's offset keeps one
// more value live through the TLB probe.
template <bool wide>
[[gnu::always_inline]] inline stack_step_t stack_step_on(uint32_t esp, uint32_t below, uint32_t delta)
{
    if constexpr (wide) {
        return {esp - below, esp + delta};
    } else {
        const uint32_t moved = step_sp(esp, delta);
        return {below + delta == 0 ? uint16_t(moved) : uint16_t(esp - below), moved};
    }
}

// The stack of the block's own address size is the one laid out straight.
template <class B>
[[gnu::always_inline]] inline stack_step_t stack_step(const i386_t* cpu, uint32_t below, uint32_t delta)
{
    constexpr bool usual = B::addr == 32;
    const uint32_t esp = cpu->regs[ESP];
    if (wide_stack(cpu) == usual) [[likely]]
        return stack_step_on<usual>(esp, below, delta);
    return stack_step_on<!usual>(esp, below, delta);
}

// The stack accesses without their record path, as `try_fetch`: false
// when the access needs a record (nothing changed then).
// A push takes its value from `value_of`, called once the slot is probed
// and before ESP moves: a value formed first stays live across the TLB
// load, and on a 16-bit stack that leaves no caller-saved register for
// it. The barrier keeps the compiler from hoisting the value's loads back
// above the probe.
// With `esp_first`, ESP moves before the probe and moves back from memory
// when the probe fails (the step is undone exactly: SP wraps back), so
// that the new ESP is not live through the probe either; the barrier
// keeps the compiler from holding the stored value for the undo.
template <class B, unsigned bits, bool esp_first = false, class Value>
[[gnu::always_inline]] inline bool try_push_of(i386_t* cpu, Value value_of)
{
    constexpr uint32_t size = bits / 8;
    if constexpr (B::flat) {
        const uint32_t esp = cpu->regs[ESP];
        store_host<bits>(cpu->guest_space() + (esp - size), value_of());
        cpu->regs[ESP] = esp - size;
    } else {
        const stack_step_t step = stack_step<B>(cpu, size, -size);
        if constexpr (esp_first)
            cpu->regs[ESP] = step.esp;
        uint32_t linear;
        uint8_t* at;
        if (!stack_slot<size>(cpu, step.offset, linear, at)) {
            if constexpr (esp_first) {
                asm volatile("" ::: "memory");
                cpu->regs[ESP] = stack_step<B>(cpu, 0, size).esp;
            }
            return false;
        }
        asm volatile("" ::: "memory");
        const uint32_t value = value_of();
        if constexpr (!esp_first)
            cpu->regs[ESP] = step.esp;
        store_host<bits>(at, value);
    }
    return true;
}

template <class B, unsigned bits>
[[gnu::always_inline]] inline bool try_push(i386_t* cpu, uint32_t value)
{
    return try_push_of<B, bits>(cpu, [value] { return value; });
}

// The slot of a pop and ESP after it, nothing changed yet; `extra` more
// bytes are released after the pop (RET imm16).
template <class B, unsigned bits>
[[gnu::always_inline]] inline bool pop_slot(i386_t* cpu, const uint8_t*& at, uint32_t& esp_after, uint32_t extra)
{
    constexpr uint32_t size = bits / 8;
    if constexpr (B::flat) {
        const uint32_t esp = cpu->regs[ESP];
        at = cpu->guest_space() + esp;
        esp_after = esp + size + extra;
    } else {
        const stack_step_t step = stack_step<B>(cpu, 0, size + extra);
        uint32_t linear;
        uint8_t* slot;
        if (!stack_slot<size>(cpu, step.offset, linear, slot))
            return false;
        at = slot;
        esp_after = step.esp;
    }
    return true;
}

template <class B, unsigned bits>
[[gnu::always_inline]] inline bool try_pop(i386_t* cpu, uint32_t& value, uint32_t extra = 0)
{
    const uint8_t* at;
    uint32_t esp_after;
    if (!pop_slot<B, bits>(cpu, at, esp_after, extra))
        return false;
    value = load_host<bits>(at);
    cpu->regs[ESP] = esp_after;
    return true;
}

// A push of `bits` through SS; ESP changes only once the write succeeded.
template <class B, unsigned bits>
[[gnu::always_inline]] inline bool push(i386_t* cpu, uint32_t value)
{
    if (try_push<B, bits>(cpu, value)) [[likely]]
        return true;
    if constexpr (!B::flat) {
        const uint32_t mask = cpu->stack_mask;
        const uint32_t offset = (cpu->regs[ESP] - bits / 8) & mask;
        if (!stack_write_slow(cpu, cpu->seg[SS].base + offset, value, bits))
            return false;
        set_stack_offset(cpu, mask, offset);
    }
    return true;
}

template <class B, unsigned bits>
[[gnu::always_inline]] inline bool pop(i386_t* cpu, uint32_t& value)
{
    if (try_pop<B, bits>(cpu, value)) [[likely]]
        return true;
    if constexpr (!B::flat) {
        const uint32_t mask = cpu->stack_mask;
        const uint32_t esp = cpu->regs[ESP];
        if (!stack_read_slow(cpu, cpu->seg[SS].base + (esp & mask), value, bits))
            return false;
        set_stack_offset(cpu, mask, (esp + bits / 8) & mask);
    }
    return true;
}

// --- Registers by operand size. ---

template <unsigned bits>
inline uint32_t get_reg(const i386_t* cpu, unsigned r)
{
    if constexpr (bits == 32)
        return cpu->regs[r];
    else if constexpr (bits == 16) {
        // Read whole: a 16-bit load of the slot forwards slowly from its
        // 32-bit store.
        uint32_t slot = cpu->regs[r];
#if defined(__x86_64__)
        asm("" : "+r"(slot));
#endif
        return uint16_t(slot);
    } else
        return uint8_t(cpu->regs[r & 3] >> (r & 4 ? 8 : 0));
}

template <unsigned bits>
inline void set_reg(i386_t* cpu, unsigned r, uint32_t value)
{
    if constexpr (bits == 32)
        cpu->regs[r] = value;
    else if constexpr (bits == 16) {
        // The whole slot, read and written: a 16-bit store would make the
        // next read of the register a slow forward, and a 16-bit read of its
        // upper half, into which the compiler narrows a merge, forwards
        // slowly from the last write. The host's 16-bit move merges in one
        // step, where the compiler masks, shifts and joins.
        uint32_t slot = cpu->regs[r];
#if defined(__x86_64__)
        asm("movw %w1, %w0" : "+r"(slot) : "r"(value));
#else
        slot = (slot & 0xFFFF0000) | uint16_t(value);
#endif
        cpu->regs[r] = slot;
    }
    else if (r & 4)
        cpu->regs[r & 3] = (cpu->regs[r & 3] & 0xFFFF00FF) | uint32_t(uint8_t(value)) << 8;
    else
        cpu->regs[r] = (cpu->regs[r] & 0xFFFFFF00) | uint8_t(value);
}

// Register `r` with its low half taken from the 16 bits at `at`: the
// host's 16-bit load merges them in one step, with no value of their own
// to zero-extend and join.
[[gnu::always_inline]] inline uint32_t with_low_half_from(const i386_t* cpu, unsigned r, const uint8_t* at)
{
    uint32_t slot = cpu->regs[r];
#if defined(__x86_64__)
    asm("movw %1, %w0" : "+r"(slot) : "m"(*reinterpret_cast<const uint16_t*>(at)));
#else
    slot = (slot & 0xFFFF0000) | load_host<16>(at);
#endif
    return slot;
}

// A pop into register `r`. ESP moves after the slot is read, as a
// flat read may fault; POP (E)SP then keeps the popped value, not the
// raised pointer.
template <class B, unsigned bits>
[[gnu::always_inline]] inline bool try_pop_register(i386_t* cpu, unsigned r)
{
    const uint8_t* at;
    uint32_t esp_after;
    if (!pop_slot<B, bits>(cpu, at, esp_after, 0))
        return false;
    if (bits == 16 && r != ESP) {
        const uint32_t merged = with_low_half_from(cpu, r, at);
        cpu->regs[ESP] = esp_after;
        cpu->regs[r] = merged;
    } else {
        const uint32_t value = load_host<bits>(at);
        cpu->regs[ESP] = esp_after;
        set_reg<bits>(cpu, r, value);
    }
    return true;
}

// The bytes of register `r` of an operand size in the register block:
// AH..BH are the second bytes of EAX..EBX.
template <unsigned bits>
[[gnu::always_inline]] inline uint8_t* register_bytes(i386_t* cpu, unsigned r)
{
    if constexpr (bits == 8)
        return reinterpret_cast<uint8_t*>(&cpu->regs[r & 3]) + (r >> 2);
    else
        return reinterpret_cast<uint8_t*>(&cpu->regs[r]);
}

} // namespace run
} // namespace i386
