// The 16-bit bodies that need no window manager: rectangle copies, the ANSI
// character routines, _WSPRINTF, fixed answers, the tick count, the text
// copies of KEYBOARD.DRV and the floating-point entry of WIN87EM.DLL.

#include "windows/core/windows_process.h"

#include "cpu/i386.h"
#include "board/system.h"

namespace windows {

namespace {

constexpr uint32_t free_resources_percent = 90;
// 64 KiB, all that a 16-bit offset can reach; the string writers below use it as their limit.
constexpr uint32_t text_limit = 0x10000;
constexpr uint16_t last_fpmath_call = 3;

// Only a to z change: 'q' (71h) becomes 'Q' (51h), while bytes from 80h on, such as accented
// letters, stay as they are.
char upper_c_locale(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

} // namespace

uint32_t windows_process_t::INITAPP(uint16_t) { return 1; }

uint32_t windows_process_t::GETTICKCOUNT() { return GetTickCount(); }

uint32_t windows_process_t::COPYRECT(uint16_t destination_selector, uint16_t destination_offset,
                                     uint16_t source_selector, uint16_t source_offset)
{
    // Both rectangles are four 16-bit words. The source is read completely before the destination
    // is written, so the two may overlap.
    uint8_t rect[8];
    read_guest(far_to_linear(source_selector, source_offset), rect, sizeof rect);
    write_guest(far_to_linear(destination_selector, destination_offset), rect, sizeof rect);
    return 1;
}

uint32_t windows_process_t::SETRECTEMPTY(uint16_t rect_selector, uint16_t rect_offset)
{
    const uint8_t empty[8] = {};
    write_guest(far_to_linear(rect_selector, rect_offset), empty, sizeof empty);
    return 1;
}

uint32_t windows_process_t::GETFREESYSTEMRESOURCES(uint16_t) { return free_resources_percent; }

uint32_t windows_process_t::_WSPRINTF()
{
    // The argument list varies in length, so the arguments are taken from the caller's stack
    // instead of being declared as parameters.
    const i386::i386_registers_t& r = *cpu;
    const bool protected_mode = (r.cr[0] & 1) && !(r.get_eflags() & 0x20000);
    // The size bit of the stack segment tells whether the stack pointer is ESP or SP. With a
    // 16-bit stack the upper half of ESP is ignored: 0012FFF0h gives offset FFF0h.
    const bool big_stack = (r.seg[i386::SS].raw_hi & 0x400000) != 0;
    const uint32_t offset = protected_mode && big_stack ? r.regs[i386::ESP] : r.regs[i386::ESP] & 0xFFFF;
    const uint32_t stack = r.seg[i386::SS].base + offset;
    // The far return address takes the first 4 bytes, then come the output pointer at +4, the
    // format at +8 and the first value to print at +12.
    uint32_t pointers[2];
    read_guest(stack + 4, pointers, sizeof pointers);
    // A value below 10000h has selector 0 and is used as it is, not looked up as a far pointer.
    const auto linear = [&](uint32_t far) { return far >= 0x10000 ? far_to_linear(far) : far; };
    const uint32_t output = linear(pointers[0]);
    const zul::string_t<char16_t> text = printf_core<false, 16>(output, linear(pointers[1]), stack + 12);
    // The limit leaves room for the terminator, which the returned length does not count.
    put_ustring<false>(output, uint32_t(text.size()) + 1, text);
    return uint32_t(text.size());
}

// Addresses below 256 are one character. A string is read and written as
// its bytes: an address from 256 on is no resource number here.
uint32_t windows_process_t::ANSIUPPER(uint16_t text_selector, uint16_t text_offset)
{
    const uint32_t address = far_to_linear(text_selector, text_offset);
    // 'a' (61h) returns 41h. The cast to uint8_t keeps a byte such as E9h from widening to
    // FFFFFFE9h where char is signed.
    if (address < 256)
        return uint8_t(upper_c_locale(char(address)));
    zul::string_t<char> text = get_string(address, -1);
    for (char& c : text)
        c = upper_c_locale(c);
    // The string is changed in place, its terminator written back with it, and the caller gets its
    // own far pointer again.
    write_guest(address, text.c_str(), uint32_t(std::min<size_t>(text.size() + 1, text_limit)));
    return joined(text_selector, text_offset);
}

uint32_t windows_process_t::ANSINEXT(uint16_t text_selector, uint16_t text_offset)
{
    uint8_t c;
    read_guest(far_to_linear(text_selector, text_offset), &c, 1);
    // At the terminator the pointer stays where it is, so a loop cannot run past the end. The
    // offset wraps within its segment: FFFFh goes to 0.
    return joined(text_selector, uint16_t(text_offset + (c != 0)));
}

uint32_t windows_process_t::ANSITOOEM(uint16_t source_selector, uint16_t source_offset,
                                      uint16_t destination_selector, uint16_t destination_offset)
{
    // The source is fetched before the destination is written, so a program may pass the same
    // buffer for both.
    put_ustring<false>(far_to_linear(destination_selector, destination_offset), text_limit,
                       get_ustring<false>(far_to_linear(source_selector, source_offset), -1));
    return 0xFFFFFFFF;
}

uint32_t windows_process_t::OEMTOANSI(uint16_t source_selector, uint16_t source_offset,
                                      uint16_t destination_selector, uint16_t destination_offset)
{
    return ANSITOOEM(source_selector, source_offset, destination_selector, destination_offset);
}

uint32_t windows_process_t::__FPMATH()
{
    // The function number comes in BX. Numbers 0 to 3 are accepted and answered with 0 without
    // doing any floating-point work; 4 and above are reported as a fatal error.
    const uint16_t function = uint16_t(cpu->regs[i386::EBX]);
    if (function > last_fpmath_call)
        machine->fatal_error("Unknown __FPMATH call %d\n", function);
    return 0;
}

} // namespace windows
