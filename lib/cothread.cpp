#include "lib/cothread.h"

#include "lib/exception.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELMOX_COTHREAD_SANITIZER 1
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif
#endif

namespace zul {

using cothread_t = cothread_manager_t::cothread_t;

static_assert(offsetof(cothread_t, saved_sp) == 0 && offsetof(cothread_t, saved_mxcsr) == 8 &&
                  offsetof(cothread_t, saved_fpu_cw) == 12 && offsetof(cothread_t, saved_rbx) == 16 &&
                  offsetof(cothread_t, saved_rbp) == 24 && offsetof(cothread_t, saved_r12) == 32 &&
                  offsetof(cothread_t, saved_r15) == 56,
              "the switch routine addresses the context at these offsets");

// Saves the callee-saved registers, both control words and the stack
// pointer of `from` (RSI) and loads those of `to` (RDI); the RET then pops
// the return address found on `to`'s stack. RDI still holds `to`, which is
// the argument a fresh cothread's entry receives.
extern "C" __attribute__((naked, noinline, used)) void velmox_cothread_swap(cothread_t*, cothread_t*)
{
    asm volatile(
        "movq %rsp, 0(%rsi)\n"
        "stmxcsr 8(%rsi)\n"
        "fnstcw 12(%rsi)\n"
        "movq %rbx, 16(%rsi)\n"
        "movq %rbp, 24(%rsi)\n"
        "movq %r12, 32(%rsi)\n"
        "movq %r13, 40(%rsi)\n"
        "movq %r14, 48(%rsi)\n"
        "movq %r15, 56(%rsi)\n"
        "movq 0(%rdi), %rsp\n"
        "ldmxcsr 8(%rdi)\n"
        "fldcw 12(%rdi)\n"
        "movq 16(%rdi), %rbx\n"
        "movq 24(%rdi), %rbp\n"
        "movq 32(%rdi), %r12\n"
        "movq 40(%rdi), %r13\n"
        "movq 48(%rdi), %r14\n"
        "movq 56(%rdi), %r15\n"
        "ret\n");
}

namespace {

const size_t host_page = size_t(sysconf(_SC_PAGESIZE));

size_t mapped_bytes(size_t stack_bytes) { return (stack_bytes + host_page - 1) / host_page * host_page; }

// The stack of the cothread running on this thread, [low, high); both 0 on
// a thread's own stack. Read by the fault handler, so in the static block
// of thread storage, which a signal handler may reach.
[[gnu::tls_model("initial-exec")]] thread_local uintptr_t running_low = 0;
[[gnu::tls_model("initial-exec")]] thread_local uintptr_t running_high = 0;

// Records which stack the sanitizer now runs on and which one was left.
void finish_sanitizer_switch([[maybe_unused]] void* fake_stack, [[maybe_unused]] cothread_t* left)
{
#ifdef VELMOX_COTHREAD_SANITIZER
    const void* bottom = nullptr;
    size_t size = 0;
    __sanitizer_finish_switch_fiber(fake_stack, &bottom, &size);
    if (left && !left->stack) {
        left->sanitizer_bottom = bottom;
        left->sanitizer_size = size;
    }
#endif
}

} // namespace

cothread_t::~cothread_t()
{
    if (!stack)
        return;
    uint8_t* const block = reinterpret_cast<uint8_t*>(stack) - host_page;
    const size_t bytes = mapped_bytes(stack_words * 8) + host_page;
#ifdef VELMOX_COTHREAD_SANITIZER
    // A stack destroyed with frames still on it leaves their poisoning in
    // the sanitizer's shadow, which any later mapping of these pages (a
    // CPU's memory, a heap block) would inherit.
    __asan_unpoison_memory_region(block, bytes);
#endif
    munmap(block, bytes);
}

cothread_manager_t::cothread_manager_t() : root(std::make_unique<cothread_t>())
{
    root->manager = this;
    current = root.get();
}

cothread_manager_t::~cothread_manager_t() = default;

void cothread_manager_t::cothread_entry(cothread_t* self)
{
    finish_sanitizer_switch(nullptr, self->manager->left);
    try {
        self->function(self->argument);
        std::fputs("A cothread's function returned; nothing lies above its stack\n", stderr);
    } catch (...) {
        std::fputs("An exception left a cothread's function\n", stderr);
    }
    std::abort();
}

cothread_t* cothread_manager_t::create(uint32_t stack_bytes, function_t function, void* argument)
{
    auto made = std::make_unique<cothread_t>();
    made->function = function;
    made->argument = argument;
    made->manager = this;
    if (function) {
        // Whole host pages, with one more below that faults.
        const size_t bytes = mapped_bytes(stack_bytes);
        void* block = mmap(nullptr, bytes + host_page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (block == MAP_FAILED)
            throw string_exception_t("Unable to allocate a cothread stack");
        mprotect(block, host_page, PROT_NONE);
#ifdef VELMOX_COTHREAD_SANITIZER
        // The mapping may reuse the pages of a stack destroyed with frames
        // still on it, whose poisoning the sanitizer would otherwise keep.
        __asan_unpoison_memory_region(block, bytes + host_page);
#endif
        made->stack = reinterpret_cast<uint64_t*>(static_cast<uint8_t*>(block) + host_page);
        made->stack_words = stack_bytes / 8;
        made->stack[0] = guard_value;
        uint64_t* top = made->stack + made->stack_words - 1;
        top = reinterpret_cast<uint64_t*>(reinterpret_cast<uintptr_t>(top) & ~uintptr_t(15));
        *top = reinterpret_cast<uint64_t>(&cothread_entry);
        made->saved_sp = reinterpret_cast<uint64_t>(top);
        made->sanitizer_bottom = made->stack;
        made->sanitizer_size = made->stack_words * 8;
    }
    cothreads.push_back(std::move(made));
    return cothreads.back().get();
}

// From the newest: a nesting that unwinds destroys the cothreads it made
// last first, which a search from the oldest would make quadratic.
bool cothread_manager_t::destroy(cothread_t* cothread)
{
    for (auto it = cothreads.rbegin(); it != cothreads.rend(); ++it) {
        if (it->get() == cothread) {
            cothreads.erase(std::next(it).base());
            return true;
        }
    }
    return false;
}

void cothread_manager_t::switch_to(cothread_t* target)
{
    if (target == current)
        return;
    if (current->stack && current->stack[0] != guard_value)
        throw string_exception_t("Cothread stack overrun!");
    switch_unchecked(target);
}

void cothread_manager_t::switch_unchecked(cothread_t* target)
{
    if (target == current)
        return;
    cothread_t* from = current;
    current = target;
    left = from;
    running_low = reinterpret_cast<uintptr_t>(target->stack);
    running_high = running_low ? running_low + target->stack_words * 8 : 0;
#ifdef VELMOX_COTHREAD_SANITIZER
    __sanitizer_start_switch_fiber(&from->sanitizer_fake_stack, target->sanitizer_bottom, target->sanitizer_size);
#endif
    velmox_cothread_swap(target, from);
    finish_sanitizer_switch(from->sanitizer_fake_stack, left);
}

bool cothread_manager_t::stack_ran_out(uintptr_t address, uintptr_t stack_pointer)
{
    const uintptr_t low = running_low, high = running_high;
    if (!low)
        return false;
    const bool on_guard = address < low && address >= low - host_page;
    const bool below = stack_pointer < low && low - stack_pointer <= high - low;
    return on_guard || below;
}

} // namespace zul
