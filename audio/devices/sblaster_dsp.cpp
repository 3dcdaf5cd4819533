/*
 * Runs the DSP's command interpreter and its DMA transfers. Command bytes gather in a queue until
 * the first byte's length is reached, then the command executes. Starting a transfer records the
 * block and nudges the DMA service, which moves one chunk and sets the timer that calls it for the
 * next. When a block runs out, the service raises the interrupt and either reloads the block or
 * ends the stream. Pausing, masking the channel or going inactive stops the timer, so another
 * nudge is needed to go on.
 */
#include "audio/devices/sblaster.h"

#include "cpu/i386.h"
#include "host_port/os_interface.h"
#include "lib/logger.h"
#include "board/pic.h"
#include "board/system.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace {

// Built at compile time. Lengths include the command byte itself, and entries not set here stay 0,
// which marks a byte as no command.
constexpr std::array<uint8_t, 256> command_lengths = [] {
    std::array<uint8_t, 256> table{};
    const auto set = [&table](uint8_t length, std::initializer_list<uint8_t> commands) {
        for (uint8_t command : commands)
            table[command] = length;
    };
    set(1, {0x1C, 0x1F, 0x20, 0x2C, 0x30, 0x31, 0x34, 0x35, 0x36, 0x37, 0x38, 0x7D, 0x7F, 0x90, 0x91, 0x98,
            0x99, 0xA0, 0xA8, 0xD0, 0xD1, 0xD3, 0xD4, 0xD5, 0xD6, 0xD8, 0xD9, 0xDA, 0xE1, 0xE8, 0xF2});
    set(2, {0x10, 0x40, 0xE0, 0xE2, 0xE4});
    set(3, {0x14, 0x16, 0x17, 0x24, 0x41, 0x42, 0x48, 0x74, 0x75, 0x76, 0x77, 0x80});
    // Even bytes only: the command, a mode byte and a two-byte length.
    for (uint32_t command = 0xB0; command <= 0xCE; command += 2)
        table[command] = 4;
    return table;
}();

// The DMA identification sequence: each byte is scrambled by one of four
// keys in turn and added to the running value.
constexpr uint8_t e2_keys[4] = {0x96, 0xA5, 0x69, 0x5A};

// Gains of the digital generator's event 6, in 256ths: the second volume in
// bits 16-39, the first in bits 40-63.
uint64_t gains_word(int16_t first, int16_t second)
{
    // The default volume of 128 becomes 128 * 65536 / 256 = 8000h, which is one half in 16.16
    // fixed point. The mask keeps a field within its 24 bits.
    const auto field = [](int16_t volume) { return static_cast<uint64_t>(volume * 65536 / 256) & 0xFFFFFF; };
    return field(first) << 40 | field(second) << 16 | digital_generator_t::ev_gains;
}

} // namespace

uint8_t sblaster_t::command_length(uint8_t command) { return command_lengths[command]; }

std::string sblaster_t::format_name(uint8_t value)
{
    std::string text = value & format_16bit ? "16-bit" : "8-bit";
    text += value & format_stereo ? " stereo" : " mono";
    text += value & format_signed ? " signed" : " unsigned";
    return text;
}

// A falling edge of bit 0 resets; only the answer byte is reset, a running
// transfer goes on.
void sblaster_t::write_dsp_reset(uint32_t, uint8_t value)
{
    if ((reset_latch & 1) && !(value & 1)) {
        output_fifo.clear();
        // Clearing first makes AAh the next byte the guest reads, whatever was still waiting.
        output_fifo.push_back(0xAA);
    }
    reset_latch = value;
}

uint8_t sblaster_t::read_dsp_reset(uint32_t) { return 0x00; }

uint8_t sblaster_t::read_dsp_data(uint32_t)
{
    if (output_fifo.empty())
        return 0x00;
    const uint8_t value = output_fifo.front();
    output_fifo.pop_front();
    return value;
}

// Bit 7 stays set while identification bytes still wait for DMA.
uint8_t sblaster_t::read_dsp_write_status(uint32_t) { return dma_write_fifo.empty() ? 0x00 : 0x80; }

uint8_t sblaster_t::read_dsp_read_status(uint32_t)
{
    // Reading this port also acknowledges the 8-bit interrupt; a pending 16-bit one keeps the line
    // raised.
    irq_status &= ~irq_8bit;
    update_irq();
    return output_fifo.empty() ? 0x00 : 0x80;
}

uint8_t sblaster_t::read_dsp_16bit_ack(uint32_t)
{
    irq_status &= ~irq_16bit;
    update_irq();
    return 0x00;
}

void sblaster_t::write_dsp_command(uint32_t, uint8_t value)
{
    command_queue.push_back(value);
    const uint8_t length = command_length(command_queue.front());
    // A byte that is no command would hold up every later byte for ever.
    if (length == 0) {
        // Saved before the queue is cleared, for the message; the call below does not return.
        const uint8_t command = command_queue.front();
        command_queue.clear();
        unhandled(command);
    }
    if (command_queue.size() < length)
        return;
    // Four bytes is the longest length in the table; unused arguments read as 0.
    uint8_t bytes[4] = {};
    std::copy_n(command_queue.begin(), length, bytes);
    command_queue.erase(command_queue.begin(), command_queue.begin() + length);
    execute_dsp_command(bytes);
}

void sblaster_t::execute_dsp_command(const uint8_t* bytes)
{
    // Bit 1 of mixer register 0Eh moves down to bit 0, the stereo flag: 02h gives 1.
    const uint8_t stereo = (mixer[0x0E] >> 1) & format_stereo;
    // Low byte first, and one less than the length: FFh, 07h is 7FFh, so 2048 units.
    const uint32_t word_argument = uint32_t{bytes[1]} | uint32_t{bytes[2]} << 8;
    digital_generator_t& digital = generator.digital;
    switch (bytes[0]) {
    case 0x14:
        // Cleared before the start, so that the block's end finds a single-cycle transfer.
        auto_length = 0;
        start_transfer(stereo, word_argument + 1);
        break;
    case 0x1C:
    case 0x90:
        start_transfer(stereo, auto_length);
        break;
    case 0x40:
        // The divisor runs from 1 to 256 and cannot be 0. An argument of 211 gives 1000000 / 45 =
        // 22222 Hz.
        sample_rate = 1000000 / (256 - bytes[1]);
        break;
    // High byte first, unlike the lengths: 56h, 22h is 22050 Hz.
    case 0x41: {
        // Rate 0 would leave the chunk timing without a divisor.
        const uint32_t rate = uint32_t{bytes[1]} << 8 | bytes[2];
        sample_rate = rate ? rate : lowest_rate;
        break;
    }
    case 0x48:
        auto_length = word_argument + 1;
        break;
    case 0xB6:
    case 0xC6: {
        const uint8_t mode = bytes[1];
        // B6h with mode 30h gives 2 + 4 + 1 = 7: 16-bit signed stereo.
        const uint8_t new_format = (bytes[0] == 0xB6 ? format_16bit : 0) | (mode & 0x10 ? format_signed : 0) |
                                   (mode & 0x20 ? format_stereo : 0);
        auto_length = (uint32_t{bytes[2]} | uint32_t{bytes[3]} << 8) + 1;
        start_transfer(new_format, auto_length);
        break;
    }
    case 0xD0:
    case 0xD9:
    case 0xDA:
        digital.queue_event(digital_generator_t::ev_pause);
        paused = true;
        break;
    case 0xD4:
        digital.queue_event(digital_generator_t::ev_resume);
        paused = false;
        // The timer may have been stopped during the pause, so the flag is cleared first and the
        // service nudged.
        service_dma(system.host->now(), false);
        break;
    case 0xD1:
        digital.queue_event(gains_word(dsp_volume[0], dsp_volume[1]));
        break;
    case 0xD3:
        digital.queue_event(gains_word(0, 0));
        break;
    case 0xE0:
        output_fifo.push_back(static_cast<uint8_t>(~bytes[1]));
        break;
    case 0xE1:
        output_fifo.push_back(0x04);
        output_fifo.push_back(0x05);
        break;
    case 0xE2: {
        // The sum wraps at 8 bits: a first argument of 00h gives 96h + AAh = 140h, stored as 40h.
        // The counter wraps at 256, a multiple of 4, so the key order holds.
        const uint8_t value = static_cast<uint8_t>((bytes[1] ^ e2_keys[e2_counter % 4]) + e2_accumulator);
        e2_accumulator = value;
        ++e2_counter;
        dma_write_fifo.push_back(value);
        dma_active = true;
        paused = block_end = false;
        service_dma(system.host->now(), false);
        break;
    }
    case 0xE4:
        test_register = bytes[1];
        break;
    case 0xE8:
        output_fifo.push_back(test_register);
        break;
    case 0xF2:
        irq_status |= irq_8bit;
        update_irq();
        break;
    default:
        unhandled(bytes[0]);
    }
}

void sblaster_t::unhandled(uint8_t command)
{
    const uint64_t now = system.host->now();
    system.fatal_error("[%9d] Unhandled SoundBlaster DSP command: %Xh\n",
                       static_cast<int>(now * 1000 / system.ticks_per_second), command);
}

// `auto_length` decides at the block's end whether the transfer goes on.
void sblaster_t::start_transfer(uint8_t new_format, uint32_t length)
{
    if (log->level >= 2) {
        zul::string_t<char> line;
        line.format("SB: %s %s output of %u units at %u Hz\n", auto_length ? "auto-initialise" : "single-cycle",
                    format_name(new_format).c_str(), length, sample_rate);
        log->output(line);
    }
    block_length = block_remaining = length;
    block_end = false;
    format = new_format;
    dma_active = true;
    if (paused)
        generator.digital.queue_event(digital_generator_t::ev_resume_shorten);
    paused = false;
    // With the timer already running this does nothing, and the new block begins at the next
    // expiry.
    service_dma(system.host->now(), false);
}

bool sblaster_t::timer_armed() const
{
    return dma_timer != timers_t::none && system.timers.expiry_of(dma_timer) != timers_t::never;
}

void sblaster_t::stop_timer()
{
    if (dma_timer != timers_t::none)
        system.timers.set_timer(dma_timer, timers_t::never, 0);
}

void sblaster_t::service_dma(uint64_t now, bool from_timer)
{
    // A nudge during a running transfer would move a chunk ahead of its time.
    if (!from_timer && timer_armed())
        return;
    if (!dma_active) {
        stop_timer();
        return;
    }
    const bool is16 = format & format_16bit;
    dma_t::channel_t& channel = system.dma->channels[is16 ? dma16_channel : dma8_channel];
    if (channel.masked || paused) {
        stop_timer();
        return;
    }
    // Mode bits 2-3 give the direction: 2 reads guest memory for playback, 1 writes to it.
    switch ((channel.mode >> 2) & 3) {
    case 2:
        output_chunk(now, channel, is16);
        break;
    case 1:
        input_bytes(channel);
        break;
    default:
        break;
    }
    // The count is one less than the units left, so moving them all wraps it: 255 - 256 gives
    // FFFFh.
    if (channel.count == 0xFFFF) {
        // Mode bit 4 is auto-initialise: the channel starts over from its base values. Otherwise
        // it masks itself, and the next service stops the timer.
        if (channel.mode & 0x10) {
            channel.address = channel.base_address;
            channel.count = channel.base_count;
        } else {
            channel.count = 0;
            channel.masked = 1;
        }
    }
    // The channel's count and the DSP's block end independently, so one DMA buffer can hold
    // several blocks.
    if (block_end)
        block_done();
}

// A remainder below one and a half chunks goes out whole with the chunk
// before it, so no block ends in a sliver.
void sblaster_t::output_chunk(uint64_t now, dma_t::channel_t& channel, bool is16)
{
    // A block of 1100 units gives chunks of 256: three leave 332, below 384, so those go out
    // together. Blocks under 4 units would divide to 0, hence the 1.
    const uint32_t chunk = block_length < 4 ? 1 : std::min<uint32_t>(block_length / 4, 256);
    uint32_t take = std::min<uint32_t>(uint32_t{channel.count} + 1, block_remaining);
    if (take >= chunk * 3 / 2)
        take = chunk;
    // A 16-bit channel counts words: page 03h, address 9000h is 20000h + 12000h = 32000h. Page bit
    // 0 is dropped because the shifted address supplies that bit.
    const uint32_t address = (uint32_t{channel.page & (is16 ? 0x0Eu : 0x0Fu)} << 16) + (uint32_t{channel.address} << is16);
    generator.digital.queue_event_guest(digital_generator_t::block_word(format, sample_rate), system.cpu, address,
                                        take << is16, 0);
    channel.address = static_cast<uint16_t>(channel.address + take);
    channel.count = static_cast<uint16_t>(channel.count - take);
    block_remaining -= take;
    block_end = block_remaining == 0;

    const uint64_t ticks = system.ticks_per_second;
    // A unit is one sample of one channel, so stereo doubles the pace: 22050 Hz takes 44100 units
    // a second.
    const uint64_t units_per_second = uint64_t{sample_rate} << (format & format_stereo);
    const uint64_t period = ticks * chunk / units_per_second;
    // Full chunks at an unchanged pace leave the running timer alone.
    if (timer_armed() && take == chunk && period == system.timers.period_of(dma_timer))
        return;
    channel.ticks_per_unit = std::max<uint64_t>(ticks / units_per_second, 1);
    // The first expiry covers the units just taken, which may be more or fewer than a chunk; later
    // ones follow the chunk's period.
    if (dma_timer != timers_t::none)
        system.timers.set_timer(dma_timer, now + ticks * take / units_per_second, period);
}

// The identification bytes of E2h: byte addresses on either channel.
void sblaster_t::input_bytes(dma_t::channel_t& channel)
{
    if (dma_write_fifo.empty())
        return;
    // Limited by both the channel's count and the waiting bytes; what is left stays queued for a
    // later service.
    const size_t n = std::min<size_t>(uint32_t{channel.count} + 1, dma_write_fifo.size());
    i386::i386_t& cpu = *system.cpu;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t address = uint32_t{channel.page} << 16 | channel.address;
        if (cpu.flat)
            cpu.memory_write<4, 8>(address, dma_write_fifo.front());
        else
            cpu.memory_write<0, 8>(address, dma_write_fifo.front());
        dma_write_fifo.pop_front();
        ++channel.address;
        --channel.count;
    }
    // Cleared here, since this direction never sets the block end and raises no interrupt.
    if (dma_write_fifo.empty())
        dma_active = false;
}

void sblaster_t::block_done()
{
    if (dma_active) {
        irq_status |= format & format_16bit ? irq_16bit : irq_8bit;
        update_irq();
        // The length is read again at each block's end, so a 48h command during playback sets the
        // size of the next block.
        if (auto_length) {
            block_length = block_remaining = auto_length;
        } else {
            generator.digital.queue_event(digital_generator_t::ev_end_of_stream);
            dma_active = false;
        }
    }
    block_end = false;
}

// Both interrupt sources share the line, which drops only when neither is pending.
void sblaster_t::update_irq() { system.pic->set_irq(irq_line, irq_status ? 1 : 0); }
