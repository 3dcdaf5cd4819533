// msvcrt.dll's qsort row, calling the guest's comparison back on the
// emulated CPU. Its partitions are those of the guest routine that the
// export itself points to: the last element is the pivot, and each element
// before it that compares at most equal moves to the left part.

#include "windows/core/windows_process.h"

#include "cpu/i386.h"

namespace windows {

// The smaller part is sorted first and the larger one by the loop, so the
// host stack holds at most log2(count) levels. The parts do not overlap, so
// the result is the one of sorting the left part first.
uint32_t windows_process_t::qsort(uint32_t base, uint32_t count, uint32_t width, uint32_t compare)
{
    while (count > 1) {
        const uint32_t pivot = base + (count - 1) * width;
        uint32_t left = 0;
        // A cdecl comparison leaves its arguments on the stack.
        const uint32_t esp = cpu->regs[i386::ESP];
        for (uint32_t j = 0; j + 1 < count; ++j) {
            const uint32_t element = base + j * width;
            const uint32_t arguments[2] = {element, pivot};
            const int32_t order = int32_t(call_guest32(compare, arguments, 2));
            cpu->regs[i386::ESP] = esp;
            if (stopping)
                return 0;
            if (order <= 0)
                cpu->memory_swap(base + left++ * width, element, width, false);
        }
        cpu->memory_swap(base + left * width, pivot, width, false);
        const uint32_t right_base = base + (left + 1) * width;
        const uint32_t right = count - left - 1;
        if (left <= right) {
            qsort(base, left, width, compare);
            base = right_base;
            count = right;
        } else {
            qsort(right_base, right, width, compare);
            count = left;
        }
    }
    return 0;
}

} // namespace windows
