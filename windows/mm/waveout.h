#pragma once

// A waveOut device of winmm: device 0, opened any number of times, each open
// device a handle object owning one digital generator. The samples of written
// headers go to the generator as PCM blocks, in order, as far as its room
// goes; the device keeps what the game sees: its queue of headers, a clock of
// when the front one has played, the played position and the completion
// callbacks. Headers play once (WHDR_BEGINLOOP, WHDR_ENDLOOP and dwLoops are
// not read).

#include "windows/core/handle_base.h"

#include "audio/digital_generator.h"

#include <cstdint>
#include <deque>
#include <memory>


namespace windows {

class windows_process_t;

class waveout_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 27;

    // WAVEHDR dwFlags.
    static constexpr uint32_t whdr_done = 1;
    static constexpr uint32_t whdr_prepared = 2;
    // Callback kinds, (fdwOpen >> 16) & 7.
    static constexpr uint32_t callback_null = 0;
    static constexpr uint32_t callback_window = 1;
    static constexpr uint32_t callback_thread = 2;
    static constexpr uint32_t callback_function = 3;
    static constexpr uint32_t callback_event = 5;
    // Headers written and not yet handed back (queued, or done with their
    // WOM_DONE still to come) past which a write is refused.
    static constexpr size_t header_limit = 4096;

    // A written header as the device holds it: the header as the game
    // passed it, and where its samples lay when it was written.
    struct queued_header_t {
        uint32_t header;
        uint32_t samples;
        uint32_t length;
    };

    // The generator starts with both gains at 0.5, unpaused.
    waveout_t(handle_table_t& owner, windows_process_t& process, uint32_t rate, uint8_t channels, uint8_t bits,
              uint32_t kind, uint32_t callback, uint32_t instance);
    ~waveout_t() override;

    zul::string_t<char> describe(uint32_t handle_value) const override;
    // The last open reference went: the device leaves the process's list.
    void close(uint32_t handle_value) override;

    // Queues header `header` (as the game passed it) over `length` bytes of
    // samples at linear address `samples`, and times it when the device is
    // idle; false, with nothing changed, when the device holds
    // `header_limit` headers.
    bool write(uint32_t header, uint32_t samples, uint32_t length);
    // The audio tick: finishes every header whose time has passed and hands
    // the generator what it has room for.
    void update(uint64_t now);
    // Drops the queued sound and marks every written header done, moving it
    // to the done queue when there is a callback to deliver it.
    void flush();
    void set_paused(bool pause);
    // The played position in bytes, or in samples of one channel.
    uint32_t position(bool bytes) const;
    // The oldest header whose WOM_DONE is due; 0 when none is.
    uint32_t pop_done();

    // Bytes per second of the format; never 0 for an open device.
    uint32_t bytes_per_second() const { return uint32_t(bits) * channels * rate / 8; }

    windows_process_t* const process;
    const uint32_t rate;
    const uint8_t channels;
    const uint8_t bits;
    // Host time at which the front header has played; 0 while idle.
    uint64_t end_time = 0;
    // Host ticks of the front header left at the pause; 0 when playing
    // (1 for a pause with nothing left).
    uint64_t paused_remainder = 0;
    // Lengths of every header timed since the open.
    uint32_t bytes_started = 0;
    const uint32_t callback;
    const uint32_t callback_kind;
    const uint32_t instance;
    std::deque<uint32_t> done_headers;
    std::deque<queued_header_t> headers;
    // How far the samples have gone to the generator: the first
    // `handed_headers` headers whole, then `handed_bytes` of the next.
    size_t handed_headers = 0;
    uint32_t handed_bytes = 0;
    const std::unique_ptr<digital_generator_t> generator;

private:
    // Times the new front header from the old end time, so that the
    // device's clock runs on without gaps when the tick comes late.
    void start_next();
    void feed();
    uint64_t duration(uint32_t length) const;
    uint32_t header_word(uint32_t header, uint32_t offset) const;
    void set_header_word(uint32_t header, uint32_t offset, uint32_t value);
    uint64_t now() const;
};

} // namespace windows
