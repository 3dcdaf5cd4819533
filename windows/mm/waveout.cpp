#include "windows/mm/waveout.h"

#include "windows/core/windows_process.h"

#include "audio/audio_system.h"
#include "audio/digital_generator.h"
#include "cpu/guarded_access.h"
#include "cpu/i386.h"
#include "host_port/os_interface.h"
#include "board/system.h"

#include <algorithm>
#include <vector>

namespace windows {

namespace {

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

uint64_t waveout_t::duration(uint32_t length) const
{
    return uint64_t(length) * process->machine->ticks_per_second / bytes_per_second();
}

bool waveout_t::write(uint32_t header, uint32_t samples, uint32_t length)
{
    if (headers.size() + done_headers.size() >= header_limit)
        return false;
    set_header_word(header, header_flags, header_word(header, header_flags) & ~whdr_done);
    headers.push_back({header, samples, length});
    feed();
    if (end_time == 0) {
        end_time = now();
        start_next();
    }
    return true;
}

// The samples are copied as they go to the generator, not when the game
// writes them: the game leaves a buffer alone until it is done, and copying
// only as far as the generator has room keeps a long queue, or one long
// header, from growing the host while the mixer is behind. A piece cut by
// the room or the piece limit ends on a whole sample frame.
void waveout_t::feed()
{
    uint8_t format = channels == 2 ? pcm_block_t::stereo : 0;
    // Any other sample size plays as 8-bit unsigned.
    if (bits == 16)
        format |= pcm_block_t::sixteen_bit | pcm_block_t::is_signed;
    const uint32_t frame_bytes = (channels == 2 ? 2 : 1) * (bits == 16 ? 2 : 1);
    i386::i386_t& cpu = *process->cpu;
    while (handed_headers < headers.size()) {
        const queued_header_t& entry = headers[handed_headers];
        const uint32_t left = entry.length - handed_bytes;
        const uint64_t room = std::min<uint64_t>(generator->room(), digital_generator_t::piece_limit);
        const uint32_t piece = left <= room ? left : uint32_t(room / frame_bytes * frame_bytes);
        if (left != 0 && piece == 0)
            return;
        const uint32_t from = entry.samples + handed_bytes;
        const uint64_t word = digital_generator_t::block_word(format, rate);
        if (!cpu.flat) {
            generator->queue_event_guest(word, &cpu, from, piece, 0);
        } else if (std::vector<uint8_t> bytes(piece); i386::try_read(cpu, from, bytes.data(), piece)) {
            // Samples freed since the write are not heard: the tick is no
            // place for the game's fault.
            generator->queue_event_data(word, bytes.data(), piece);
        }
        handed_bytes += piece;
        if (handed_bytes == entry.length) {
            ++handed_headers;
            handed_bytes = 0;
        }
    }
}

void waveout_t::start_next()
{
    if (headers.empty()) {
        end_time = 0;
        return;
    }
    bytes_started += headers.front().length;
    end_time += duration(headers.front().length);
}

// Every header whose time has passed finishes here, so that headers shorter
// than the tick's 20 ms do not starve the game of buffers. What the
// generator had no room for by a header's end is not heard.
void waveout_t::update(uint64_t time)
{
    bool finished = false;
    while (!headers.empty() && end_time <= time && paused_remainder == 0) {
        const uint32_t header = headers.front().header;
        set_header_word(header, header_flags, header_word(header, header_flags) | whdr_done);
        if (callback_kind != callback_null) {
            done_headers.push_back(header);
            finished = true;
        }
        headers.pop_front();
        if (handed_headers != 0)
            --handed_headers;
        else
            handed_bytes = 0;
        start_next();
    }
    feed();
    if (finished)
        process->wake_timer_thread();
}

void waveout_t::flush()
{
    generator->queue_event(digital_generator_t::ev_stop);
    const bool moved = !headers.empty() && callback_kind != callback_null;
    // Without a callback no WOM_DONE is ever delivered, so none is kept.
    for (const queued_header_t& entry : headers) {
        set_header_word(entry.header, header_flags, header_word(entry.header, header_flags) | whdr_done);
        if (callback_kind != callback_null)
            done_headers.push_back(entry.header);
    }
    headers.clear();
    handed_headers = 0;
    handed_bytes = 0;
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
