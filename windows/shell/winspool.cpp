// winspool's printer list: the machine has no printers, so every query
// succeeds with none and the caller's buffer is never touched.

#include "windows/core/windows_process.h"

namespace windows {

template <bool W>
uint32_t windows_process_t::EnumPrintersAW(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t pcbNeeded,
                                           uint32_t pcReturned)
{
    const uint32_t none = 0;
    write_guest(pcbNeeded, &none, 4);
    write_guest(pcReturned, &none, 4);
    return 1;
}

template uint32_t windows_process_t::EnumPrintersAW<false>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                           uint32_t, uint32_t);
template uint32_t windows_process_t::EnumPrintersAW<true>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                          uint32_t);

} // namespace windows
