#include "windows/mm/directsound.h"

#include "windows/core/windows_process.h"
#include "windows/mm/ds_buffer.h"

#include "audio/audio_system.h"
#include "audio/digital_generator.h"
#include "board/system.h"

#include <algorithm>

namespace windows {

directsound_t::~directsound_t()
{
    // At the table's teardown the users may be gone already.
    if (!handle_base_t::releases_suspended)
        for (const std::unique_ptr<ds_memory_t>& memory : memories)
            for (const live_handle_t<ds_buffer_t>& user : memory->users)
                user->memory = nullptr;
    while (!memories.empty())
        memories.pop_back();
    while (!generators.empty())
        generators.pop_back();
}

zul::string_t<char> directsound_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirectSound]", handle_value);
}

system_t& directsound_t::machine() const { return *process->machine; }

void directsound_t::update()
{
    // A step may stop its buffer and free the slot; the pool itself only
    // grows on Play, which no step runs.
    for (size_t index = 0; index < generators.size(); ++index)
        if (const live_handle_t<ds_buffer_t> buffer = generators[index].buffer)
            buffer->update(false);
}

ds_memory_t* directsound_t::add_memory(guest_block_t block)
{
    std::erase_if(memories, [](const std::unique_ptr<ds_memory_t>& memory) { return memory->users.empty(); });
    memories.push_back(std::make_unique<ds_memory_t>());
    memories.back()->block = std::move(block);
    return memories.back().get();
}

digital_generator_t* directsound_t::acquire_generator(const live_handle_t<ds_buffer_t>& buffer)
{
    for (const ds_generator_slot_t& slot : generators)
        if (slot.buffer.base() == buffer.base())
            return slot.generator.get();
    for (ds_generator_slot_t& slot : generators)
        if (!slot.buffer) {
            slot.buffer = buffer;
            return slot.generator.get();
        }
    // Creating a generator waits for the mixer's lock, a whole pull at
    // worst: only a Play that grows the pool does it.
    generators.push_back({buffer, std::make_unique<digital_generator_t>(*machine().audio)});
    return generators.back().generator.get();
}

void directsound_t::release_generator(const live_handle_t<ds_buffer_t>& buffer)
{
    for (ds_generator_slot_t& slot : generators)
        if (slot.buffer.base() == buffer.base())
            slot.buffer.reset();
}

} // namespace windows
