// kernel32.dll bodies that need nothing but the call path: the clock, the
// version, MulDiv and the calling thread's last error.

#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

namespace windows {

uint32_t windows_process_t::set_last_error(uint32_t code, uint32_t value)
{
    if (calling_thread)
        calling_thread->last_error = code;
    return value;
}

uint32_t windows_process_t::GetLastError() { return calling_thread ? calling_thread->last_error : 0; }

uint32_t windows_process_t::SetLastError(uint32_t code) { return set_last_error(code, 0); }

uint32_t windows_process_t::GetTickCount() { return uint32_t(owner->elapsed_ms()); }

// Version 5.0, build field 0, top bit clear.
uint32_t windows_process_t::GetVersion() { return 5; }

// Rounded by adding half the denominator before a division that truncates;
// a zero denominator and a quotient outside 32 bits give -1, as Windows
// does.
uint32_t windows_process_t::MulDiv(uint32_t number, uint32_t numerator, uint32_t denominator)
{
    const int64_t divisor = int32_t(denominator);
    if (divisor == 0)
        return 0xFFFFFFFF;
    const int64_t product = int64_t(int32_t(number)) * int32_t(numerator);
    const int64_t quotient = (product + (divisor >> 1)) / divisor;
    return quotient < INT32_MIN || quotient > INT32_MAX ? 0xFFFFFFFF : uint32_t(quotient);
}

} // namespace windows
