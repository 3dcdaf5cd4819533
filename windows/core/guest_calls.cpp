// Calls from API handlers into guest code, and yields: the thread is pointed
// at the callback-return stub and the handler's call record switches to the
// root; the stub's hook resumes the record when the thread reaches it.

#include "windows/core/call_record.h"
#include "windows/core/module.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"
#include "windows/gdi/bitmap.h"

#include "cpu/i386.h"
#include "board/system.h"

#include <cassert>
#include <cstring>
#include <vector>

namespace windows {

namespace {

constexpr uint32_t far_pointer_bit = 0x80000000;
constexpr uint32_t thread_attach = 2;

template <unsigned bits>
void write_value(i386::i386_t& cpu, uint32_t linear, uint32_t value)
{
    if (cpu.flat)
        cpu.memory_write<4, bits>(linear, value);
    else
        cpu.memory_write<0, bits>(linear, value);
}

} // namespace

uint32_t windows_process_t::resume_point() const
{
    if (!is_16bit)
        return cpu->eip;
    return uint32_t(cpu->seg[i386::CS].selector) << 16 | (cpu->eip & 0xFFFF);
}

void windows_process_t::set_code_position(uint32_t position)
{
    if (!(position & far_pointer_bit)) {
        cpu->eip = position;
        return;
    }
    load_segment(*cpu, i386::CS, uint16_t(position >> 16));
    cpu->select_handler_table();
    cpu->eip = position & 0xFFFF;
}

void windows_process_t::suspend_call()
{
    zul::cothread_manager_t& cothreads = machine->cothreads;
    zul::cothread_manager_t::cothread_t* const self = cothreads.current;
    cothreads.switch_to(cothreads.root.get());
    // Only a drop resumes a call whose thread has ended.
    if (self->function == &call_record_t::cothread_body && static_cast<call_record_t*>(self->argument)->dropping)
        throw call_dropped_t{};
}

uint32_t windows_process_t::call_guest32(uint32_t address, const uint32_t* arguments, uint32_t count)
{
    if (stopping)
        return 0;
    log(log_api, "   Calling %Xh\n", address);
    const uint32_t esp = cpu->regs[i386::ESP] - 4 * (count + 1);
    {
        // Gone before the switch: a thread that dies in the callee drops
        // this call without unwinding it.
        std::vector<uint32_t> frame(count + 1);
        frame[0] = callback_return_stub;
        std::copy(arguments, arguments + count, frame.begin() + 1);
        cpu->memory_write_block(esp, reinterpret_cast<const uint8_t*>(frame.data()), 4 * (count + 1), false);
    }
    cpu->regs[i386::ESP] = esp;
    const uint32_t return_eip = cpu->eip;
    const uint8_t quiet = quiet_call;
    cpu->eip = address;
    suspend_call();
    cpu->eip = return_eip;
    quiet_call = quiet;
    log(log_api, "   returned %Xh\n", cpu->regs[i386::EAX]);
    return cpu->regs[i386::EAX];
}

uint32_t windows_process_t::call_guest16(uint32_t far_address, const uint16_t* arguments, uint32_t count)
{
    if (stopping)
        return 0;
    log(log_api, "   Calling %Xh:%Xh\n", far_address >> 16, far_address & 0xFFFF);
    const uint32_t stack = cpu->seg[i386::SS].base;
    const uint16_t sp = uint16_t(cpu->regs[i386::ESP]);
    const uint16_t top = uint16_t(sp - 2 * count - 4);
    write_value<32>(*cpu, stack + top, callback_return_stub);
    for (uint32_t i = 0; i < count; ++i)
        write_value<16>(*cpu, stack + uint16_t(sp - 2 - 2 * i), arguments[i]);
    cpu->regs[i386::ESP] = (cpu->regs[i386::ESP] & 0xFFFF0000) | top;
    const uint8_t quiet = quiet_call;
    const uint32_t return_point = uint32_t(cpu->seg[i386::CS].selector) << 16 | (cpu->eip & 0xFFFF);
    load_segment(*cpu, i386::CS, uint16_t(far_address >> 16));
    cpu->select_handler_table();
    cpu->eip = far_address & 0xFFFF;
    suspend_call();
    load_segment(*cpu, i386::CS, uint16_t(return_point >> 16));
    cpu->select_handler_table();
    cpu->eip = return_point & 0xFFFF;
    quiet_call = quiet;
    const uint32_t result = (cpu->regs[i386::EDX] & 0xFFFF) << 16 | (cpu->regs[i386::EAX] & 0xFFFF);
    log(log_api, "   returned %Xh\n", result);
    return result;
}

void windows_process_t::yield(const char* reason, uint32_t request, uint32_t boost)
{
    // A pixel lock held across the switch would stop a BitBlt job, or the
    // next drawing, for as long as other threads run.
    assert(pixel_lock_t::held == 0);
    if (stopping)
        return;
    log(log_api, "   Yielding (%s)\n", reason);
    const uint32_t resume = resume_point();
    const uint8_t quiet = quiet_call;
    set_code_position(callback_return_stub);
    if (boost && calling_thread) {
        calling_thread->boost = int32_t(boost);
        owner->update_thread_priority(calling_thread, false);
    }
    owner->request_switch(reason, request);
    suspend_call();
    set_code_position(resume);
    quiet_call = quiet;
}

// The walk keeps no owning local: a thread may die in a DllMain, and its
// call is then dropped without unwinding. Modules loaded meanwhile above the
// last one listed at the start are left to their own loads.
uint32_t windows_process_t::run_dll_entry_points(uint32_t reason)
{
    if (modules.empty())
        return cpu->regs[i386::EAX];
    const auto main = modules.find(main_module);
    const uint32_t main_base = main != modules.end() ? main->second->base() : 0;
    const uint32_t last = modules.rbegin()->first;
    for (auto next = modules.begin(); next != modules.end() && next->first <= last;) {
        const module_t& module = *next->second;
        const uint32_t handle = next->first;
        const bool skipped = module.base() == main_base || module.entry_point == 0 ||
                             (reason >= thread_attach && module.thread_notifications_off);
        if (!skipped) {
            const uint32_t arguments[3] = {module.base(), reason, 0};
            call_guest32(module.entry_point, arguments, 3);
        }
        // The guest may have loaded or freed modules meanwhile.
        next = modules.upper_bound(handle);
    }
    return cpu->regs[i386::EAX];
}

} // namespace windows
