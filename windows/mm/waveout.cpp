#include "windows/mm/waveout.h"

#include "windows/core/windows_process.h"

#include "audio/audio_system.h"
#include "audio/digital_generator.h"
#include "cpu/i386.h"
#include "host_port/os_interface.h"
#include "board/system.h"

#include <algorithm>

namespace windows {

namespace {

constexpr uint32_t header_length = 4;
constexpr uint32_t header_flags = 16;

// Both channels at half scale, the level of every Windows sound source.
constexpr uint64_t half_gains = uint64_t(32768) << 40 | uint64_t(32768) << 16 | digital_generator_t::ev_gains;

} // namespace

waveout_t::waveout_t(handle_table_t& owner, windows_process_t& parent, uint32_t sample_rate, uint8_t channel_count,
                     uint8_t sample_bits, uint32_t kind, uint32_t callback_value, uint32_t instance_value)
    : handle_base_t(owner, handle_type, 0),
      process(&parent),
      rate(sample_rate),
      channels(channel_count),
      bits(sample_bits),
      callback(callback_value),
      callback_kind(kind),
      instance(instance_value),
      generator(std::make_unique<digital_generator_t>(*parent.machine->audio))
{
    generator->queue_event(half_gains);
    generator->queue_event(digital_generator_t::ev_resume_shorten);
}

waveout_t::~waveout_t() = default;

zul::string_t<char> waveout_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[WaveOut]", handle_value);
}

void waveout_t::close(uint32_t)
{
    std::vector<live_handle_t<waveout_t>>& list = process->waveouts;
    const auto found = std::find_if(list.begin(), list.end(), [this](const auto& entry) { return entry.object() == this; });
    if (found != list.end())
        list.erase(found);
}

uint64_t waveout_t::now() const { return process->machine->host->now(); }

uint32_t waveout_t::header_word(uint32_t header, uint32_t offset) const
{
    uint32_t value = 0;
    process->cpu->memory_read_block(reinterpret_cast<uint8_t*>(&value), process->far_to_linear(header) + offset, 4,
                                    false);
    return value;
}

void waveout_t::set_header_word(uint32_t header, uint32_t offset, uint32_t value)
{
    process->cpu->memory_write_block(process->far_to_linear(header) + offset, reinterpret_cast<const uint8_t*>(&value),
                                     4, false);
}

uint64_t waveout_t::duration(uint32_t header) const
{
    return uint64_t(header_word(header, header_length)) * process->machine->ticks_per_second / bytes_per_second();
}

void waveout_t::write(uint32_t header, uint32_t samples, uint32_t length)
{
    set_header_word(header, header_flags, header_word(header, header_flags) & ~whdr_done);
    headers.push_back(header);
    uint8_t format = channels == 2 ? pcm_block_t::stereo : 0;
    // Any other sample size plays as 8-bit unsigned.
    if (bits == 16)
        format |= pcm_block_t::sixteen_bit | pcm_block_t::is_signed;
    generator->queue_event_guest(digital_generator_t::block_word(format, rate), process->cpu, samples, length, 0);
    if (end_time == 0) {
        end_time = now();
        start_next();
    }
}

void waveout_t::start_next()
{
    if (headers.empty()) {
        end_time = 0;
        return;
    }
    bytes_started += header_word(headers.front(), header_length);
    end_time += duration(headers.front());
}

// Every header whose time has passed finishes here, so that headers shorter
// than the tick's 20 ms do not starve the game of buffers.
void waveout_t::update(uint64_t time)
{
    bool finished = false;
    while (!headers.empty() && end_time <= time && paused_remainder == 0) {
        const uint32_t header = headers.front();
        set_header_word(header, header_flags, header_word(header, header_flags) | whdr_done);
        if (callback_kind != callback_null) {
            done_headers.push_back(header);
            finished = true;
        }
        headers.pop_front();
        start_next();
    }
    if (finished)
        process->wake_timer_thread();
}

void waveout_t::flush()
{
    generator->queue_event(digital_generator_t::ev_stop);
    const bool moved = !headers.empty();
    for (const uint32_t header : headers) {
        set_header_word(header, header_flags, header_word(header, header_flags) | whdr_done);
        done_headers.push_back(header);
    }
    headers.clear();
    if (moved)
        process->wake_timer_thread();
    end_time = 0;
}

void waveout_t::set_paused(bool pause)
{
    const uint64_t time = now();
    if (pause && paused_remainder == 0) {
        generator->queue_event(digital_generator_t::ev_pause);
        paused_remainder = end_time > time ? end_time - time : 1;
    } else if (!pause && paused_remainder != 0) {
        generator->queue_event(digital_generator_t::ev_resume);
        end_time = time + paused_remainder;
        paused_remainder = 0;
    }
}

uint32_t waveout_t::position(bool bytes) const
{
    uint32_t played = bytes_started;
    const uint64_t time = now();
    if (end_time > time) {
        const uint32_t left = uint32_t((end_time - time) * bytes_per_second() / process->machine->ticks_per_second);
        if (left <= played)
            played -= left;
    }
    const uint32_t sample_bytes = bits / 8;
    return bytes ? played & (0 - sample_bytes) : played / sample_bytes;
}

uint32_t waveout_t::pop_done()
{
    if (done_headers.empty())
        return 0;
    const uint32_t header = done_headers.front();
    done_headers.pop_front();
    return header;
}

} // namespace windows
