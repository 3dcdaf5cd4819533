// Window messages across the 16-bit/32-bit border: Win16 packs wParam and
// lParam otherwise and has 16-bit structure fields, so each message the
// two sides share is rewritten on the way, and its structures copied to
// blocks on the emulated stack and back.

#include "windows/core/thread.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/thunks/temp_selectors.h"
#include "windows/user/message_names.h"
#include "windows/user/window.h"

#include "cpu/i386.h"
#include "board/system.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace {

constexpr int32_t wh_callwndproc = 4;

uint16_t low_word(uint32_t value) { return uint16_t(value); }
uint16_t high_word(uint32_t value) { return uint16_t(value >> 16); }

bool in(uint32_t msg, std::initializer_list<uint32_t> set) { return std::find(set.begin(), set.end(), msg) != set.end(); }

// Both directions pass these as they are (the 32-to-16 direction also the
// five scroll-bar messages of `passed_to_16`).
bool passed_both_ways(uint32_t m)
{
    return in(m, {0x02, 0x03, 0x05, 0x07, 0x08, 0x0A, 0x0B, 0x0E, 0x0F, 0x10, 0x12, 0x14, 0x18, 0x1C, 0x1F, 0x20, 0x21,
                  0x22, 0x28, 0x30, 0x82, 0x84, 0x85, 0x86, 0x87, 0x110, 0x112, 0x113, 0x116, 0x117, 0x121, 0x30F,
                  0x311}) ||
           (m >= 0xA0 && m <= 0xA9) || (m >= 0xF0 && m <= 0xF4) || (m >= 0x100 && m <= 0x107) ||
           (m >= 0x200 && m <= 0x209) || (m >= 0x3BB && m <= 0x3BD);
}

bool passed_to_16(uint32_t m) { return passed_both_ways(m) || in(m, {0xE0, 0xE1, 0xE2, 0xE4, 0xE6}); }

// Messages whose wParam needs widening, such as 0xBB, stay out of this list and go through the
// switch in message_to_32. 0x215 passes in this direction only; withheld_from_16 stops it in the
// other.
bool passed_to_32(uint32_t m)
{
    return passed_both_ways(m) ||
           in(m, {0xB8, 0xB9, 0xBA, 0xC5, 0xC6, 0xC7, 0xC8, 0xCC, 0xCD, 0xCE, 0xCF, 0xD2, 0x215});
}

// Win32 messages a 16-bit procedure never sees: the answer is 0.
bool withheld_from_16(uint32_t m)
{
    return in(m, {0x26, 0x32, 0x33, 0x3D, 0x4A, 0x4B, 0x4E, 0x50, 0x51, 0x52, 0x53, 0x54, 0x55, 0x7B, 0x7C, 0x7D, 0x7E,
                  0x7F, 0x80, 0x88, 0xFE, 0xFF, 0x109, 0x119, 0x11A, 0x129, 0x1E1, 0x312, 0x317, 0x318, 0x319, 0x31A,
                  0x31D, 0x323, 0x326, 0x33F}) ||
           (m >= 0xAB && m <= 0xAD) || (m >= 0x10D && m <= 0x10F) || (m >= 0x122 && m <= 0x126) ||
           (m >= 0x20A && m <= 0x20E) || (m >= 0x211 && m <= 0x216) || (m >= 0x31E && m <= 0x321) ||
           (m >= 0x360 && m <= 0x37F);
}

template <size_t N>
std::array<uint8_t, N> read_structure(i386::i386_t& cpu, uint32_t address)
{
    std::array<uint8_t, N> bytes;
    cpu.memory_read_block(bytes.data(), address, N, false);
    return bytes;
}

template <size_t N>
void write_structure(i386::i386_t& cpu, uint32_t address, const std::array<uint8_t, N>& bytes)
{
    cpu.memory_write_block(address, bytes.data(), N, false);
}

// The structure at `address`, converted by `there` into a block of
// `reserved` bytes on the emulated stack for the call (`run` gets the
// block's linear address), then converted by `back` over the original.
template <size_t N, class There, class Back, class Run>
uint32_t through_block(i386::i386_t& cpu, uint32_t address, uint32_t reserved, There there, Back back, Run run)
{
    // N is the size on the sender's side, while `there` decides the size of the copy; `reserved`
    // may be larger, as with the 34-byte 16-bit create structure in 36 bytes.
    auto converted = there(read_structure<N>(cpu, address));
    uint32_t result;
    {
        // The block's scope has to close before `back` runs, since the callee's changes reach
        // converted only when the block is taken down.
        guest_stack_buffer_t block(cpu, reserved, converted.data(), uint32_t(converted.size()), true);
        result = run(block.address());
    }
    write_structure(cpu, address, back(converted));
    return result;
}

} // namespace

// 0x400 and 0x401 are private to a window's class; both directions pass them only for a dialog and
// otherwise treat them as unsupported.
bool windows_process_t::dialog_message(uint32_t hwnd) { return is_dialog_window(lookup_as<wnd_t>(*handles, hwnd)); }

uint32_t windows_process_t::call_wndproc16_from_32(uint32_t procedure, uint32_t hwnd, uint32_t msg, uint32_t wparam,
                                                   uint32_t lparam)
{
    return message_to_16(hwnd, msg, wparam, lparam,
                         [&](const wndproc16_words_t& words) { return call_wndproc16(procedure, words); });
}

uint32_t windows_process_t::call_wndproc16(uint32_t procedure, const wndproc16_words_t& words)
{
    const std::deque<uint32_t>* hooks = calling_thread ? calling_thread->hook_chain(wh_callwndproc) : nullptr;
    if (hooks && !hooks->empty()) {
        // lParam, wParam, message, hwnd: what a hook changes there does not
        // reach the procedure.
        uint8_t cwp[10];
        // The words arrive as hwnd, message, wParam, high and low lParam; the block stores the
        // values the other way round in 10 of its 12 bytes.
        const uint32_t lparam = joined(words[3], words[4]);
        std::memcpy(cwp, &lparam, 4);
        std::memcpy(cwp + 4, &words[2], 2);
        std::memcpy(cwp + 6, &words[1], 2);
        std::memcpy(cwp + 8, &words[0], 2);
        guest_stack_buffer_t block(*cpu, 12, cwp, sizeof cwp, false);
        // The hook gets the block's linear address, the form hook_to_16 turns into SS:offset. The
        // block is gone before the procedure runs.
        call_hook(wh_callwndproc, 0, 1, block.address());
    }
    return call_guest16(procedure, words.data(), uint32_t(words.size()));
}

uint32_t windows_process_t::message_to_16(uint32_t hwnd, uint32_t msg, uint32_t wparam, uint32_t lparam,
                                          const std::function<uint32_t(const wndproc16_words_t&)>& call)
{
    const uint32_t stack_selector = uint32_t(cpu->seg[i386::SS].selector) << 16;
    uint16_t msg16 = low_word(msg);
    uint16_t wparam16 = low_word(wparam);
    uint32_t lparam16 = lparam;
    // Reads the variables at the time of the call, so a case sets what differs and then calls run;
    // the rest keep their values from above.
    const auto run = [&] { return call({low_word(hwnd), msg16, wparam16, high_word(lparam16), low_word(lparam16)}); };
    // With lParam the SS:offset of a stack block.
    const auto run_at = [&](uint32_t block) {
        lparam16 = stack_selector | ((block - cpu->seg[i386::SS].base) & 0xFFFF);
        return run();
    };

    if (passed_to_16(msg) || ((msg == 0x400 || msg == 0x401) && dialog_message(hwnd)))
        return run();
    if (withheld_from_16(msg))
        return 0;
    switch (msg) {
    case 0x06:
    case 0x111:
    case 0x210:
        // The high word of the 32-bit wParam moves into lParam: 0x00010064 with window 0x0234
        // becomes wParam 0x0064 and lParam 0x00010234.
        lparam16 = joined(high_word(wparam), low_word(lparam));
        return run();
    case 0x114:
    case 0x115:
        // Here the window goes high and the position low: wParam 0x00320004 with window 0x0234
        // gives lParam 0x02340032.
        lparam16 = joined(low_word(lparam), high_word(wparam));
        return run();
    case 0x127:
    case 0x128:
        lparam16 = joined(high_word(lparam), high_word(wparam));
        return run();
    case 0x11F: {
        // The flags and the menu share lParam; a popup is named by its
        // handle rather than its position.
        const uint16_t flags = high_word(wparam);
        if (flags & 0x10)
            wparam16 = low_word(GetSubMenu(low_word(lparam), low_word(wparam)));
        lparam16 = joined(low_word(lparam), flags);
        return run();
    }
    case 0x0C:
    case 0x0D:
    case 0xE9:
    case 0xEA:
    case 0xEB: {
        // A null pointer stays null: a selector over 0 would not be.
        temp_selectors_t selectors(ldt_t(descriptor_tables), stopping);
        // The selector lies over the string itself, with offset 0, and selectors must live until
        // run has returned.
        lparam16 = lparam == 0 ? 0 : uint32_t(selectors.add(lparam)) << 16;
        return run();
    }
    case 0x01:
    case 0x81: {
        // Declared outside through_block, because the conversion back resolves the structure's far
        // pointers and needs the selectors still in place.
        temp_selectors_t selectors(ldt_t(descriptor_tables), stopping);
        return through_block<48>(
            *cpu, lparam, 36, [&](const createstruct32_t& wide) { return narrow_createstruct(wide, selectors); },
            [&](const createstruct16_t& narrow) { return createstruct16_to_32(narrow); }, run_at);
    }
    case 0x24:
        return through_block<40>(*cpu, lparam, 20, narrow_minmaxinfo, widen_minmaxinfo, run_at);
    case 0x2B: {
        // Converted in one direction only: nothing the procedure writes here reaches the 32-bit
        // structure.
        drawitem16_t narrow = narrow_drawitem(read_structure<48>(*cpu, lparam));
        guest_stack_buffer_t block(*cpu, 28, narrow.data(), uint32_t(narrow.size()), true);
        return run_at(block.address());
    }
    case 0x46:
    case 0x47:
        return through_block<28>(*cpu, lparam, 16, narrow_windowpos, widen_windowpos, run_at);
    case 0x83:
        // Only rgrc[0], whatever wParam says.
        return through_block<16>(*cpu, lparam, 8, narrow_rect, widen_rect, run_at);
    }
    if (msg >= 0x132 && msg <= 0x138) {
        // Win16 has one message for all seven, with the kind in the high word of lParam: 0x135
        // becomes 0x19 with kind 3. The 0x19 case of message_to_32 undoes this.
        msg16 = 0x19;
        lparam16 = joined(uint16_t(msg - 0x132), low_word(lparam));
        return run();
    }
    // A message in no list and no case stops here, so a newly supported one must be added above.
    // No return follows: fatal_error must not come back.
    machine->fatal_error("call_wndproc16_from_32 unsupported message %s\n", message_name(msg).c_str());
}

uint32_t windows_process_t::call_wndproc32_from_16(host_wndproc_t procedure, uint32_t hwnd, uint32_t msg,
                                                   uint32_t wparam, uint32_t lparam)
{
    return message_to_32(hwnd, msg, wparam, lparam, [&](uint32_t h, uint32_t m, uint32_t w, uint32_t l) {
        return (this->*procedure)(h, m, w, l);
    });
}

// The counterpart of message_to_16. Parameters start out unchanged, the cases rewrite what
// differs, and far pointers become linear addresses.
uint32_t windows_process_t::message_to_32(uint32_t hwnd, uint32_t msg, uint32_t wparam, uint32_t lparam,
                                          const std::function<uint32_t(uint32_t, uint32_t, uint32_t, uint32_t)>& call)
{
    uint32_t msg32 = msg;
    uint32_t wparam32 = wparam;
    uint32_t lparam32 = lparam;
    const auto run = [&] { return call(hwnd, msg32, wparam32, lparam32); };
    const auto run_at = [&](uint32_t block) {
        // 32-bit code takes the linear address as it is; no SS:offset is needed.
        lparam32 = block;
        return run();
    };

    if (passed_to_32(msg) || ((msg == 0x400 || msg == 0x401) && dialog_message(hwnd)))
        return run();
    if (msg >= 0x360 && msg <= 0x37F)
        return 0;
    switch (msg) {
    case 0x06:
    case 0x111:
    case 0x210:
        // Reverses the packing in message_to_16: wParam 0x0064 with lParam 0x00010234 becomes
        // 0x00010064 and 0x0234.
        wparam32 = joined(high_word(lparam), low_word(wparam));
        lparam32 = low_word(lparam);
        return run();
    case 0x19:
        msg32 = 0x132 + high_word(lparam);
        lparam32 = low_word(lparam);
        return run();
    case 0x0C:
    case 0x0D:
    case 0xC2:
    case 0xC4:
        // The buffer is not copied; the 32-bit side works on the program's own memory.
        lparam32 = far_to_linear(lparam);
        return run();
    case 0x114:
    case 0x115:
        wparam32 = joined(low_word(lparam), low_word(wparam));
        lparam32 = high_word(lparam);
        return run();
    case 0x127:
    case 0x128:
        wparam32 = joined(low_word(lparam), low_word(wparam));
        return run();
    case 0x11F:
        wparam32 = joined(low_word(lparam), low_word(wparam));
        // The menu comes from menu_window, not from the high word of lParam, and is 0 when there
        // is none.
        lparam32 = menu_window && menu_window->menu ? menu_window->menu.handle() : 0;
        return run();
    case 0xB1:
        // 0xFFFF has to arrive as -1, not 65535: lParam 0xFFFF0000 becomes 0 and -1, which selects
        // everything.
        wparam32 = sign_extended(low_word(lparam));
        lparam32 = sign_extended(high_word(lparam));
        return run();
    case 0xB6:
        // The halves change places compared with 0xB1: the high word goes to wParam, the low one
        // to lParam.
        wparam32 = sign_extended(high_word(lparam));
        lparam32 = sign_extended(low_word(lparam));
        return run();
    case 0xBB:
    case 0xC1:
    case 0xC9:
        // 0xFFFF stands for -1 here, which the 32-bit side would otherwise see as 65535.
        wparam32 = sign_extended(low_word(wparam));
        return run();
    case 0xB0: {
        // The 32-bit form writes start and end through two pointers, the 16-bit one returns both
        // in one value: 3 and 7 give 0x00070003. The scope closes first so that both are back in
        // the variables; run's own result is dropped.
        uint32_t start = 0, end = 0;
        {
            guest_stack_buffer_t first(*cpu, 4, &start, 4, true);
            guest_stack_buffer_t second(*cpu, 4, &end, 4, true);
            wparam32 = first.address();
            lparam32 = second.address();
            run();
        }
        return end << 16 | (start & 0xFFFF);
    }
    case 0x01:
    case 0x81: {
        // One way only: the procedure sees a copy, and its changes do not reach the 16-bit
        // structure.
        createstruct32_t wide = createstruct16_to_32(read_structure<34>(*cpu, far_to_linear(lparam)));
        guest_stack_buffer_t block(*cpu, 48, wide.data(), uint32_t(wide.size()), false);
        return run_at(block.address());
    }
    case 0x24:
        return through_block<20>(*cpu, far_to_linear(lparam), 40, widen_minmaxinfo, narrow_minmaxinfo, run_at);
    case 0x46:
    case 0x47:
        return through_block<14>(*cpu, far_to_linear(lparam), 28, widen_windowpos, narrow_windowpos, run_at);
    case 0x83:
    case 0xB2:
    case 0xB3:
    case 0xB4:
        // 0xB2 to 0xB4 share the path of 0x83, so the rectangle is written back even when the
        // message only sets it.
        return through_block<8>(*cpu, far_to_linear(lparam), 16, widen_rect, narrow_rect, run_at);
    }
    machine->fatal_error("call_wndproc32_from_16 unsupported message %s\n", message_name(msg).c_str());
}

createstruct32_t windows_process_t::createstruct16_to_32(const createstruct16_t& create)
{
    createstruct32_t wide{};
    const auto word = [&](size_t at) { return uint16_t(create[at] | create[at + 1] << 8); };
    const auto dword = [&](size_t at) { return joined(word(at + 2), word(at)); };
    const auto put = [&](size_t at, uint32_t value) { std::memcpy(wide.data() + at, &value, 4); };
    put(0, dword(0));
    // An unknown instance gives 0, and try_emplace, unlike module_of_instance, files that 0 in the
    // map.
    put(4, instance_map16.try_emplace(word(4), 0).first->second);
    put(8, word(6));
    put(12, word(8));
    // The four words at 10, 12, 14 and 16 are signed: 0xFFF6 becomes -10, where zero extension
    // would give 65526.
    for (size_t k = 0; k < 4; ++k)
        put(16 + 4 * k, sign_extended(word(10 + 2 * k)));
    put(32, dword(18));
    // This far pointer and the next are resolved to linear addresses; what they point to stays in
    // the program's memory.
    put(36, far_to_linear(dword(22)));
    put(40, far_to_linear(dword(26)));
    put(44, dword(30));
    return wide;
}

} // namespace windows
