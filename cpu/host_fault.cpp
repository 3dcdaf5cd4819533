#include "cpu/host_fault.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <csetjmp>
#include <cstring>

#include "cpu/i386.h"
#include "cpu/live_cpus.h"
#include "lib/cothread.h"
#include "lib/host_memory_error.h"

namespace i386 {

thread_local i386_t* running_flat_cpu = nullptr;
std::atomic<uint32_t> live_cpu_count{0};

namespace {

std::atomic<crash_hook_t> crash_hook{nullptr};
std::once_flag installed;
// The thread's alternate signal stack, given back when the thread ends.
struct alternate_stack_t {
    bool ready = false;
    void* memory = nullptr;
    ~alternate_stack_t();
};
thread_local alternate_stack_t alternate_stack;
// Set while this thread is inside the handler: a fault there is fatal.
thread_local bool handling = false;

constexpr size_t alternate_stack_size = 64 * 1024;
// Below it nothing is ever mapped (the kernel's lowest mapping address):
// an access there is through a null pointer, a field's offset from it.
constexpr uintptr_t null_pointer_span = 64 * 1024;
// What the crash report itself would need of the host.
constexpr size_t report_room = 16 << 20;

// Texts built on the stack and written with write(2): nothing in the
// handler may allocate or take stdio's locks.
class line_t {
public:
    line_t& text(const char* s)
    {
        while (*s && used < sizeof buffer)
            buffer[used++] = *s++;
        return *this;
    }
    line_t& hex(uint64_t value, int digits, bool upper)
    {
        const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        int shown = digits;
        if (!shown)
            for (shown = 1; shown < 16 && (value >> (4 * shown)); shown++) {
            }
        for (int i = shown - 1; i >= 0 && used < sizeof buffer; i--)
            buffer[used++] = set[(value >> (4 * i)) & 15];
        return *this;
    }
    // As printf's %p.
    line_t& pointer(uint64_t value) { return value ? text("0x").hex(value, 0, false) : text("(nil)"); }
    void write() const { [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, buffer, used); }

private:
    char buffer[512];
    size_t used = 0;
};

// True when the host cannot give even the room a crash report takes: a
// writable mapping of it fails under the address-space limit or the
// commit limit that refused the allocation.
bool host_memory_ran_out()
{
    void* probe = mmap(nullptr, report_room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe == MAP_FAILED)
        return true;
    munmap(probe, report_room);
    return false;
}

// A library that did not check an allocation the host refused writes
// through its null result: the run ends as on any failed host allocation,
// with the command line's error exit.
[[noreturn]] void host_memory_end()
{
    line_t()
        .text("Error: ")
        .text(live_cpu_count.load(std::memory_order_relaxed) ? zul::host_memory_error_t::text
                                                             : "The host's memory ran out")
        .text("\n")
        .write();
    ::_exit(1);
}

void unhandled_line(const void* pc, const void* address, bool write)
{
    line_t()
        .text("Unhandled access violation at PC=")
        .pointer(reinterpret_cast<uintptr_t>(pc))
        .text(", address=")
        .pointer(reinterpret_cast<uintptr_t>(address))
        .text(write ? " (write)\n" : " (read)\n")
        .write();
}

// A call's cothread ran past its stack: the run ends as a guest's stack
// overflow that cannot be delivered ends it, only with no guest address to
// name. Nothing can unwind the frames that overran, which may hold the
// host's own locks, so the process ends here.
[[noreturn]] void host_stack_end()
{
    line_t().text("Error: Exception C00000FDh cannot be delivered: a host call stack ran out\n").write();
    ::_exit(1);
}

struct fault_t {
    void* address = nullptr;
    bool write = false;
    const void* pc = nullptr;
    uintptr_t stack_pointer = 0;
    uint64_t registers[16] = {};
};

fault_t read_fault(const siginfo_t* info, const void* context)
{
    fault_t fault;
    fault.address = info->si_addr;
#if defined(__x86_64__)
    const greg_t* gregs = static_cast<const ucontext_t*>(context)->uc_mcontext.gregs;
    static constexpr int order[16] = {REG_RAX, REG_RCX, REG_RDX, REG_RBX, REG_RSP, REG_RBP, REG_RSI, REG_RDI,
                                      REG_R8,  REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15};
    for (int i = 0; i < 16; i++)
        fault.registers[i] = uint64_t(gregs[order[i]]);
    fault.pc = reinterpret_cast<const void*>(gregs[REG_RIP]);
    fault.stack_pointer = uintptr_t(gregs[REG_RSP]);
    // Bit 1 of the page-fault error code the kernel passes on.
    fault.write = (gregs[REG_ERR] & 2) != 0;
#elif defined(__aarch64__)
    const auto& machine = static_cast<const ucontext_t*>(context)->uc_mcontext;
    for (int i = 0; i < 16; i++)
        fault.registers[i] = machine.regs[i];
    fault.pc = reinterpret_cast<const void*>(machine.pc);
    fault.stack_pointer = uintptr_t(machine.sp);
#endif
    return fault;
}

// The crash report's text, for when no host is there to send it.
[[noreturn]] void built_in_crash(const fault_t& fault)
{
    line_t()
        .text("Unhandled access violation at PC=")
        .hex(reinterpret_cast<uintptr_t>(fault.pc), 16, false)
        .text(" address=")
        .hex(reinterpret_cast<uintptr_t>(fault.address), 16, false)
        .text(fault.write ? " (write)\n" : " (read)\n")
        .write();
    static constexpr const char* names[16] = {"RAX", "RCX", "RDX", "RBX", "RSP", "RBP", "RSI", "RDI",
                                              "R8",  "R9",  "R10", "R11", "R12", "R13", "R14", "R15"};
    line_t registers;
    for (int i = 0; i < 16; i++)
        registers.text(names[i]).text("=").hex(fault.registers[i], 16, false).text(i % 4 == 3 ? "\n" : " ");
    registers.write();
    ::_exit(1);
}

void on_fault(int, siginfo_t* info, void* context)
{
    if (handling) {
        line_t().text("Access violation inside the fault handler\n").write();
        ::_exit(1);
    }
    handling = true;
    const fault_t fault = read_fault(info, context);
    // A guest space never lies on a cothread's stack or its guard page.
    if (zul::cothread_manager_t::stack_ran_out(reinterpret_cast<uintptr_t>(fault.address), fault.stack_pointer))
        host_stack_end();
    // Comes back only for a fault that is no guest page fault.
    i386_t::handle_access_violation(fault.address, fault.write, fault.pc, fault.registers);
    // The crash path never returns to the faulting access, which would only
    // fault again.
    if (const crash_hook_t hook = crash_hook.load())
        hook(info, context);
    built_in_crash(fault);
}

} // namespace

namespace {

struct code_range_t {
    const char* begin;
    const char* end;
};
// Written while modules load, read by the fault handler without a lock: an
// entry is complete before the count that covers it is published.
constexpr int max_interpreter_sections = 32;
code_range_t interpreter_sections[max_interpreter_sections];
std::atomic<int> interpreter_section_count{0};
std::mutex interpreter_sections_mutex;

} // namespace

void add_interpreter_section(const char* begin, const char* end)
{
    if (begin == end)
        return;
    std::lock_guard hold(interpreter_sections_mutex);
    const int count = interpreter_section_count.load(std::memory_order_relaxed);
    for (int i = 0; i < count; ++i)
        if (interpreter_sections[i].begin == begin)
            return;
    if (count == max_interpreter_sections) {
        static const char text[] = "Too many modules hold interpreter code.\n";
        (void)!write(STDERR_FILENO, text, sizeof text - 1);
        _exit(1);
    }
    interpreter_sections[count] = {begin, end};
    interpreter_section_count.store(count + 1, std::memory_order_release);
}

bool in_interpreter_section(const void* pc)
{
    const char* at = static_cast<const char*>(pc);
    const int count = interpreter_section_count.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (at >= interpreter_sections[i].begin && at < interpreter_sections[i].end)
            return true;
    return false;
}

alternate_stack_t::~alternate_stack_t()
{
    if (!memory)
        return;
    stack_t off{};
    off.ss_flags = SS_DISABLE;
    if (sigaltstack(&off, nullptr) == 0)
        munmap(memory, alternate_stack_size);
}

void ensure_alternate_signal_stack()
{
    if (alternate_stack.ready)
        return;
    alternate_stack.ready = true;
    stack_t current{};
    // A stack the thread already has (its creator's) stays.
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE))
        return;
    void* memory = mmap(nullptr, alternate_stack_size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = alternate_stack_size;
    if (sigaltstack(&stack, nullptr) != 0)
        munmap(memory, alternate_stack_size);
    else
        alternate_stack.memory = memory;
}

void install_host_fault_handler()
{
    std::call_once(installed, [] {
        struct sigaction action {};
        action.sa_sigaction = on_fault;
        // SA_NODEFER: the handler leaves through siglongjmp without
        // restoring a mask, so the signal must stay deliverable.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        for (const int signal : {SIGSEGV, SIGBUS})
            if (sigaction(signal, &action, nullptr) != 0) {
                static constexpr char text[] = "Unable to install signal handler.\n";
                [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, text, sizeof text - 1);
            }
    });
    ensure_alternate_signal_stack();
}

void set_crash_hook(crash_hook_t hook) { crash_hook = hook; }

bool i386_t::handle_access_violation(void* fault_address, bool is_write, const void* host_pc, const uint64_t*)
{
    uint32_t linear = 0;
    i386_t* cpu = find_flat_cpu(reinterpret_cast<uintptr_t>(fault_address), &linear, flat_guest_tail);
    if (cpu && cpu->in_execute) {
        line_t().text("Access violation in linear memory at ").hex(linear, 8, true).text("\n").write();
        // Only the thread running the CPU may change it, and only where
        // the run core can restart the instruction.
        if (running_flat_cpu == cpu && cpu->recovery && in_interpreter_section(host_pc)) {
            cpu->cr[2] = linear;
            cpu->pending_vector = 14;
            cpu->pending_error = (is_write ? 2 : 0) | (cpu->cpl == 3 ? 4 : 0);
            handling = false;
            siglongjmp(*static_cast<sigjmp_buf*>(cpu->recovery), 1);
        }
    }
    if (reinterpret_cast<uintptr_t>(fault_address) < null_pointer_span && host_memory_ran_out())
        host_memory_end();
    unhandled_line(host_pc, fault_address, is_write);
    handling = false;
    return false;
}

} // namespace i386
