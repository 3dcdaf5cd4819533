/*
 * Moves the emulated stack pointer down for a block and back up at release, on a 16-bit stack
 * within the low half of ESP.
 */
#include "windows/core/guest_stack_buffer.h"

#include "cpu/i386.h"

namespace windows {

guest_stack_buffer_t::guest_stack_buffer_t(i386::i386_t& processor, uint32_t size, void* source, uint32_t copy_size,
                                           bool copy_back)
    : cpu(processor), reserved(size), stack_base(processor.seg[i386::SS].base), host(copy_back ? source : nullptr),
      copied(copy_size)
{
    uint32_t& esp = cpu.regs[i386::ESP];
    // SP wraps within its segment: 10h less 20h bytes gives FFF0h, and adding 20h at release gives
    // 10h again.
    if (stack_base) {
        new_stack_pointer = (esp - size) & 0xFFFF;
        esp = (esp & 0xFFFF0000) | new_stack_pointer;
    } else {
        new_stack_pointer = esp - size;
        esp = new_stack_pointer;
    }
    linear = stack_base + new_stack_pointer;
    if (copied)
        cpu.memory_write_block(linear, static_cast<const uint8_t*>(source), copied, false);
}

guest_stack_buffer_t::~guest_stack_buffer_t()
{
    if (host && copied)
        cpu.memory_read_block(static_cast<uint8_t*>(host), linear, copied, false);
    // Worked out from the saved pointer, not the current one, so whatever offset the call left in
    // the stack pointer is dropped.
    uint32_t& esp = cpu.regs[i386::ESP];
    if (stack_base)
        esp = (esp & 0xFFFF0000) | ((new_stack_pointer + reserved) & 0xFFFF);
    else
        esp = new_stack_pointer + reserved;
}

} // namespace windows
