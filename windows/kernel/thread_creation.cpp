// Thread creation and ending, the process's end, and the fixed answers
// about the process, its threads and the one processor.

#include "windows/core/errors.h"
#include "windows/core/handle_table.h"
#include "windows/core/ldt.h"
#include "windows/core/module.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include "cpu/i386.h"
#include "board/system.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace {

constexpr uint32_t create_suspended = 4;
constexpr uint32_t default_stack = 0x10000;
constexpr uint32_t smallest_stack = 0x1000;
constexpr uint32_t largest_stack32 = 0x100000;
// A 16-bit stack pointer reaches no more than 64 KB.
constexpr uint32_t largest_stack16 = 0x10000;
constexpr uint32_t dll_process_attach = 1;
constexpr uint32_t dll_thread_attach = 2;
constexpr uint32_t dll_thread_detach = 3;
// This flag and the next travel in the creation flags, through EBP, to __InternalThreadAttach.
constexpr uint32_t attach_process = 0x40000000;
constexpr uint32_t attach_nothing = 0x80000000;

} // namespace

// Gives an empty handle when there is no process object or when that object now holds a different
// process.
live_handle_t<process_t> windows_process_t::own_process() const
{
    if (!object || object->process.get() != this)
        return {};
    return {object->handle, object};
}

// Builds the thread's registers from nothing and queues it; none of its code runs here. Returns
// the new handle, or 0 with the last error set when the thread could not be created.
uint32_t windows_process_t::CreateThread(uint32_t, uint32_t dwStackSize, uint32_t lpStartAddress, uint32_t lpParameter,
                                         uint32_t dwCreationFlags, uint32_t lpThreadId)
{
    const live_handle_t<process_t> process = own_process();
    // The first thread of a 16-bit process runs on the stack its main module names, so no block is
    // allocated for it.
    const bool first16 = is_16bit && threads.empty();
    guest_block_t stack(owner, process.handle());
    if (!first16) {
        const uint32_t requested = dwStackSize ? dwStackSize : default_stack;
        // A size of 0 means 10000h. Others are brought into range: 500h becomes 1000h, and 200000h
        // becomes 100000h, or 10000h in a 16-bit process.
        stack.resize(std::clamp(requested, smallest_stack, is_16bit ? largest_stack16 : largest_stack32), true);
    }
    // Address and size are read now because the block is moved into the thread below.
    const uint32_t stack_address = stack.guest_address;
    const uint32_t stack_size = stack.size;
    // The id is only taken over once the thread exists, so a failed creation uses none up.
    const uint32_t id = next_thread_id + 4;
    const live_handle_t<thread_t> thread =
        handles->create<thread_t>(process, std::move(stack), id, uint8_t((dwCreationFlags & create_suspended) ? 1 : 0));
    if (!thread)
        return set_last_error(error_not_enough_memory, 0);
    next_thread_id = id;
    // The thread's own reference, which its end gives back: the caller's
    // handle stays valid past the thread's end.
    thread->add_ref();
    i386::i386_registers_t& registers = thread->saved_registers;
    // A fresh block: the CPU may hold another thread, or one that never
    // ran. A 16-bit thread needs the tables, CR0 and flags as much.
    registers = i386::i386_registers_t();
    init_thread_registers(registers);
    if (!is_16bit) {
        // The stack grows downwards, so the pointer starts at the block's end. Execution begins in
        // the common start code, which finds the real start address in EBX.
        registers.regs[i386::ESP] = stack_address + stack_size;
        registers.eip = thread_start_code;
    } else {
        // 16-bit code has no thread information block.
        registers.seg[i386::FS] = i386::null_segment_record;
        const module_t* main = find_module(main_module, 0);
        // The selector is in the high half and the offset in the low half: 12340100h gives data
        // segment 1234h and stack pointer 0100h.
        const uint32_t initial = main ? main->initial_stack : 0;
        const uint16_t data = uint16_t(initial >> 16);
        load_segment(registers, i386::DS, data);
        load_segment(registers, i386::ES, data);
        if (first16) {
            load_segment(registers, i386::SS, data);
            registers.regs[i386::ESP] = initial & 0xFFFF;
            load_segment(registers, i386::CS, uint16_t(thread_start_code >> 16));
            registers.eip = thread_start_code & 0xFFFF;
        } else {
            // A later 16-bit thread needs a descriptor of its own for its stack block, and starts
            // straight at the caller's segment and offset.
            load_segment(registers, i386::SS, ldt_t(descriptor_tables).allocate(stack_address, stack_size, false));
            // A full 10000h stack gives a pointer of 0; the first 16-bit push wraps to the top of
            // the segment.
            registers.regs[i386::ESP] = stack_size & 0xFFFF;
            load_segment(registers, i386::CS, uint16_t(lpStartAddress >> 16));
            registers.eip = lpStartAddress & 0xFFFF;
        }
    }
    // EAX, EBX and EBP carry the parameter, start address and flags into the new thread;
    // __InternalThreadAttach depends on the flags being in EBP.
    registers.regs[i386::EAX] = lpParameter;
    registers.regs[i386::EBX] = lpStartAddress;
    registers.regs[i386::EBP] = dwCreationFlags;
    if (lpThreadId != 0)
        write_guest(lpThreadId, &id, 4);
    // From here on the list is not empty, so the next thread of a 16-bit process gets its own
    // stack.
    threads.push_back(thread);
    owner->update_thread_priority(thread, true);
    return thread.handle();
}

// Process attach wins if both flags are set; with neither, the modules get the ordinary thread
// attach notice.
uint32_t windows_process_t::__InternalThreadAttach()
{
    const uint32_t flags = cpu->regs[i386::EBP];
    if (flags & attach_process)
        return run_dll_entry_points(dll_process_attach);
    if (!(flags & attach_nothing))
        return run_dll_entry_points(dll_thread_attach);
    return 0;
}

// An ExitThread inside the modules' notices or the windows' last messages
// of an earlier one keeps that one's code and goes on with its end.
uint32_t windows_process_t::ExitThread(uint32_t dwExitCode)
{
    if (calling_thread && calling_thread->exit_stage == thread_t::running) {
        // The stage moves on before the notices run, so that a nested ExitThread skips this block.
        calling_thread->exit_stage = thread_t::notifying_modules;
        calling_thread->exit_code = dwExitCode;
        run_dll_entry_points(dll_thread_detach);
    }
    return thread_cleanup();
}

// The stub's hook lies 4 bytes before its return: should the thread ever
// run again, it ends the process once more instead of returning.
uint32_t windows_process_t::ExitProcess(uint32_t)
{
    owner->terminate_process(own_process());
    cpu->eip -= 4;
    return 0;
}

uint32_t windows_process_t::GetExitCodeThread(uint32_t hThread, uint32_t lpExitCode)
{
    const handle_base_t* object = handles->lookup(hThread);
    if (!object || object->type != thread_t::handle_type)
        return 0;
    const auto& thread = static_cast<const thread_t&>(*object);
    // ExitThread stores the code before its notices run, so it is reported only once the thread
    // has finished.
    const uint32_t code = thread.finished ? thread.exit_code : thread_t::still_active;
    write_guest(lpExitCode, &code, 4);
    return 1;
}

// A fixed pseudo handle, not a table entry; functions that accept it compare for this value before
// any lookup.
uint32_t windows_process_t::GetCurrentProcess() { return 0xFFFFFFFF; }

uint32_t windows_process_t::GetCurrentProcessId()
{
    return owner->running_process ? owner->running_process->id : 0;
}

uint32_t windows_process_t::GetCurrentThread() { return 0xFFFFFFFE; }

uint32_t windows_process_t::GetCurrentThreadId() { return calling_thread ? calling_thread->thread_id : 0; }

uint32_t windows_process_t::GetProcessAffinityMask(uint32_t hProcess, uint32_t lpProcessAffinityMask,
                                                   uint32_t lpSystemAffinityMask)
{
    const handle_base_t* object = handles->lookup(hProcess);
    // The pseudo handle counts as known only while a process is running; any other handle must
    // name a process object.
    const bool known = hProcess == 0xFFFFFFFF ? bool(owner->running_process)
                                              : object && object->type == process_t::handle_type;
    if (!known)
        return set_last_error(error_invalid_parameter, 0);
    // One processor, so both masks have bit 0 alone.
    const uint32_t one = 1;
    if (lpProcessAffinityMask != 0)
        write_guest(lpProcessAffinityMask, &one, 4);
    if (lpSystemAffinityMask != 0)
        write_guest(lpSystemAffinityMask, &one, 4);
    return 1;
}

uint32_t windows_process_t::GetProcessVersion(uint32_t ProcessId)
{
    if (ProcessId != 0)
        machine->fatal_error("Unsupported GetProcessVersion\n");
    const module_t* main = find_module(main_module, 0);
    return main ? main->version : 0;
}

uint32_t windows_process_t::GetSystemInfo(uint32_t lpSystemInfo)
{
    uint8_t information[36] = {};
    // The seven dwords fill bytes 4-31 of the structure and the level bytes 32-33; the first dword
    // and the last two bytes stay zero.
    const uint32_t dwords[] = {0x1000, 0x00100000, 0x7FFFFFFF, 1, 1, 586, 0x1000};
    std::memcpy(information + 4, dwords, sizeof dwords);
    const uint16_t level = 15;
    std::memcpy(information + 32, &level, 2);
    write_guest(lpSystemInfo, information, sizeof information);
    return 0;
}

uint32_t windows_process_t::DebugBreak()
{
    // Moves execution to the stub, so the guest meets the break there and not inside this call.
    cpu->eip = debug_break_stub;
    return 0;
}

uint32_t windows_process_t::DisableThreadLibraryCalls(uint32_t hLibModule)
{
    // A zero handle is refused here and does not fall back to the main module.
    module_t* module = hLibModule ? find_module(hLibModule, 0) : nullptr;
    if (!module)
        return set_last_error(error_invalid_handle, 0);
    module->thread_notifications_off = 1;
    return 1;
}

} // namespace windows
