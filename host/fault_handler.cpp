#include "host/fault_handler.h"

#include "cpu/host_fault.h"

#include "host/backtrace.h"
#include "host/os_interface_sdl_base.h"
#include "host/report_text.h"

#include <execinfo.h>
#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <new>
#include <thread>

namespace {

struct crash_slot_t {
    uint64_t pc = 0;
    uint64_t address = 0;
    bool write = false;
    uint64_t registers[16] = {};
    void* frames[backtrace_frame_limit] = {};
    int frame_count = 0;
};

crash_slot_t crash_slot;
std::atomic<bool> crash_entered{false};
std::atomic<bool> report_done{false};
std::atomic<os_interface_sdl_base_t*> report_host{nullptr};
int hand_off[2] = {-1, -1};
std::once_flag installed;

void read_context(const siginfo_t* info, const void* context, crash_slot_t& slot)
{
    slot.address = reinterpret_cast<uintptr_t>(info->si_addr);
    const auto* machine = static_cast<const ucontext_t*>(context);
    if (!machine)
        return;
#if defined(__x86_64__)
    const greg_t* gregs = machine->uc_mcontext.gregs;
    static constexpr int order[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                                      REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
    for (int i = 0; i < 16; ++i)
        slot.registers[i] = static_cast<uint64_t>(gregs[order[i]]);
    slot.pc = static_cast<uint64_t>(gregs[REG_RIP]);
    // Bit 1 of the page-fault error code: the access was a write.
    slot.write = (gregs[REG_ERR] & 2) != 0;
#elif defined(__aarch64__)
    for (int i = 0; i < 16; ++i)
        slot.registers[i] = machine->uc_mcontext.regs[i];
    slot.pc = machine->uc_mcontext.pc;
#endif
}

void reporter_main()
{
    for (;;) {
        char byte = 0;
        ssize_t got = ::read(hand_off[0], &byte, 1);
        if (got < 0)
            continue;
        if (got == 0)
            return;
        os_interface_sdl_base_t* host = report_host.load();
        if (!host) {
            report_done = true;
            continue;
        }
        // A report the host has no memory left to build is not sent: the
        // crash path ends the process with the fault's line alone.
        try {
            zul::string_t<char> trace = backtrace_text_of(crash_slot.frames, crash_slot.frame_count);
            zul::string_t<char> text = access_violation_text(crash_slot.pc, crash_slot.address, crash_slot.write,
                                                             crash_slot.registers, trace.c_str());
            host->report_error(text.c_str(), [](bool) { report_done = true; });
        } catch (const std::bad_alloc&) {
            report_done = true;
        }
    }
}

// The crash path after the fault's line has been written: hands the fault to
// the reporter thread, shows the spinner while the report is sent, and ends
// the process. A fault during that ends it at once.
[[noreturn]] void send_crash_report(const siginfo_t* info, const void* context)
{
    if (crash_entered.exchange(true))
        ::_exit(1);
    read_context(info, context, crash_slot);
    crash_slot.frame_count = ::backtrace(crash_slot.frames, backtrace_frame_limit);
    char byte = 1;
    if (hand_off[1] < 0 || ::write(hand_off[1], &byte, 1) != 1)
        report_done = true;
    wait_for_report(report_done);
    ::_exit(1);
}

}

void set_crash_report_host(os_interface_sdl_base_t* host) { report_host = host; }
os_interface_sdl_base_t* crash_report_host() { return report_host.load(); }

void install_fault_handler()
{
    std::call_once(installed, [] {
        // The first call of backtrace() loads the unwinder, which a signal
        // handler must not be the one to do.
        void* warm_up[4];
        ::backtrace(warm_up, 4);
        if (::pipe2(hand_off, O_CLOEXEC) == 0)
            std::thread(reporter_main).detach();
        // The CPU's handler owns both signals: it turns faults in a guest
        // space into guest page faults and hands every other fault here.
        i386::set_crash_hook(send_crash_report);
        i386::install_host_fault_handler();
    });
}
