#pragma once

// The thunk of every 16-bit export row: a body taking N argument words,
// which lie above the far return address at SS base + SP + 4, the last
// argument lowest (Pascal order: the caller pushed the first one first).

#include "windows/thunks/call32.h"

namespace windows {

// The N words from SS base + SP + 4 upward, in body order: the first
// argument highest. The addresses are not wrapped at 64 KiB, and nothing is
// checked against the stack segment's limit.
template <size_t N>
std::array<uint16_t, N> argument_words(i386::i386_t& cpu)
{
    return [&]<size_t... I>(std::index_sequence<I...>) {
        [[maybe_unused]] const uint32_t base = cpu.seg[i386::SS].base + (cpu.regs[i386::ESP] & 0xFFFF);
        const auto word = [&](uint32_t linear) {
            return uint16_t(cpu.flat ? i386::guest_read<16, 4>(cpu, linear) : i386::guest_read<16, 0>(cpu, linear));
        };
        return std::array<uint16_t, N>{word(base + 4 + 2 * uint32_t(N - 1 - I))...};
    }(std::make_index_sequence<N>{});
}

template <size_t N, body16_t<N> body>
uint32_t windows_process_t::call16(const api_table_entry_t& row)
{
    [[maybe_unused]] const std::array<uint16_t, N> words = argument_words<N>(*cpu);
    const uint32_t result = [&]<size_t... I>(std::index_sequence<I...>) {
        log(log_api, call32_format<N>.data(), row.name, words[I]...);
        return (this->*body)(words[I]...);
    }(std::make_index_sequence<N>{});
    // Only DX: the dispatcher stores EAX, and EDX's upper half is the
    // caller's. A body that throws leaves DX as it was.
    cpu->regs[i386::EDX] = (cpu->regs[i386::EDX] & 0xFFFF0000) | result >> 16;
    return result;
}

} // namespace windows
