#pragma once

// The thunk of every 32-bit export row: a body taking N argument dwords,
// which lie above the return address at ESP + 4, the first lowest.

#include "windows/core/windows_process.h"

#include "cpu/guest_access.h"
#include "cpu/i386.h"

#include <array>
#include <cstddef>
#include <utility>

namespace windows {

// "%s(" then N times "%Xh" apart by ", ", then ")\n".
template <size_t N>
constexpr auto call32_format = [] {
    constexpr size_t length = 3 + 3 * N + (N ? 2 * (N - 1) : 0) + 2;
    std::array<char, length + 1> format{};
    size_t at = 0;
    for (char c : {'%', 's', '('})
        format[at++] = c;
    for (size_t i = 0; i < N; ++i) {
        if (i)
            for (char c : {',', ' '})
                format[at++] = c;
        for (char c : {'%', 'X', 'h'})
            format[at++] = c;
    }
    for (char c : {')', '\n'})
        format[at++] = c;
    return format;
}();

// A guest dword read as guest code would: a hole in the flat space, or a
// paged miss, raises the guest's page fault instead of touching the host.
inline uint32_t guest_stack_dword(i386::i386_t& cpu, uint32_t linear)
{
    return cpu.flat ? i386::guest_read<32, 4>(cpu, linear) : i386::guest_read<32, 0>(cpu, linear);
}

// The N dwords at ESP + 4 upward, the addresses taken modulo 2^32.
template <size_t N>
std::array<uint32_t, N> argument_dwords(i386::i386_t& cpu)
{
    return [&]<size_t... I>(std::index_sequence<I...>) {
        [[maybe_unused]] const uint32_t esp = cpu.regs[i386::ESP];
        // A braced list reads in order: the first argument first.
        return std::array<uint32_t, N>{guest_stack_dword(cpu, esp + 4 + 4 * uint32_t(I))...};
    }(std::make_index_sequence<N>{});
}

template <size_t N, body32_t<N> body>
uint32_t windows_process_t::call32(const api_table_entry_t& row)
{
    [[maybe_unused]] const std::array<uint32_t, N> dwords = argument_dwords<N>(*cpu);
    return [&]<size_t... I>(std::index_sequence<I...>) {
        log(log_api, call32_format<N>.data(), row.name, dwords[I]...);
        return (this->*body)(dwords[I]...);
    }(std::make_index_sequence<N>{});
}

} // namespace windows
