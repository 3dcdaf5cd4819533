#pragma once

#include "audio/devices/answer_queue.h"
#include "audio/sblaster_generator.h"
#include "board/dma.h"
#include "board/timers.h"

#include <cstdint>
#include <deque>
#include <string>

namespace i386 {
class i386_t;
}
namespace zul {
struct logger_t;
}
class system_t;

// The Sound Blaster 16 at 220h: DSP version 4.05, IRQ 7, 8-bit DMA on
// channel 1 and 16-bit on channel 5, the mixer and the OPL3.
//
// Sample data never moves one unit at a time: the "dma" timer hands the
// digital generator chunks of at most 256 units of guest memory, a quarter
// of the block or less, and the generator resamples each at the rate in its
// event. The generator's pre-buffer absorbs the chunk timing, so chunks are
// stamped due at once. Everything here runs on the emulation thread; the
// generators' event queues are the only hand-off to the audio thread.
class sblaster_t {
public:
    static constexpr uint8_t irq_line = 7;
    static constexpr uint8_t dma8_channel = 1, dma16_channel = 5;
    // `irq_status` bits.
    static constexpr uint8_t irq_8bit = 1, irq_16bit = 2;
    // `format` bits, as the digital generator reads them.
    static constexpr uint8_t format_stereo = 1, format_16bit = 2, format_signed = 4;
    // The slowest rate the DSP plays; it stands in for a rate of 0.
    static constexpr uint32_t lowest_rate = 5000;

    explicit sblaster_t(system_t& machine);

    void install_io(i386::i386_t& cpu);
    // Moves the next chunk. `from_timer` false is a nudge (a DSP command or
    // the guest unmasking channel 1) that does nothing while the timer runs.
    void service_dma(uint64_t now, bool from_timer);

    // Total bytes of a DSP command by its first byte; 0 for bytes that are
    // no command.
    static uint8_t command_length(uint8_t command);
    static std::string format_name(uint8_t format);

    // DSP ports.
    void write_dsp_reset(uint32_t port, uint8_t value);
    uint8_t read_dsp_reset(uint32_t port);
    uint8_t read_dsp_data(uint32_t port);
    void write_dsp_command(uint32_t port, uint8_t value);
    uint8_t read_dsp_write_status(uint32_t port);
    uint8_t read_dsp_read_status(uint32_t port);
    uint8_t read_dsp_16bit_ack(uint32_t port);

    // FM and mixer ports, and the unused ones of the card's range.
    uint8_t read_unimp(uint32_t port);
    void write_unimp(uint32_t port, uint8_t value);
    uint8_t read_fm_status(uint32_t port);
    void write_fm_addr(uint32_t port, uint8_t value);
    void write_fm_data(uint32_t port, uint8_t value);
    void write_fm2_addr(uint32_t port, uint8_t value);
    void write_fm2_data(uint32_t port, uint8_t value);
    void write_mixer_addr(uint32_t port, uint8_t value);
    uint8_t read_mixer_data(uint32_t port);
    void write_mixer_data(uint32_t port, uint8_t value);

    // One complete command: its byte and its arguments.
    void execute_dsp_command(const uint8_t* bytes);
    void start_transfer(uint8_t new_format, uint32_t length);
    void block_done();
    void update_irq();

    system_t& system;
    zul::logger_t* log;
    timers_t::id_t dma_timer = timers_t::none;
    sblaster_generator_t generator;
    uint8_t fm_address = 0;
    uint8_t fm2_address = 0;
    uint8_t fm_last_data = 0;
    uint8_t reset_latch = 0;
    uint8_t irq_status = 0;
    uint8_t mixer_address = 0;
    uint8_t e2_accumulator = 0xAA;
    uint8_t e2_counter = 0;
    uint8_t test_register = 0;
    bool dma_active = false;
    uint8_t format = 0;
    bool paused = false;
    bool block_end = false;
    uint32_t sample_rate = 22050;
    uint32_t block_remaining = 0;
    uint32_t block_length = 0;
    // 0: the transfer is single-cycle.
    uint32_t auto_length = 0;
    int16_t dsp_volume[2] = {128, 128};
    answer_queue_t output_fifo;
    // The bytes of command E2h on their way to guest memory.
    answer_queue_t dma_write_fifo;
    std::deque<uint8_t> command_queue;
    uint8_t mixer[256] = {};

private:
    bool timer_armed() const;
    void stop_timer();
    void output_chunk(uint64_t now, dma_t::channel_t& channel, bool is16);
    void input_bytes(dma_t::channel_t& channel);
    [[noreturn]] void unhandled(uint8_t command);
};
