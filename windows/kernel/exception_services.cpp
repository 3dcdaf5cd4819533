// The unwinding walk over the guest's exception-handler chain and the last
// chance filter that ends the process.

#include "windows/core/exception_context.h"
#include "windows/core/handle_table.h"
#include "windows/core/thread.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"

#include "cpu/i386.h"
#include "board/system.h"

#include <cstdio>

namespace windows {

namespace {

constexpr uint32_t chain_end = 0xFFFFFFFF;
constexpr uint32_t status_unwind = 0xC0000027;
constexpr uint32_t exception_unwinding = 2;
constexpr uint32_t exception_exit_unwind = 4;
constexpr uint32_t continue_search = 1;
constexpr uint32_t nested_exception = 2;

// The unwind frame below the return address: the dispatcher-context dword,
// the exception record, the context.
constexpr uint32_t frame_size = 288;
// The record ends at 4 + 80 = 84, where the context begins; that leaves 288 - 84 = 204 bytes for
// the context.
constexpr uint32_t record_offset = 4;
constexpr uint32_t record_size = 80;
constexpr uint32_t context_offset = 84;
} // namespace

// Builds the record and context on the guest stack, calls each handler below TargetFrame with
// them, unlinks its registration, then loads the CPU from that context. The frame at TargetFrame
// is not called and becomes the head of the chain. A TargetFrame of 0 stops nowhere early, so the
// walk runs to chain_end.
uint32_t windows_process_t::RtlUnwind(uint32_t TargetFrame, uint32_t, uint32_t ExceptionRecord, uint32_t ReturnValue)
{
    const thread_t& thread = *calling_thread.object();
    const uint32_t chain_head = thread.info_address();
    const uint32_t stack_low = thread.stack.guest_address;
    // Kept in 64 bits, like the sum compared with it below, so that a link near 0xFFFFFFFF cannot
    // wrap round and pass as an address inside the stack.
    const uint64_t stack_high = uint64_t(stack_low) + thread.stack.size;
    const uint32_t entry_esp = cpu->regs[i386::ESP];
    uint32_t return_address;
    read_guest(entry_esp, &return_address, 4);

    uint32_t frame[frame_size / 4] = {};
    uint32_t* const record = frame + record_offset / 4;
    if (ExceptionRecord != 0) {
        // The guest's record is copied, so the flags added below reach the handlers without
        // changing the original.
        read_guest(ExceptionRecord, record, record_size);
    } else {
        record[0] = status_unwind;
        record[3] = return_address;
    }
    // Or-ed in, so flags of a copied record survive. An unwind to a target gives 2, an exit unwind
    // 2 | 4 = 6.
    record[1] |= exception_unwinding | (TargetFrame == 0 ? exception_exit_unwind : 0);
    uint32_t* const context = frame + context_offset / 4;
    context[context_flags] = context_i386_full;
    context[seg_gs] = cpu->seg[i386::GS].selector;
    context[seg_fs] = cpu->seg[i386::FS].selector;
    context[seg_es] = cpu->seg[i386::ES].selector;
    context[seg_ds] = cpu->seg[i386::DS].selector;
    context[seg_cs] = cpu->seg[i386::CS].selector;
    context[seg_ss] = cpu->seg[i386::SS].selector;
    context[ctx_eflags] = cpu->get_eflags();
    context[ctx_ebp] = cpu->regs[i386::EBP];
    context[ctx_eip] = return_address;
    // The stack as the caller finds it after a callee-cleaned return: 4 bytes of return address
    // and four arguments of 4 bytes make 20.
    context[ctx_esp] = entry_esp + 20;
    context[ctx_eax] = ReturnValue;
    const uint32_t base = entry_esp - frame_size;
    write_guest(base, frame, frame_size);
    // ESP must lie below the frame before a handler runs, or the pushes of the guest call would
    // overwrite the record and the context.
    cpu->regs[i386::ESP] = base;

    const uint32_t record_address = base + record_offset;
    const uint32_t context_address = base + context_offset;
    uint32_t head;
    read_guest(chain_head, &head, 4);
    while (head != TargetFrame && head != chain_end && !stopping) {
        // Links lead to higher addresses, so a head above the target means that the target is not
        // on the chain.
        if (TargetFrame != 0 && head > TargetFrame)
            machine->fatal_error("RtlUnwind walked past the target frame");
        // Both dwords of a registration, the link and the handler address, must lie on this
        // thread's stack before they are read and the handler is called.
        if (head % 4 != 0 || head < stack_low || uint64_t(head) + 8 > stack_high)
            machine->fatal_error("RtlUnwind encountered corrupt link in chain");
        uint32_t registration[2];
        read_guest(head, registration, sizeof registration);
        const uint32_t arguments[4] = {record_address, head, context_address, base};
        const uint32_t disposition = call_guest32(registration[1], arguments, 4);
        // A handler of either calling convention leaves the frame where it
        // was.
        cpu->regs[i386::ESP] = base;
        if (stopping)
            break;
        uint32_t next;
        if (disposition == continue_search) {
            // The link is read again, not taken from `registration`, because the handler may have
            // changed it while it ran.
            read_guest(head, &next, 4);
        } else if (disposition == nested_exception) {
            uint32_t nested;
            read_guest(base, &nested, 4);
            read_guest(nested, &next, 4);
        } else {
            machine->fatal_error("Unknown disposition from exception handler");
        }
        // Registrations lie on a downward stack, so every link leads up:
        // one that does not would walk a cycle for ever.
        if (next != chain_end && next <= head)
            machine->fatal_error("RtlUnwind encountered corrupt link in chain");
        // Unlinked only after its handler has returned and the new link has passed the check; the
        // guest's own chain head then agrees with `head` before the next handler is called.
        write_guest(chain_head, &next, 4);
        head = next;
    }

    // Read back from guest memory because a handler may have edited it. EBX, ECX, EDX, ESI and EDI
    // were not filled in above, so they become 0 unless a handler stored something there.
    read_guest(context_address, context, context_size);
    cpu->regs[i386::EBX] = context[ctx_ebx];
    cpu->regs[i386::ECX] = context[ctx_ecx];
    cpu->regs[i386::EDX] = context[ctx_edx];
    cpu->regs[i386::ESI] = context[ctx_esi];
    cpu->regs[i386::EDI] = context[ctx_edi];
    cpu->regs[i386::EBP] = context[ctx_ebp];
    cpu->regs[i386::ESP] = context[ctx_esp];
    cpu->eip = context[ctx_eip];
    return context[ctx_eax];
}

void windows_process_t::show_message_box(const zul::string_t<char>& caption, const zul::string_t<char>& text)
{
    // Through the export, as the program's own call would go; the line on
    // standard error only when no box could be shown. Without a desktop
    // there is none to show, and no guest call is made.
    const uint32_t message_box = get_proc_address("user32.dll", "MessageBoxA");
    // Stays 0 when the call is skipped, and MessageBoxA returns 0 when it fails, so one test below
    // covers both.
    uint32_t answer = 0;
    if (message_box != 0 && !stopping && handles->desktop_window) {
        zul::string_t<char> caption_copy = caption;
        zul::string_t<char> text_copy = text;
        guest_stack_buffer_t caption_block(*cpu, uint32_t(caption.size() + 1), caption_copy.data(),
                                           uint32_t(caption.size() + 1), false);
        guest_stack_buffer_t text_block(*cpu, uint32_t(text.size() + 1), text_copy.data(), uint32_t(text.size() + 1),
                                        false);
        // MessageBoxA takes the owner, the text, the caption and the style, so the text goes
        // before the caption although its block is made second.
        const uint32_t arguments[4] = {0, text_block.address(), caption_block.address(), 0};
        answer = call_guest32(message_box, arguments, 4);
    }
    if (answer == 0)
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

// The first of the two pointers leads to the exception record, whose first dword is the code; an
// access violation is shown as "Type = 0xc0000005".
uint32_t windows_process_t::UnhandledExceptionFilter(uint32_t ExceptionInfo)
{
    uint32_t pointers[2];
    read_guest(ExceptionInfo, pointers, sizeof pointers);
    uint32_t code;
    read_guest(pointers[0], &code, 4);
    show_message_box("Unhandled Exception",
                     zul::string_t<char>().format(
                         "The application encountered an unhandled exception.\n\nType = 0x%08x.", code));
    // The process ends with code 0 whatever the exception was, and only after the message has been
    // shown or printed.
    ExitProcess(0);
    return 0;
}

} // namespace windows
