#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace zul {

// Cooperative threads on the emulation thread: each has its own host stack,
// and control passes only by an explicit switch, so nothing here needs a
// lock. The root stands for the emulation thread's own stack.
class cothread_manager_t {
public:
    static constexpr uint64_t guard_value = 0xFACEBEEFFACEBEEF;

    using function_t = void (*)(void* argument);

    // The saved context sits first, at the places the switch routine uses:
    // the callee-saved set of the System V ABI with both floating-point
    // control words (the guest's rounding must not leak between stacks).
    struct cothread_t {
        uint64_t saved_sp = 0;
        uint32_t saved_mxcsr = 0x1F80;
        uint16_t saved_fpu_cw = 0x037F;
        uint16_t unused = 0;
        uint64_t saved_rbx = 0;
        uint64_t saved_rbp = 0;
        uint64_t saved_r12 = 0;
        uint64_t saved_r13 = 0;
        uint64_t saved_r14 = 0;
        uint64_t saved_r15 = 0;

        // Word 0, the end the stack grows toward, holds the guard; an
        // inaccessible page lies below it. Null for the root.
        uint64_t* stack = nullptr;
        size_t stack_words = 0;
        function_t function = nullptr;
        void* argument = nullptr;
        cothread_manager_t* manager = nullptr;
        // The stack as the address sanitizer knows it.
        const void* sanitizer_bottom = nullptr;
        size_t sanitizer_size = 0;
        void* sanitizer_fake_stack = nullptr;

        cothread_t() = default;
        cothread_t(const cothread_t&) = delete;
        cothread_t& operator=(const cothread_t&) = delete;
        ~cothread_t();
    };

    cothread_manager_t();
    cothread_manager_t(const cothread_manager_t&) = delete;
    cothread_manager_t& operator=(const cothread_manager_t&) = delete;
    ~cothread_manager_t();

    // A suspended cothread that starts `function(argument)` on its first
    // switch; `stack_bytes` is a multiple of 8, at least 16. The function
    // must never return.
    cothread_t* create(uint32_t stack_bytes, function_t function, void* argument);
    // False when the record is not one of the manager's. Never the current
    // cothread.
    bool destroy(cothread_t* cothread);
    // Runs `target` until something switches back here. Leaving a cothread
    // whose guard word is damaged throws "Cothread stack overrun!" and stays.
    void switch_to(cothread_t* target);
    // The same without the guard test: the way out of a cothread whose
    // stack is already known to be damaged.
    void switch_unchecked(cothread_t* target);
    // Whether a fault at `address` with the stack pointer at `stack_pointer`
    // is the cothread running on this thread overrunning its stack: an
    // access to its guard page, or a stack pointer below its stack (a frame
    // larger than the guard page steps over it). Safe in a signal handler.
    static bool stack_ran_out(uintptr_t address, uintptr_t stack_pointer);

    cothread_t* current;
    const std::unique_ptr<cothread_t> root;
    std::vector<std::unique_ptr<cothread_t>> cothreads;

private:
    static void cothread_entry(cothread_t* self);
    // The cothread that the last switch left, for the sanitizer's record of
    // its stack.
    cothread_t* left = nullptr;
};

} // namespace zul
