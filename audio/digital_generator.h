#pragma once

#include "audio/audio_generator.h"

#include <cstdint>
#include <deque>
#include <vector>

// One block of sample data as a producer queued it.
struct pcm_block_t {
    static constexpr uint8_t stereo = 1, sixteen_bit = 2, is_signed = 4;

    uint32_t channels() const { return format & stereo ? 2 : 1; }
    uint32_t bytes_per_sample() const { return format & sixteen_bit ? 2 : 1; }
    uint32_t bytes_per_frame() const { return channels() * bytes_per_sample(); }
    uint64_t sample_frames() const { return data.size() / bytes_per_frame(); }

    uint32_t rate = 0;
    uint8_t format = 0;
    std::vector<uint8_t> data;
};

// Plays digitised sound blocks back to back at 44,100 Hz, nearest lower
// sample, no filter. After running dry it waits for 50 ms of sound (or the
// producer's end of stream) before playing again, and holds the last sample
// while starved or paused so the level never jumps to zero.
class digital_generator_t : public audio_generator_t {
public:
    // Event codes in bits 0-7 of the word.
    enum : uint8_t { ev_block, ev_pause, ev_resume, ev_resume_shorten, ev_end_of_stream, ev_stop, ev_gains, ev_trim };
    static constexpr uint64_t prebuffer_frames = 2205;
    static constexpr uint64_t shorten_budget = 2756;
    // What a streaming producer lets the generator hold ahead of playback:
    // a DirectSound buffer keeps about 60 ms queued, a waveOut device up to
    // 370 ms of CD-quality sound. Past it the mixer is behind or not
    // pulling at all, and more queued sound would only grow the host.
    static constexpr uint64_t hold_limit = 64 * 1024;
    // The largest block such a producer queues: a block frees its room only
    // once played through, so the generator must still hold sound then.
    static constexpr uint32_t piece_limit = hold_limit / 4;

    static uint64_t block_word(uint8_t format, uint32_t rate)
    {
        return static_cast<uint64_t>(rate) << 16 | static_cast<uint64_t>(format) << 8 | ev_block;
    }

    explicit digital_generator_t(audio_system_t& owner);
    ~digital_generator_t() override;

    void process_event(uint64_t word, std::vector<uint8_t>& payload) override;
    void generate_frames(float* out, uint32_t frames, float gain) override;
    setting_t setting(uint64_t word) const override;

    struct queued_t {
        uint64_t sample_frames = 0;
        uint64_t output_frames = 0;
    };
    queued_t queued() const;
    // The largest payload one more block may carry within `hold_limit`.
    uint64_t room() const;

    std::deque<pcm_block_t> blocks;
    // 8.24 fixed point, in sample frames of the front block.
    uint64_t position = 0;
    bool paused = false;
    bool end_of_stream = false;
    bool streaming = false;
    float gain_left = 1.0f;
    float gain_right = 1.0f;
    int16_t last_left = 0;
    int16_t last_right = 0;

private:
    // The blocks change only through these, which keep `held_bytes`: a
    // kept block answers for its payload and its record.
    void keep(pcm_block_t&& block);
    void drop_front();
    void drop_from(size_t index);
    void resize(pcm_block_t& block, uint64_t bytes);
    uint64_t frames_left(const pcm_block_t& block, bool front) const;
    void shorten();
    void trim(uint64_t count);
    void print_queue(const char* head) const;
    void update_label();
};
