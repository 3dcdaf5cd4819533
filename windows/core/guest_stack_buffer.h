#pragma once

#include <cstdint>

namespace i386 {
class i386_t;
}

namespace windows {

// A block on the current emulated stack for the length of one call, so that
// guest code and 32-bit bodies can address a structure the host built. On a
// 16-bit stack (a stack segment with a base) only SP moves.
class guest_stack_buffer_t {
public:
    // Lowers the stack pointer by `size` and copies `copy_size` bytes of
    // `source` into the block; with `copy_back` they are read back into
    // `source` at release.
    guest_stack_buffer_t(i386::i386_t& processor, uint32_t size, void* source, uint32_t copy_size, bool copy_back);
    // Also while an exception passes.
    ~guest_stack_buffer_t();
    guest_stack_buffer_t(const guest_stack_buffer_t&) = delete;
    guest_stack_buffer_t& operator=(const guest_stack_buffer_t&) = delete;

    uint32_t address() const { return linear; }

private:
    i386::i386_t& cpu;
    const uint32_t reserved;
    const uint32_t stack_base;
    uint32_t new_stack_pointer;
    uint32_t linear;
    void* const host;
    const uint32_t copied;
};

} // namespace windows
