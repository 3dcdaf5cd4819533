// Interrupts and CPU exceptions of a Windows process. Each reaches the
// ring-0 stub of its vector, whose hook lands here with the interrupt frame
// at ESP (EIP, CS, EFLAGS, ESP, SS of the interrupted code; for #GP and #PF
// the error code lies below it). The faults Windows programs handle become
// structured exceptions: an exception frame of 316 bytes is laid below the
// interrupted stack pointer F:
//
//   F + 0    return address: "__InternalExceptionFilterReturn"
//   F + 4    handler arguments: the EXCEPTION_RECORD, the registration
//            record, the CONTEXT and 0 for an SEH handler; the
//            EXCEPTION_POINTERS alone for the top-level filter
//   F + 20   the registration record, FFFFFFFFh for the filter
//   F + 24   EXCEPTION_POINTERS {F + 32, F + 112}
//   F + 32   EXCEPTION_RECORD, 80 bytes
//   F + 112  CONTEXT up to SegSs, 204 bytes
//
// and the IRET goes to the handler at ring 3 with ESP = F. Only the first
// handler of the chain is called.
//
// Nothing here may fault: the code runs in ring 0, where a second fault has
// no handler. Guest memory is checked before it is touched.

#include "windows/core/exception_context.h"
#include "windows/core/guest_peek.h"
#include "windows/core/process.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include "cpu/i386.h"
#include "board/system.h"

#include <array>
#include <utility>

namespace windows {

namespace {

constexpr uint32_t status_integer_divide_by_zero = 0xC0000094;
constexpr uint32_t status_breakpoint = 0x80000003;
constexpr uint32_t status_privileged_instruction = 0xC0000096;
constexpr uint32_t status_access_violation = 0xC0000005;
constexpr uint32_t empty_chain = 0xFFFFFFFF;
constexpr uint32_t continue_execution_filter = 0xFFFFFFFF;
constexpr uint32_t continue_execution_handler = 0;
constexpr uint32_t traced_instructions = 1000;

constexpr uint32_t frame_size = 0x13C;
constexpr uint32_t registration_offset = 20;
constexpr uint32_t pointers_offset = 24;
constexpr uint32_t record_offset = 32;
constexpr uint32_t context_offset = 112;
constexpr uint32_t maximum_parameters = 15;

// The general registers of a CONTEXT, in their order there.
constexpr std::pair<context_field_t, unsigned> context_registers[] = {
    {ctx_edi, i386::EDI}, {ctx_esi, i386::ESI}, {ctx_ebx, i386::EBX}, {ctx_edx, i386::EDX},
    {ctx_ecx, i386::ECX}, {ctx_eax, i386::EAX}, {ctx_ebp, i386::EBP},
};

// The interrupt frame, in dwords from ESP.
enum interrupt_frame_t : uint32_t { frame_eip, frame_cs, frame_eflags, frame_esp, frame_ss, frame_words };

uint32_t peek32(i386::i386_t& cpu, uint32_t linear)
{
    uint32_t value = 0;
    peek_guest(cpu, linear, &value, 4);
    return value;
}

} // namespace

void windows_t::handle_interrupt(uint8_t vector)
{
    windows_process_t& process = *running_process->process;
    i386::i386_t& cpu = *system->cpu;
    uint32_t& esp = cpu.regs[i386::ESP];
    switch (vector) {
    case 0:
        process.raise_exception(status_integer_divide_by_zero, 0, 0, nullptr);
        return;
    case 2:
        // The hook runs again once the machine loop has had its turn.
        cpu.eip -= 4;
        cpu.keep_running = 0;
        return;
    case 3:
        process.raise_exception(status_breakpoint, 0, 0, nullptr);
        return;
    case 6: {
        const uint32_t eip = peek32(cpu, esp);
        uint8_t bytes[4] = {};
        cpu.peek_code(eip, bytes, 4);
        system->fatal_error("Illegal instruction @ %08X: %02X %02X %02X %02X\n", eip, bytes[0], bytes[1], bytes[2],
                            bytes[3]);
    }
    case 13: {
        esp += 4;
        const uint32_t eip = peek32(cpu, esp);
        uint8_t bytes[2] = {};
        const bool read = peek_guest(cpu, eip, bytes, 2);
        // A PCI BIOS probe (INT 1Ah, AH = B1h) hears that there is none.
        if (read && bytes[0] == 0xCD && bytes[1] == 0x1A && ((cpu.regs[i386::EAX] >> 8) & 0xFF) == 0xB1) {
            const uint32_t next = eip + 2;
            const uint32_t flags = peek32(cpu, esp + 8) | 1;
            poke_guest(cpu, esp, &next, 4);
            poke_guest(cpu, esp + 8, &flags, 4);
            return;
        }
        process.raise_exception(status_privileged_instruction, 0, 0, nullptr);
        cpu.set_step_count(true, traced_instructions);
        return;
    }
    case 14: {
        const uint32_t error_code = peek32(cpu, esp);
        esp += 4;
        const uint32_t access = (error_code & 2) ? 1 : (error_code & 0x10) ? 8 : 0;
        const uint32_t information[2] = {access, cpu.cr[2]};
        process.raise_exception(status_access_violation, 0, 2, information);
        return;
    }
    case 0x68:
        return;
    default:
        system->fatal_error("Unhandled interrupt %d", vector);
    }
}

void windows_process_t::raise_exception(uint32_t code, uint32_t flags, uint32_t count, const uint32_t* parameters)
{
    uint32_t frame[frame_words] = {};
    peek_guest(*cpu, cpu->regs[i386::ESP], frame, sizeof frame);
    const uint32_t base = frame[frame_esp] - frame_size;

    const uint32_t chain = peek32(*cpu, cpu->seg[i386::FS].base);
    uint32_t registration[2] = {};
    if (chain != empty_chain)
        peek_guest(*cpu, chain, registration, sizeof registration);

    std::array<uint32_t, frame_size / 4> block{};
    block[0] = get_proc_address("**internal.dll", "__InternalExceptionFilterReturn");
    if (chain != empty_chain) {
        block[1] = base + record_offset;
        block[2] = chain;
        block[3] = base + context_offset;
    } else {
        block[1] = base + pointers_offset;
    }
    block[registration_offset / 4] = chain;
    block[pointers_offset / 4] = base + record_offset;
    block[pointers_offset / 4 + 1] = base + context_offset;

    uint32_t* const record = block.data() + record_offset / 4;
    record[0] = code;
    record[1] = flags;
    record[3] = frame[frame_eip];
    record[4] = count;
    for (uint32_t k = 0; k < count && k < maximum_parameters; ++k)
        record[5 + k] = parameters[k];

    uint32_t* const context = block.data() + context_offset / 4;
    context[context_flags] = context_i386_full;
    context[seg_gs] = cpu->seg[i386::GS].selector;
    context[seg_fs] = cpu->seg[i386::FS].selector;
    context[seg_es] = cpu->seg[i386::ES].selector;
    context[seg_ds] = cpu->seg[i386::DS].selector;
    for (const auto& [field, index] : context_registers)
        context[field] = cpu->regs[index];
    context[ctx_eip] = frame[frame_eip];
    context[seg_cs] = frame[frame_cs] & 0xFFFF;
    context[ctx_eflags] = frame[frame_eflags];
    context[ctx_esp] = frame[frame_esp];
    context[seg_ss] = frame[frame_ss] & 0xFFFF;

    if (!poke_guest(*cpu, base, block.data(), frame_size))
        machine->fatal_error("Exception %08Xh at %08Xh cannot be delivered: stack at %08Xh is not writable", code,
                             frame[frame_eip], base);
    const uint32_t handler = chain != empty_chain ? registration[1] : exception_filter;
    poke_guest(*cpu, cpu->regs[i386::ESP] + 4 * frame_eip, &handler, 4);
    poke_guest(*cpu, cpu->regs[i386::ESP] + 4 * frame_esp, &base, 4);
}

// A handler returns here with ESP = F + 4 after removing its return
// address; the top-level filter removes its argument too, leaving F + 8.
// The frame is the candidate whose EXCEPTION_POINTERS point into it.
uint32_t windows_process_t::__InternalExceptionFilterReturn()
{
    const uint32_t esp = cpu->regs[i386::ESP];
    const uint32_t result = cpu->regs[i386::EAX];
    uint32_t base = 0;
    for (const uint32_t candidate : {esp - 4, esp - 8}) {
        uint32_t pointers[2] = {};
        read_guest(candidate + pointers_offset, pointers, sizeof pointers);
        if (pointers[0] == candidate + record_offset && pointers[1] == candidate + context_offset) {
            base = candidate;
            break;
        }
    }
    if (base == 0)
        machine->fatal_error("Exception handler returned to %08Xh without its exception frame", esp);
    uint32_t block[frame_size / 4];
    read_guest(base, block, frame_size);
    const bool filter = block[registration_offset / 4] == empty_chain;
    if (result != (filter ? continue_execution_filter : continue_execution_handler))
        UnhandledExceptionFilter(base + pointers_offset);
    const uint32_t* const context = block + context_offset / 4;
    for (const auto& [field, index] : context_registers)
        cpu->regs[index] = context[field];
    cpu->eip = context[ctx_eip];
    cpu->set_eflags(context[ctx_eflags]);
    cpu->regs[i386::ESP] = context[ctx_esp];
    return context[ctx_eax];
}

} // namespace windows
