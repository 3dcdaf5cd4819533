// Entries that stand in the dispatch tables besides the handlers: the hook
// stub, the stubs of tokens no family builds yet and of unsupported ones,
// and the debugging stubs.

#include "cpu/block_map.h"
#include "cpu/handlers/families.h"
#include "cpu/host_fault.h"
#include "cpu/stubs.h"

namespace i386 {

// They run in the handler chain, and the hook stub fetches the next token
// itself: like the run core, they lie in the interpreter section, where a
// host fault on the flat guest space resumes at the fault exit.
#pragma clang attribute push(__attribute__((section(VELMOX_INTERPRETER_SECTION))), apply_to = function)

// The EIP of the instruction a stub stands in front of.
template <bool flat>
static uint32_t stub_eip(i386_t* cpu, const uint8_t* start)
{
    return flat ? run::instruction_eip<block_e>(cpu, start) : run::instruction_eip<block_a>(cpu, start);
}

// Before the hook stub, which names it: a specialisation first named
// without its definition in view would miss the section.
template <bool flat>
run::result_t unimplemented_token(VX_PARAMS)
{
    cpu->eip = stub_eip<flat>(cpu, start);
    cpu->op_unimplemented(uint16_t(token));
    if constexpr (flat)
        VX_JUMP(run::flat_fault_exit);
    else
        VX_JUMP(run::fault_exit);
}

template run::result_t unimplemented_token<false>(VX_PARAMS);
template run::result_t unimplemented_token<true>(VX_PARAMS);

template <bool flat>
run::result_t unsupported_token(VX_PARAMS)
{
    cpu->eip = stub_eip<flat>(cpu, start);
    cpu->op_unsupported(uint16_t(token));
    if constexpr (flat)
        VX_JUMP(run::flat_fault_exit);
    else
        VX_JUMP(run::fault_exit);
}

template run::result_t unsupported_token<false>(VX_PARAMS);
template run::result_t unsupported_token<true>(VX_PARAMS);

template <class B>
run::result_t hook_stub(VX_PARAMS)
{
    cpu->hook_count++;
    const uint8_t* resume = cpu->token_hook_callback(start, uint16_t(token));
    if (!cpu->keep_running.load(std::memory_order_relaxed)) {
        if constexpr (B::flat) {
            code = resume;
            VX_JUMP(run::flat_budget_exit);
        } else {
            // The instruction start may have been rebased off its page:
            // the shadow comes from the token, not from memory.
            cpu->int_shadow = cpu->shadow_ops[token & 0xFF];
            run::publish_eip<B>(cpu, start);
            start = nullptr;
            VX_JUMP(run::budget_exit);
        }
    }
    if (resume == start) {
        // The hooked instruction itself: dispatching it again would come
        // straight back here, so run the block's own handler.
        const handler_address_t own = block_token_map<B>().entries[token];
        VX_JUMP(own ? run::as_handler(own) : unimplemented_token<B::flat>);
    }
    code = resume;
    VX_NEXT(B);
}

template run::result_t hook_stub<block_a>(VX_PARAMS);
template run::result_t hook_stub<block_b>(VX_PARAMS);
template run::result_t hook_stub<block_c>(VX_PARAMS);
template run::result_t hook_stub<block_d>(VX_PARAMS);
template run::result_t hook_stub<block_e>(VX_PARAMS);
template run::result_t hook_stub<block_f>(VX_PARAMS);

namespace run {

template <bool bits32, bool flat>
result_t step_stub(VX_PARAMS)
{
    const uint32_t eip = stub_eip<flat>(cpu, start);
    cpu->eip = eip;
    const uint64_t number = cpu->instruction_count + uint32_t(int32_t(cpu->budget) - int32_t(bw)) - 1;
    if (cpu->debug_step_callback(eip, number) == 0)
        VX_JUMP(as_handler(cpu->base_table[token]));
    // Not run: the unit goes back and the callback's CS:EIP is dispatched.
    bw = uint32_t(bw) + 1u;
    if constexpr (flat)
        VX_JUMP(flat_dispatch_at_eip);
    else
        VX_JUMP(dispatch_from_eip);
}

template <bool bits32, bool flat>
result_t visited_stub(VX_PARAMS)
{
    const uint32_t eip = stub_eip<flat>(cpu, start);
    if (eip < cpu->debug_count) {
        uint32_t& counter = static_cast<uint32_t*>(cpu->debug_buffer)[eip];
        counter = (counter + 2) | 1;
        if (!bits32 && !flat)
            counter &= ~1u;
    }
    VX_JUMP(as_handler(cpu->base_table[token]));
}

template <bool bits32, bool flat>
result_t history_stub(VX_PARAMS)
{
    const uint32_t eip = stub_eip<flat>(cpu, start);
    static_cast<uint32_t*>(cpu->debug_buffer)[cpu->history_index & cpu->debug_count] =
        bits32 || flat ? eip | 0x80000000 : eip & 0xFFFF;
    cpu->history_index++;
    VX_JUMP(as_handler(cpu->base_table[token]));
}

#define VELMOX_DEBUG_STUBS(bits32, flat)                  \
    template result_t step_stub<bits32, flat>(VX_PARAMS);    \
    template result_t visited_stub<bits32, flat>(VX_PARAMS); \
    template result_t history_stub<bits32, flat>(VX_PARAMS);
VELMOX_DEBUG_STUBS(true, false)
VELMOX_DEBUG_STUBS(false, false)
VELMOX_DEBUG_STUBS(true, true)
VELMOX_DEBUG_STUBS(false, true)
#undef VELMOX_DEBUG_STUBS

} // namespace run
#pragma clang attribute pop
} // namespace i386
