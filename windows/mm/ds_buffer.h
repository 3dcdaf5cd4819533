#pragma once

// A DirectSound buffer. It has no hardware position: while it plays, its
// play position is a clock derived from host time, its frequency and its
// block alignment, and the streaming step keeps the sound queued to its
// generator one lead (1/25 s) ahead of that clock. Notifications follow the
// queued data, so they come a lead early; an offset at or past the end
// (DSBPN_OFFSETSTOP) is signalled at every end.

#include "windows/core/comobj.h"
#include "windows/core/handle_base.h"

#include <array>
#include <cstdint>
#include <vector>

class digital_generator_t;

namespace windows {

class directsound_t;
struct ds_memory_t;

struct ds_notify_t {
    uint32_t offset;
    uint32_t event;
};

class ds_buffer_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 29;
    // The rates a buffer accepts; beyond them the block arithmetic divides
    // by zero or queues gigabytes a tick.
    static constexpr uint32_t min_frequency = 100;
    static constexpr uint32_t max_frequency = 200000;

    using format_t = std::array<uint8_t, 20>;

    ds_buffer_t(handle_table_t& owner, const live_handle_t<directsound_t>& object, const format_t& wave_format,
                uint32_t creation_flags, ds_memory_t* sample_memory);
    // A duplicate: the same memory and settings, stopped at 0.
    ds_buffer_t(handle_table_t& owner, const ds_buffer_t& source);
    ~ds_buffer_t() override;

    zul::string_t<char> describe(uint32_t handle_value) const override;
    void close(uint32_t handle_value) override;

    // Whether the format's block alignment and rate can be played.
    static bool playable(const format_t& wave_format);
    uint32_t set_format(const format_t& wave_format);
    // The frequency alone, as SetFrequency changes it.
    void set_frequency(uint32_t frequency);
    // The streaming step: queues what is due up to the clock plus the lead,
    // at least 128 bytes unless forced.
    void update(bool force);
    void play(bool loop);
    void stop(bool at_end);
    void set_position(uint32_t offset);
    uint32_t play_cursor() const;
    uint32_t write_cursor() const;
    uint32_t advance_lock_cursor(uint32_t bytes);
    void set_volume(int32_t value);
    void set_pan(int32_t value);
    void queue_gains();

    uint32_t length() const;
    uint32_t address() const;
    uint16_t channels() const { return field16(2); }
    uint32_t frequency() const { return field32(4); }
    uint16_t block_align() const { return field16(12); }
    uint16_t bits() const { return field16(14); }

    live_handle_t<directsound_t> directsound;
    ds_memory_t* memory = nullptr;
    // Non-null exactly while the buffer plays.
    digital_generator_t* generator = nullptr;
    // WAVEFORMATEX as the guest reads it back.
    format_t format{};
    // Queued (unwrapped) byte position while playing; the stored play
    // position while stopped.
    uint64_t position = 0;
    uint64_t start_time = 0;
    // The cursors report no frame below it while playing.
    int64_t floor_frame = 0;
    uint32_t lead = 0;
    uint32_t default_frequency = 0;
    uint32_t lock_cursor = 0;
    const uint32_t flags;
    int32_t volume = 0;
    int32_t pan = 0;
    uint8_t looping = 0;
    std::vector<ds_notify_t> notifications;

private:
    uint16_t field16(uint32_t offset) const { return uint16_t(format[offset] | format[offset + 1] << 8); }
    uint32_t field32(uint32_t offset) const
    {
        return uint32_t(format[offset]) | uint32_t(format[offset + 1]) << 8 | uint32_t(format[offset + 2]) << 16 |
               uint32_t(format[offset + 3]) << 24;
    }
    void put16(uint32_t offset, uint16_t value);
    void put32(uint32_t offset, uint32_t value);
    // nBlockAlign, nAvgBytesPerSec and the lead from the rate and sizes.
    void derive_sizes();
    // The play clock's frame now.
    uint64_t clock_frame() const;
    // Restarts the clock so that it goes on from the queued position at
    // the new frequency.
    void restart_clock(uint32_t new_frequency);
    void signal_passed(uint32_t from, uint32_t to);
    live_handle_t<ds_buffer_t> self() const;
    uint64_t now() const;
    uint64_t ticks_per_second() const;
};

} // namespace windows
