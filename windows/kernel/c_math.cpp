// msvcrt.dll's floating-point routines. Their rows declare no arguments:
// each reads its operands from the guest stack (ESP at the return address)
// and leaves the result in ST(0), where compiled code expects it, with
// EAX 0.

#include "windows/core/windows_process.h"

#include "cpu/i386.h"
#include "windows/kernel/guest_bytes.h"

#include <cfenv>
#include <cmath>
#include <cstring>

namespace windows {

namespace {

// Host double precision at round-to-nearest, whatever rounding the guest
// set for its own x87 code.
class nearest_rounding_t {
public:
    nearest_rounding_t() : saved(std::fegetround()) { std::fesetround(FE_TONEAREST); }
    ~nearest_rounding_t() { std::fesetround(saved); }
    nearest_rounding_t(const nearest_rounding_t&) = delete;
    nearest_rounding_t& operator=(const nearest_rounding_t&) = delete;

private:
    const int saved;
};

uint32_t stack_dword(i386::i386_t& cpu, uint32_t offset)
{
    return guest_bytes_t(cpu).read<32>(cpu.regs[i386::ESP] + offset);
}

double stack_double(i386::i386_t& cpu, uint32_t offset)
{
    const uint64_t bits = stack_dword(cpu, offset) | uint64_t(stack_dword(cpu, offset + 4)) << 32;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

template <typename function_t>
uint32_t push_result(i386::i386_t& cpu, function_t compute)
{
    const nearest_rounding_t rounding;
    cpu.fpu_push(compute());
    return 0;
}

template <typename function_t>
uint32_t unary(i386::i386_t& cpu, function_t function)
{
    const double x = stack_double(cpu, 4);
    return push_result(cpu, [&] { return function(x); });
}

} // namespace

uint32_t windows_process_t::acos() { return unary(*cpu, [](double x) { return std::acos(x); }); }
uint32_t windows_process_t::atan() { return unary(*cpu, [](double x) { return std::atan(x); }); }
uint32_t windows_process_t::ceil() { return unary(*cpu, [](double x) { return std::ceil(x); }); }
uint32_t windows_process_t::cos() { return unary(*cpu, [](double x) { return std::cos(x); }); }
uint32_t windows_process_t::exp() { return unary(*cpu, [](double x) { return std::exp(x); }); }
uint32_t windows_process_t::floor() { return unary(*cpu, [](double x) { return std::floor(x); }); }
uint32_t windows_process_t::log() { return unary(*cpu, [](double x) { return std::log(x); }); }
uint32_t windows_process_t::sin() { return unary(*cpu, [](double x) { return std::sin(x); }); }
uint32_t windows_process_t::sqrt() { return unary(*cpu, [](double x) { return std::sqrt(x); }); }

uint32_t windows_process_t::pow()
{
    const double x = stack_double(*cpu, 4), y = stack_double(*cpu, 12);
    return push_result(*cpu, [&] { return std::pow(x, y); });
}

uint32_t windows_process_t::ldexp()
{
    const double x = stack_double(*cpu, 4);
    const int exponent = int32_t(stack_dword(*cpu, 12));
    return push_result(*cpu, [&] { return std::ldexp(x, exponent); });
}

// The fraction goes onto the stack before the exponent is stored.
uint32_t windows_process_t::frexp()
{
    const double x = stack_double(*cpu, 4);
    const uint32_t exponent_address = stack_dword(*cpu, 12);
    int exponent = 0;
    push_result(*cpu, [&] { return std::frexp(x, &exponent); });
    guest_bytes_t(*cpu).write<32>(exponent_address, uint32_t(exponent));
    return 0;
}

// The range is checked first: converting a NaN or an out-of-range double is
// undefined in C++, and the x87's answer for both is the integer
// indefinite. ST(0) is not popped.
uint32_t windows_process_t::_ftol()
{
    const double value = cpu->fpu_st[cpu->fpu_top & 7];
    constexpr double limit = 9223372036854775808.0;  // 2^63
    const uint64_t result = value >= -limit && value < limit ? uint64_t(int64_t(value)) : 0x8000000000000000;
    cpu->regs[i386::EDX] = uint32_t(result >> 32);
    return uint32_t(result);
}

} // namespace windows
