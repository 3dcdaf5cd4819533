// The start of a 16-bit task as Windows 3.x makes it: a PSP with the command
// tail, a DOS environment selector, the libraries' entry points, then the
// program's entry with PSP, automatic data, instance and sizes in registers.

#include "windows/core/ldt.h"
#include "windows/core/module.h"
#include "windows/core/windows_process.h"

#include "cpu/i386.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace {

constexpr uint32_t psp_size = 256;
constexpr uint32_t environment_size = 4096;
constexpr uint32_t command_tail = 0x80;
// At most 126 bytes, so that the 0Dh after them stays inside the PSP.
constexpr uint32_t longest_tail = 126;
constexpr uint16_t show_normal = 1;

void set_low_word(i386::i386_registers_t& registers, uint8_t index, uint32_t value)
{
    registers.regs[index] = (registers.regs[index] & 0xFFFF0000) | (value & 0xFFFF);
}

// What follows the program's name in the command line, from the blank
// before the first argument on, as DOS puts a tail; empty without one.
zul::string_t<char> command_tail_of(const zul::string_t<char>& line)
{
    const char* text = line.c_str();
    size_t at = 0;
    bool quoted = false;
    for (; text[at] && (quoted || text[at] != ' '); ++at)
        quoted ^= text[at] == '"';
    const char* rest = text + at;
    if (std::strspn(rest, " ") == std::strlen(rest))
        return {};
    return zul::string_t<char>(rest);
}

} // namespace

void windows_process_t::make_task_blocks()
{
    instance_map16.try_emplace(0, 0);
    ldt_t ldt(descriptor_tables);
    environment_selector = ldt.allocate(GetEnvironmentStrings(), environment_size, false);

    const uint32_t psp = heap_alloc(process_heap.handle(), 0, psp_size);
    psp_selector = ldt.allocate(psp, psp_size, false);
    uint8_t block[psp_size] = {0xCD, 0x20};
    const zul::string_t<char> tail = command_tail_of(get_string(command_line_a, -1));
    const uint32_t length = std::min<uint32_t>(uint32_t(tail.size()), longest_tail);
    block[command_tail] = uint8_t(length);
    std::memcpy(block + command_tail + 1, tail.c_str(), length);
    block[command_tail + 1 + length] = 0x0D;
    write_guest(psp, block, psp_size);

    for (const auto& [handle, module] : modules) {
        if (handle == main_module || module->entry_point == 0)
            continue;
        set_low_word(*cpu, i386::EDI, handle >> 12);
        load_segment(*cpu, i386::DS, uint16_t(module->initial_stack >> 16));
        set_low_word(*cpu, i386::ECX, module->heap_size);
        load_segment(*cpu, i386::ES, psp_selector);
        set_low_word(*cpu, i386::ESI, command_tail);
        call_guest16(module->entry_point, nullptr, 0);
    }
}

uint32_t windows_process_t::__INTERNALTHREADATTACH()
{
    const module_t* const main = find_module(main_module, 0);
    if (!main)
        return 0;
    if (environment_selector == 0)
        make_task_blocks();
    i386::i386_registers_t& r = *cpu;
    set_low_word(r, i386::EAX, 0);
    set_low_word(r, i386::EBX, main->stack_size);
    set_low_word(r, i386::ECX, main->heap_size);
    set_low_word(r, i386::EDX, 0);
    set_low_word(r, i386::ESI, 0);
    set_low_word(r, i386::EDI, main_module >> 12);
    set_low_word(r, i386::EBP, 0);
    load_segment(r, i386::DS, uint16_t(main->initial_stack >> 16));
    load_segment(r, i386::ES, psp_selector);

    // The far return address moves down; the entry point goes above it, for
    // the start code's own far return.
    const uint32_t stack = cpu->seg[i386::SS].base;
    const uint16_t sp = uint16_t(cpu->regs[i386::ESP]);
    uint32_t return_address;
    read_guest(stack + sp, &return_address, 4);
    const uint16_t lowered = uint16_t(sp - 4);
    write_guest(stack + lowered, &return_address, 4);
    write_guest(stack + uint16_t(lowered + 4), &main->entry_point, 4);
    set_low_word(r, i386::ESP, lowered);
    return 0;
}

uint32_t windows_process_t::__INTERNALINTSTUB() { return 0; }

uint32_t windows_process_t::__INTERNALTIMERTHREAD() { return __InternalTimerThread(); }

uint32_t windows_process_t::INITTASK()
{
    i386::i386_registers_t& r = *cpu;
    set_low_word(r, i386::EAX, r.seg[i386::ES].selector);
    set_low_word(r, i386::ECX, r.regs[i386::EBX]);
    set_low_word(r, i386::EBX, command_tail);
    set_low_word(r, i386::EDX, show_normal);
    set_low_word(r, i386::EBP, r.regs[i386::ESP]);
    return uint32_t(show_normal) << 16 | r.seg[i386::ES].selector;
}

uint32_t windows_process_t::WAITEVENT(uint16_t) { return 1; }

} // namespace windows
