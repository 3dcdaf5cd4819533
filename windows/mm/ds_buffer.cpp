/*
 * Streams a buffer's guest memory to a digital generator in step with host time. play claims a
 * generator and sets the clock, update queues the bytes between position and the clock's target
 * and signals the notifications they pass, and stop hands the generator back and stores the
 * position reached. position, start_time, floor_frame and lead describe one clock between them, so
 * whatever changes the rate or jumps in the data has to adjust them together. The block alignment
 * and rate are divisors throughout, which is why a format must pass playable first.
 */
#include "windows/mm/ds_buffer.h"

#include "windows/core/windows_process.h"
#include "windows/mm/directsound.h"

#include "audio/digital_generator.h"
#include "host_port/os_interface.h"
#include "board/system.h"

#include <algorithm>
#include <cmath>

namespace windows {

namespace {

// A step queues nothing until this much is due, which bounds the events.
constexpr uint32_t least_block = 128;
// Each gain has 24 bits in the event word; a larger value would run into its neighbour or off the
// top.
constexpr uint32_t max_gain = 0xFFFFFF;

// Converts hundredths of a decibel to 16.16 fixed point: 0 gives 32768, -1,000 gives 16384 and
// -10,000 gives 32.
uint64_t gain_word(int64_t attenuation)
{
    const float gain = std::exp2(float(attenuation) * 0.001f) * 0.5f;
    return std::min<uint64_t>(uint64_t(gain * 65536.0f), max_gain);
}

} // namespace

ds_buffer_t::ds_buffer_t(handle_table_t& owner, const live_handle_t<directsound_t>& object,
                         const format_t& wave_format, uint32_t creation_flags, ds_memory_t* sample_memory)
    : comobj_t(owner, handle_type), directsound(object), memory(sample_memory), flags(creation_flags)
{
    // No generator is attached yet, so this only stores the format and derives the sizes and the
    // lead, without touching the clock.
    set_format(wave_format);
    default_frequency = frequency();
}

// position, lock_cursor, looping, generator and the notifications keep their defaults. The creator
// has to enter the duplicate in the memory's users.
ds_buffer_t::ds_buffer_t(handle_table_t& owner, const ds_buffer_t& source)
    : comobj_t(owner, handle_type),
      directsound(source.directsound),
      memory(source.memory),
      format(source.format),
      lead(source.lead),
      default_frequency(source.default_frequency),
      flags(source.flags),
      volume(source.volume),
      pan(source.pan)
{
}

ds_buffer_t::~ds_buffer_t() = default;

zul::string_t<char> ds_buffer_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirectSoundBuffer]", handle_value);
}

void ds_buffer_t::close(uint32_t)
{
    if (!memory)
        return;
    if (generator) {
        directsound->release_generator(self());
        generator = nullptr;
    }
    std::vector<live_handle_t<ds_buffer_t>>& users = memory->users;
    const auto found = std::find_if(users.begin(), users.end(), [this](const auto& user) { return user.base() == this; });
    if (found != users.end())
        users.erase(found);
    // The bytes go with the last user, while the emptied record stays in the pool until add_memory
    // clears it out.
    if (users.empty())
        memory->block.resize(0, false);
}

live_handle_t<ds_buffer_t> ds_buffer_t::self() const
{
    return live_handle_t<ds_buffer_t>(handle, const_cast<ds_buffer_t*>(this));
}

uint64_t ds_buffer_t::now() const { return directsound->machine().host->now(); }
uint64_t ds_buffer_t::ticks_per_second() const { return directsound->machine().ticks_per_second; }
uint32_t ds_buffer_t::length() const { return memory ? memory->block.size : 0; }
uint32_t ds_buffer_t::address() const { return memory ? memory->block.guest_address : 0; }

void ds_buffer_t::put16(uint32_t offset, uint16_t value)
{
    format[offset] = uint8_t(value);
    format[offset + 1] = uint8_t(value >> 8);
}

void ds_buffer_t::put32(uint32_t offset, uint32_t value)
{
    put16(offset, uint16_t(value));
    put16(offset + 2, uint16_t(value >> 16));
}

bool ds_buffer_t::playable(const format_t& wave_format)
{
    const uint32_t channel_count = uint32_t(wave_format[2] | wave_format[3] << 8);
    const uint32_t sample_bits = uint32_t(wave_format[14] | wave_format[15] << 8);
    const uint32_t rate = uint32_t(wave_format[4]) | uint32_t(wave_format[5]) << 8 | uint32_t(wave_format[6]) << 16 |
                          uint32_t(wave_format[7]) << 24;
    // Cuts the block alignment to 16 bits as derive_sizes does, so both see the same value: mono
    // at 4 bits gives 0 and is refused, stereo at 16 bits gives 4.
    return uint16_t(channel_count * sample_bits / 8) != 0 && rate >= min_frequency && rate <= max_frequency;
}

void ds_buffer_t::derive_sizes()
{
    // These fields are overwritten whatever the game passed, so GetFormat may return other values
    // than SetFormat was given.
    put16(0, 1);
    put16(16, 20);
    const uint16_t align = uint16_t(channels() * bits() / 8);
    put16(12, align);
    put32(8, frequency() * align);
    // Dividing before multiplying keeps the lead a whole number of frames: 44100 / 25 = 1764
    // frames, times 4 is 7056 bytes.
    lead = (frequency() / 25) * align;
}

// The product stays exact past the minutes after which 64 bits of host
// ticks times the rate would wrap.
uint64_t ds_buffer_t::clock_frame() const
{
    return uint64_t((unsigned __int128)(now() - start_time) * frequency() / ticks_per_second());
}

void ds_buffer_t::restart_clock(uint32_t new_frequency)
{
    // Uses the lead and alignment still in force, so callers must run it before they store the new
    // format. With position 47056, lead 7056 and alignment 4 the clock stands at frame 10000, and
    // start_time is set 10000 / new_frequency seconds back.
    const int64_t queued = std::max<int64_t>(int64_t(position) - int64_t(lead), 0);
    start_time = now() - uint64_t(queued / block_align()) * ticks_per_second() / new_frequency;
}

uint32_t ds_buffer_t::set_format(const format_t& wave_format)
{
    const uint32_t new_frequency = uint32_t(wave_format[4]) | uint32_t(wave_format[5]) << 8 |
                                   uint32_t(wave_format[6]) << 16 | uint32_t(wave_format[7]) << 24;
    if (generator && new_frequency != frequency())
        restart_clock(new_frequency);
    format = wave_format;
    derive_sizes();
    return frequency();
}

void ds_buffer_t::set_frequency(uint32_t new_frequency)
{
    if (generator && new_frequency != frequency())
        restart_clock(new_frequency);
    put32(4, new_frequency);
    derive_sizes();
}

void ds_buffer_t::update(bool force)
{
    const uint32_t size = length();
    if (!generator || size == 0)
        return;
    const int64_t target = std::max<int64_t>(int64_t(uint64_t(block_align()) * clock_frame()) + lead, 0);
    // A lower rate shrinks the lead and can put the target behind what is queued. Without this the
    // unsigned difference below would wrap to gigabytes.
    if (uint64_t(target) < position)
        position = uint64_t(target);
    uint32_t pending = uint32_t(uint64_t(target) - position);
    if (pending < least_block && !force)
        return;
    uint8_t code = channels() == 2 ? pcm_block_t::stereo : 0;
    if (bits() == 16)
        code |= pcm_block_t::sixteen_bit | pcm_block_t::is_signed;
    const uint64_t word = digital_generator_t::block_word(code, frequency());
    uint32_t offset = uint32_t(position % size);
    windows_process_t& process = *directsound->process;
    while (pending != 0) {
        // A chunk ends at the buffer's end at the latest: with size 4096, offset 4000 and 200
        // pending, it takes 96 bytes and then 104 from the start.
        const uint32_t chunk = std::min(pending, size - offset);
        // Behind a mixer that does not keep up, what the generator has no
        // room for is dropped, unheard as it would be: the clock, the
        // cursors and the notifications go on.
        const uint64_t room = generator->room();
        const uint32_t fits = chunk <= room ? chunk : uint32_t(room / block_align() * block_align());
        if (fits != 0)
            generator->queue_event_guest(word, process.cpu, address() + offset, fits, 0);
        const uint32_t next = offset + chunk >= size ? 0 : offset + chunk;
        signal_passed(offset, next);
        pending -= chunk;
        offset = next;
        if (!looping && next == 0) {
            stop(true);
            // Overrides the play cursor that stop stored. A position equal to the size reads as
            // cursor 0 and makes the next play start at the beginning.
            position = size;
            return;
        }
    }
    position = uint64_t(target);
}

void ds_buffer_t::signal_passed(uint32_t from, uint32_t to)
{
    windows_process_t& process = *directsound->process;
    for (size_t index = 0; index < notifications.size(); ++index) {
        const ds_notify_t entry = notifications[index];
        // An offset counts when it lies after from and up to to, so one on a chunk border fires
        // once. A to of 0 means the end was reached: from 3000, entries at 3500, at 0 and past the
        // end all fire.
        const bool passed = to != 0 ? from < entry.offset && entry.offset <= to : entry.offset == 0 || entry.offset > from;
        if (passed)
            process.SetEvent(entry.event);
    }
}

void ds_buffer_t::play(bool loop)
{
    looping = loop;
    if (generator)
        return;
    const uint64_t start = position < length() ? position : 0;
    position = start;
    floor_frame = int64_t(start / block_align());
    generator = directsound->acquire_generator(self());
    // Pooled generators are reused and set_volume and set_pan only store while stopped, so the
    // gains must be sent at each start.
    queue_gains();
    generator->queue_event(digital_generator_t::ev_resume_shorten);
    // Backdates the clock to the starting frame. The division rounds down and can leave the clock
    // a frame short, which floor_frame hides from the cursors.
    start_time = now() - uint64_t(floor_frame) * ticks_per_second() / frequency();
    update(true);
}

void ds_buffer_t::stop(bool at_end)
{
    if (!generator)
        return;
    // Must come before generator is cleared, because play_cursor reads the clock only while there
    // is one.
    position = play_cursor();
    start_time = 0;
    generator->queue_event(at_end ? digital_generator_t::ev_end_of_stream : digital_generator_t::ev_stop);
    directsound->release_generator(self());
    generator = nullptr;
}

void ds_buffer_t::set_position(uint32_t offset)
{
    if (!generator) {
        position = offset;
        return;
    }
    const uint64_t time = now();
    update(true);
    // The step may have reached a non-looping end.
    if (!generator) {
        position = offset;
        return;
    }
    int64_t target = offset;
    // Adds whole buffer lengths until the clock, a lead behind the target, is not negative. With
    // size 10000, lead 7056, alignment 4 and offset 0, the target is 10000 and the clock restarts
    // at frame 736.
    if (const uint32_t size = length(); size != 0)
        while (target - int64_t(lead) < 0)
            target += size;
    position = uint64_t(target);
    const int64_t frames = std::max<int64_t>(target - int64_t(lead), 0) / block_align();
    start_time = time - uint64_t(frames) * ticks_per_second() / frequency();
    // Until the clock catches up, the cursors report the new position: in that example frame 2500,
    // byte 10000, which wraps to 0.
    floor_frame = target / block_align();
}

uint32_t ds_buffer_t::play_cursor() const
{
    const uint32_t size = length();
    if (size == 0)
        return 0;
    if (!generator)
        return uint32_t(position % size);
    const int64_t frame = std::max(int64_t(clock_frame()), floor_frame);
    return uint32_t(uint64_t(block_align()) * uint64_t(frame) % size);
}

uint32_t ds_buffer_t::write_cursor() const
{
    const uint32_t size = length();
    return size == 0 ? 0 : (play_cursor() + lead) % size;
}

uint32_t ds_buffer_t::advance_lock_cursor(uint32_t bytes)
{
    const uint32_t old = lock_cursor;
    const uint32_t size = length();
    // The sum is taken in 64 bits so that it cannot wrap before the modulo.
    lock_cursor = size == 0 ? 0 : uint32_t((uint64_t(old) + bytes) % size);
    return old;
}

void ds_buffer_t::set_volume(int32_t value)
{
    volume = value;
    if (generator)
        queue_gains();
}

void ds_buffer_t::set_pan(int32_t value)
{
    pan = value;
    if (generator)
        queue_gains();
}

// Every -1,000 (-10 dB) halves the amplitude; full volume is 0.5.
void ds_buffer_t::queue_gains()
{
    // A negative pan lowers only the right side and a positive one only the left. Volume -1,000
    // with pan 500 gives right -1,000 and left -1,500.
    const int64_t right = std::min<int64_t>(0, int64_t(volume) + std::min(pan, 0));
    const int64_t left = std::min<int64_t>(0, int64_t(volume) - std::max(pan, 0));
    generator->queue_event(digital_generator_t::ev_gains | gain_word(right) << 16 | gain_word(left) << 40);
}

} // namespace windows
