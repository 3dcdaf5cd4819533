#pragma once

// Host access faults of the flat configuration. A guest access to a hole of
// a flat guest space faults on the host; the handler finds the CPU whose
// space holds the address and, when the fault came from the run core on the
// thread running that CPU, turns it into the guest's page fault and resumes
// the run at its fault exit. Every other fault is a crash.

#include <csignal>
#include <cstdint>
#include <mutex>

// The linker section of the run core and the handler blocks: a fault there
// is the guest's; anywhere else it is a host crash.
#define VELMOX_INTERPRETER_SECTION "velmox_interpreter"

namespace i386 {

class i386_t;

// Guards the registry; recursive, as the fault handler may search it on a
// thread that faulted while holding it.
extern std::recursive_mutex flat_cpu_registry_mutex;

void register_flat_cpu(i386_t* cpu);
// Removes the first entry of `cpu`.
void unregister_flat_cpu(i386_t* cpu);
// The stretch of the reservation past the top of a flat guest space that a
// fault claims: an access running past FFFFFFFFh (a dword at FFFFFFFEh, a
// token at FFFFFFFFh) faults there, never committed, and becomes the
// guest's #PF at the first byte past the top, wrapped to 32 bits.
inline constexpr uint64_t flat_guest_tail = 0x10000;

// The first flat CPU whose 4 GiB guest space, or `past_top` bytes after it,
// holds `host_address`, with the guest linear address (wrapped to 32 bits
// past the top); null when none does.
i386_t* find_flat_cpu(uintptr_t host_address, uint32_t* linear, uint64_t past_top = 0);

// The flat CPU whose run this thread is inside, or null.
extern thread_local i386_t* running_flat_cpu;

// Whether host code at `pc` belongs to the run core or a handler block.
bool in_interpreter_section(const void* pc);

// The program and each library it loads hold their own copy of the
// section (templates of the core instantiated in a test, the handler
// blocks in the CPU's library); each module adds its copy once, as it loads.
void add_interpreter_section(const char* begin, const char* end);

// Every file that includes this one puts an empty function in the section,
// so that each module holding the header has its own bounds to add, bound
// inside the module.
namespace {
[[gnu::used, gnu::section(VELMOX_INTERPRETER_SECTION)]] void interpreter_section_anchor() {}
} // namespace

} // namespace i386

extern "C" [[gnu::visibility("hidden")]] char __start_velmox_interpreter[];
extern "C" [[gnu::visibility("hidden")]] char __stop_velmox_interpreter[];

namespace i386 {

// Hidden, so one per module.
[[gnu::visibility("hidden")]] inline const bool interpreter_section_added =
    (add_interpreter_section(__start_velmox_interpreter, __stop_velmox_interpreter), true);

// Once per process: the handler for SIGSEGV and SIGBUS ("Unable to install
// signal handler.\n" for each that fails), and an alternate signal stack
// for the calling thread.
void install_host_fault_handler();
// Gives the calling thread its alternate signal stack, once: a fault on a
// small cothread stack must still find room for the handler.
void ensure_alternate_signal_stack();

// The crash path of a fault nothing claims: sends the crash report and
// ends the process; null for the built-in one, which writes the report
// text to standard error and exits with code 1.
using crash_hook_t = void (*)(const siginfo_t* info, const void* context);
void set_crash_hook(crash_hook_t hook);

} // namespace i386
