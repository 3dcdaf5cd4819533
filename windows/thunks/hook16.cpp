// Hook procedures of 16-bit code: the structures a hook type hands over by
// pointer, narrowed into blocks on the emulated stack and, for a window's
// creation, widened back after the call.

#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/thunks/temp_selectors.h"

#include "cpu/i386.h"

#include <cstring>

namespace windows {

namespace {

constexpr int32_t wh_msgfilter = -1;
constexpr int32_t wh_callwndproc = 4;
constexpr int32_t wh_cbt = 5;
constexpr uint32_t hcbt_createwnd = 3;
constexpr uint32_t hcbt_activate = 5;

} // namespace

// Supplies only the last step, the call into the 16-bit procedure; hook_to_16 does the conversion
// and keeps its stack blocks alive around it.
uint32_t windows_process_t::call_hook16(uint32_t procedure, int32_t type, uint32_t code, uint32_t wparam,
                                        uint32_t lparam)
{
    return hook_to_16(type, code, wparam, lparam, [&](const hook16_words_t& words) {
        return call_guest16(procedure, words.data(), uint32_t(words.size()));
    });
}

uint32_t windows_process_t::hook_to_16(int32_t type, uint32_t code, uint32_t wparam, uint32_t lparam,
                                       const std::function<uint32_t(const hook16_words_t&)>& call)
{
    const uint32_t stack_base = cpu->seg[i386::SS].base;
    const uint32_t stack_selector = uint32_t(cpu->seg[i386::SS].selector) << 16;
    // Turns a linear address on the stack into SS:offset: with selector 0x1F at base 0x50000,
    // 0x5FFE0 becomes 0x001FFFE0.
    const auto on_stack = [&](uint32_t linear) { return stack_selector | ((linear - stack_base) & 0xFFFF); };
    const auto run = [&](uint32_t lparam16) {
        // The high word of lParam goes before the low one, after code and wParam.
        return call({uint16_t(code), uint16_t(wparam), uint16_t(lparam16 >> 16), uint16_t(lparam16)});
    };
    if (type == wh_msgfilter) {
        msg32_t wide;
        read_guest(lparam, wide.data(), uint32_t(wide.size()));
        msg16_t narrow = narrow_msg(wide);
        guest_stack_buffer_t block(*cpu, 20, narrow.data(), uint32_t(narrow.size()), false);
        return run(on_stack(block.address()));
    }
    // The CWPSTRUCT lies on the 16-bit stack already.
    if (type == wh_callwndproc)
        return run(int32_t(lparam) < 0 ? lparam : on_stack(lparam));
    // Two 32-bit fields shrink to two words; nothing the hook changes in them is written to the
    // 32-bit structure.
    if (type == wh_cbt && code == hcbt_activate) {
        uint32_t wide[2];
        read_guest(lparam, wide, sizeof wide);
        uint16_t narrow[2] = {uint16_t(wide[0]), uint16_t(wide[1])};
        guest_stack_buffer_t block(*cpu, 4, narrow, sizeof narrow, false);
        return run(on_stack(block.address()));
    }
    if (type == wh_cbt && code == hcbt_createwnd) {
        uint32_t create_address;
        read_guest(lparam, &create_address, 4);
        createstruct32_t wide;
        read_guest(create_address, wide.data(), uint32_t(wide.size()));
        uint32_t insert_after;
        read_guest(lparam + 4, &insert_after, 4);
        // Outlives the call and the conversion back: the narrow structure's far pointers go
        // through these selectors, and createstruct16_to_32 resolves them again.
        temp_selectors_t selectors(ldt_t(descriptor_tables), stopping);
        createstruct16_t narrow = narrow_createstruct(wide, selectors);
        uint32_t result;
        {
            // The inner scope ends before narrow is read, so what the hook wrote in the create
            // block has been copied back by then.
            guest_stack_buffer_t create_block(*cpu, 36, narrow.data(), uint32_t(narrow.size()), true);
            uint8_t cbt[6];
            const uint32_t lpcs = on_stack(create_block.address());
            // Bytes 0 to 3 hold the far pointer to the create block, bytes 4 and 5 the
            // insert-after window.
            std::memcpy(cbt, &lpcs, 4);
            const uint16_t after = uint16_t(insert_after);
            std::memcpy(cbt + 4, &after, 2);
            guest_stack_buffer_t cbt_block(*cpu, 8, cbt, sizeof cbt, false);
            result = run(on_stack(cbt_block.address()));
        }
        read_guest(lparam, &create_address, 4);
        const createstruct32_t back = createstruct16_to_32(narrow);
        write_guest(create_address, back.data(), uint32_t(back.size()));
        return result;
    }
    // Whatever has no structure handled above passes its lParam unchanged, merely split into two
    // words.
    return run(lparam);
}

} // namespace windows
