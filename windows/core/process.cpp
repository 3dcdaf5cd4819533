/*
 * Keeps the handle object of an emulated process and takes the process down when it ends. The
 * constructor settles the priority class from the creation flags and links the emulated process
 * back to the object. end() destroys that process; the destructor calls it first, so an object
 * dropped early still cleans up. An empty `process` pointer is what marks the object as signalled.
 */
#include "windows/core/process.h"

#include "cpu/i386.h"
#include "board/system.h"
#include "windows/core/handle_table.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <memory>
#include <mutex>

namespace windows {

namespace {

struct priority_bit_t {
    uint32_t bit;
    uint8_t priority_class;
};
// Tested in this order: a set of several classes keeps the first.
constexpr priority_bit_t priority_bits[] = {
    {0x40, process_t::idle},        {0x4000, process_t::below_normal}, {0x8000, process_t::above_normal},
    {0x80, process_t::high},        {0x100, process_t::realtime},
};
// The five table bits plus 20h for normal: all are cleared before the chosen one is put back, so
// 8080h becomes 8000h.
constexpr uint32_t all_priority_bits = 0xC1E0;

priority_bit_t priority_of(uint32_t flags)
{
    for (const priority_bit_t& entry : priority_bits) {
        if (flags & entry.bit)
            return entry;
    }
    return {0x20, process_t::normal};
}

} // namespace

process_t::process_t(handle_table_t& owner, uint16_t process_id, uint32_t flags, const live_handle_t<process_t>& parent,
                     std::unique_ptr<windows_process_t> emulated)
    : syncobj_t(owner, handle_type, kernel),
      id(process_id),
      creation_flags((flags & ~all_priority_bits) | priority_of(flags).bit),
      priority_class(priority_of(flags).priority_class),
      creator(parent),
      process(std::move(emulated))
{
    if (process)
        process->object = this;
}

process_t::~process_t()
{
    end();
    table->close_process_handles(id);
    creator.reset();
}

zul::string_t<char> process_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[Process]", handle_value);
}

void process_t::end()
{
    ended = 1;
    // A second call, as from the destructor, stops here.
    if (!process)
        return;
    // Read now, since `process` is null once it is moved out.
    i386::i386_t* const cpu = process->cpu;
    const system_t* const machine = process->machine;
    // Taken out under the environment's lock, which the host thread's
    // statistics hold while they read the processes, and destroyed outside.
    std::unique_ptr<windows_process_t> gone;
    {
        const std::lock_guard<std::recursive_mutex> held(process->owner->lock);
        gone = std::move(process);
    }
    gone.reset();
    if (cpu != machine->cpu)
        i386::i386_t::destroy(cpu);
}

} // namespace windows
