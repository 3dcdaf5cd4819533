#pragma once

// The DirectSound object: a pool of digital generators that its playing
// buffers attach to, and the sample memories its buffers share with their
// duplicates. The buffers' bytes live in guest memory, where the game
// writes them through Lock; the audio tick streams what has come due.

#include "windows/core/comobj.h"
#include "windows/core/guest_block.h"
#include "windows/core/handle_base.h"

#include "audio/digital_generator.h"

#include <cstdint>
#include <memory>
#include <vector>

class system_t;

namespace windows {

class windows_process_t;
class ds_buffer_t;

// HRESULTs of the DirectSound bodies.
inline constexpr uint32_t ds_ok = 0;
inline constexpr uint32_t dserr_badformat = 0x88780064;
inline constexpr uint32_t dserr_invalidparam = 0x80070057;
inline constexpr uint32_t dserr_outofmemory = 0x8007000E;
inline constexpr uint32_t dserr_nointerface = 0x80004002;

struct ds_generator_slot_t {
    // Empty while the slot is free; the generator stays for the next buffer.
    live_handle_t<ds_buffer_t> buffer;
    std::unique_ptr<digital_generator_t> generator;
};

// The sample memory of a buffer and all its duplicates.
struct ds_memory_t {
    guest_block_t block;
    std::vector<live_handle_t<ds_buffer_t>> users;
};

class directsound_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 28;

    directsound_t(handle_table_t& owner, windows_process_t& parent) : comobj_t(owner, handle_type), process(&parent) {}
    ~directsound_t() override;

    zul::string_t<char> describe(uint32_t handle_value) const override;

    // The audio tick: every attached buffer's streaming step.
    void update();
    // Takes the block; memories no buffer uses any more go first.
    ds_memory_t* add_memory(guest_block_t block);
    // The buffer's slot's generator: its own, a free slot's, or a new one.
    digital_generator_t* acquire_generator(const live_handle_t<ds_buffer_t>& buffer);
    // Detaches the buffer from its slots; the generators stay.
    void release_generator(const live_handle_t<ds_buffer_t>& buffer);
    system_t& machine() const;

    windows_process_t* const process;
    std::vector<ds_generator_slot_t> generators;
    std::vector<std::unique_ptr<ds_memory_t>> memories;
};

} // namespace windows
