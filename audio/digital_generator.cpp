/*
 * Queues blocks of sample data and mixes them into the output, each at its own rate. process_event
 * adds, cuts or drops blocks and sets the pause, gains and end mark; generate_frames then walks
 * the front block with a fixed-point position and drops it when played through. The position
 * belongs to the front block, so code that removes that block must also adjust it. The helpers
 * that change the blocks keep held_bytes in step, from which room() tells a producer how much more
 * it may queue.
 */
#include "audio/digital_generator.h"

#include "audio/audio_system.h"

#include <cstdio>

digital_generator_t::digital_generator_t(audio_system_t& owner) : audio_generator_t(&owner, "Digital")
{
    owner.add_generator(this);
}

digital_generator_t::~digital_generator_t() { mixer->remove_generator(this); }

uint64_t digital_generator_t::room() const
{
    // Counts the record of the next block in advance, so a payload of exactly the returned size
    // still ends within the limit. The test keeps the unsigned subtraction from wrapping.
    const uint64_t held = held_bytes.load(std::memory_order_relaxed) + record_charge;
    return held < hold_limit ? hold_limit - held : 0;
}

// The base has let go of the record of the event the payload came in.
void digital_generator_t::keep(pcm_block_t&& block)
{
    // Adds the record only. The drops subtract the payload as well, so its bytes must be in the
    // count already.
    held_bytes += record_charge;
    blocks.push_back(std::move(block));
}

void digital_generator_t::drop_front()
{
    held_bytes -= record_charge + blocks.front().data.size();
    blocks.pop_front();
}

void digital_generator_t::drop_from(size_t index)
{
    for (size_t k = index; k < blocks.size(); ++k)
        held_bytes -= record_charge + blocks[k].data.size();
    blocks.erase(blocks.begin() + static_cast<std::ptrdiff_t>(index), blocks.end());
}

void digital_generator_t::resize(pcm_block_t& block, uint64_t bytes)
{
    // The new size goes on before the old one comes off, so a concurrent reader of the count may
    // briefly see too much but not too little.
    held_bytes += bytes;
    held_bytes -= block.data.size();
    block.data.resize(bytes, 0);
}

uint64_t digital_generator_t::frames_left(const pcm_block_t& block, bool front) const
{
    const uint64_t played = front ? position >> 24 : 0;
    const uint64_t total = block.sample_frames();
    // The position carried over from the block before can lie past the end of a very short one,
    // hence the floor of 0.
    return total > played ? total - played : 0;
}

digital_generator_t::queued_t digital_generator_t::queued() const
{
    queued_t sum;
    for (size_t k = 0; k < blocks.size(); ++k) {
        const uint64_t frames = frames_left(blocks[k], k == 0);
        sum.sample_frames += frames;
        // 1,000 frames at 22,050 Hz count as 2,000. The division relies on process_event refusing
        // a rate of 0.
        sum.output_frames += frames * audio_system_t::output_rate / blocks[k].rate;
    }
    return sum;
}

void digital_generator_t::process_event(uint64_t word, std::vector<uint8_t>& payload)
{
    switch (word & 0xFF) {
    case ev_block: {
        pcm_block_t block;
        block.rate = static_cast<uint32_t>(word >> 16);
        block.format = static_cast<uint8_t>(word >> 8);
        // A block of no rate cannot be timed; it would also divide the
        // queued length by zero.
        if (block.rate == 0)
            return;
        block.data = std::move(payload);
        keep(std::move(block));
        // New sound revokes the end mark, so after a gap the prebuffer applies again. It does not
        // lift a pause.
        end_of_stream = false;
        break;
    }
    case ev_pause:
        paused = true;
        break;
    case ev_resume:
        paused = false;
        break;
    case ev_resume_shorten:
        paused = false;
        shorten();
        break;
    case ev_end_of_stream:
        end_of_stream = true;
        break;
    case ev_stop:
        // A stop is silence: the held sample would otherwise stay as DC,
        // and a pool of stopped generators would clip the mix.
        paused = true;
        drop_from(0);
        position = 0;
        last_left = 0;
        last_right = 0;
        break;
    case ev_gains:
        // 24 bits each, with 65,536 as 1.0: left in bits 63-40, right in bits 39-16.
        gain_left = static_cast<float>(word >> 40) / 65536.0f;
        gain_right = static_cast<float>((word >> 16) & 0xFFFFFF) / 65536.0f;
        break;
    case ev_trim:
        trim((word >> 16) & 0xFFFFFFFF);
        break;
    default:
        break;
    }
}

// The gains, the pause and the end mark are read only by the playing. A
// stop empties the sound and pauses, and the end mark it leaves is read
// only once a block has set it again, so it voids all but the gains. A
// shorten keeps the front of the sound, which a second one with no sound
// between keeps alike.
audio_generator_t::setting_t digital_generator_t::setting(uint64_t word) const
{
    enum : uint8_t { gains = 1, pause = 2, shorten = 4, end = 8, sound = 16, stop = 32 };
    switch (word & 0xFF) {
    case ev_block:
    case ev_trim: return {sound};
    case ev_pause:
    // Both only set the one flag, so they share a bit and the later of them decides.
    case ev_resume: return {pause, pause};
    case ev_resume_shorten: return {shorten, pause | shorten, sound};
    case ev_end_of_stream: return {end, end};
    case ev_stop: return {stop, pause | shorten | end | sound | stop};
    case ev_gains: return {gains, gains};
    default: return {};
    }
}

// Keeps at most the next 1/16 s of the queue, so that a new sound queued
// right after follows the old one closely.
void digital_generator_t::shorten()
{
    uint64_t budget = shorten_budget;
    for (size_t k = 0; k < blocks.size(); ++k) {
        pcm_block_t& block = blocks[k];
        const uint64_t output = frames_left(block, k == 0) * audio_system_t::output_rate / block.rate;
        if (output < budget) {
            budget -= output;
            continue;
        }
        // Counted from the start of the block, so frames already played come on top. With 1,000
        // played at 22,050 Hz and the whole budget left, 1,000 + 2,756 / 2 = 2,378 frames stay.
        // The test above ensures that the block is not made longer.
        const uint64_t kept = (k == 0 ? position >> 24 : 0) + budget * block.rate / audio_system_t::output_rate;
        resize(block, kept * block.bytes_per_frame());
        drop_from(k + 1);
        return;
    }
}

void digital_generator_t::print_queue(const char* head) const
{
    const queued_t sum = queued();
    std::fprintf(stderr, "%s(%d/%d) [", head, static_cast<int>(sum.sample_frames), static_cast<int>(sum.output_frames));
    const char* separator = "";
    for (const pcm_block_t& block : blocks) {
        std::fprintf(stderr, "%s%d", separator, static_cast<int>(block.data.size()));
        separator = ",";
    }
    std::fprintf(stderr, "]\n");
}

// Takes `count` bytes off the end of the queue, newest block first, sparing what the front block
// has already played. With blocks of 1,000 and 300 bytes and a count of 500, the second goes and
// an unplayed first keeps 800. A count beyond the unplayed sound empties the queue.
void digital_generator_t::trim(uint64_t count)
{
    char head[48];
    std::snprintf(head, sizeof head, "Trimming %d: from ", static_cast<int>(count));
    print_queue(head);
    while (!blocks.empty() && count > 0) {
        pcm_block_t& last = blocks.back();
        const uint64_t played = blocks.size() == 1 ? (position >> 24) * last.bytes_per_frame() : 0;
        const uint64_t available = last.data.size() > played ? last.data.size() - played : 0;
        if (available >= count) {
            resize(last, last.data.size() - count);
            break;
        }
        count -= available;
        drop_from(blocks.size() - 1);
    }
    if (blocks.empty())
        position = 0;
    print_queue("Trimming:   to ");
}

namespace {

// `index` counts samples, not frames. Flipping the top bit turns unsigned data signed: an 8-bit
// 80h becomes 0 and FFh becomes 7F00h.
int16_t fetch(const pcm_block_t& block, uint64_t index)
{
    const uint8_t* at = block.data.data();
    uint16_t value;
    if (block.format & pcm_block_t::sixteen_bit) {
        value = static_cast<uint16_t>(at[2 * index] | at[2 * index + 1] << 8);
        if (!(block.format & pcm_block_t::is_signed))
            value ^= 0x8000;
    } else {
        uint8_t byte = at[index];
        if (!(block.format & pcm_block_t::is_signed))
            byte ^= 0x80;
        value = static_cast<uint16_t>(byte << 8);
    }
    return static_cast<int16_t>(value);
}

} // namespace

void digital_generator_t::generate_frames(float* out, uint32_t frames, float gain)
{
    bool play = !paused && !blocks.empty();
    if (play && !streaming)
        play = queued().output_frames > prebuffer_frames || end_of_stream;

    const float left_factor = gain_left * gain / 32768.0f;
    const float right_factor = gain_right * gain / 32768.0f;
    uint32_t remaining = frames;
    while (play && remaining && !blocks.empty()) {
        pcm_block_t& block = blocks.front();
        // At 22,050 Hz this is half a frame, so each sample sounds twice. The nonzero rate keeps
        // the step above 0, without which the inner loop would stay on one sample.
        const uint64_t step = (static_cast<uint64_t>(block.rate) << 24) / audio_system_t::output_rate;
        const uint64_t end = block.sample_frames() << 24;
        const bool stereo = block.format & pcm_block_t::stereo;
        while (position < end && remaining) {
            const uint64_t k = position >> 24;
            last_left = fetch(block, stereo ? 2 * k : k);
            last_right = stereo ? fetch(block, 2 * k + 1) : last_left;
            out[0] += last_left * left_factor;
            out[1] += last_right * right_factor;
            out += 2;
            --remaining;
            position += step;
        }
        if (position >= end) {
            // The overshoot carries into the next block, which keeps the timing even across the
            // seam.
            position -= end;
            drop_front();
        }
    }
    // False after a pause or a call that ran dry, which makes the next start wait for the
    // prebuffer. While it is true, a short queue simply plays on.
    streaming = play && remaining == 0;
    const float held_left = last_left * left_factor, held_right = last_right * right_factor;
    for (; remaining; --remaining, out += 2) {
        out[0] += held_left;
        out[1] += held_right;
    }
    update_label();
}

void digital_generator_t::update_label()
{
    if (blocks.empty()) {
        name = "(end)";
        return;
    }
    const pcm_block_t& front = blocks.front();
    char label[32];
    std::snprintf(label, sizeof label, "%s%s@%u", front.format & pcm_block_t::sixteen_bit ? "16" : "8",
                  front.format & pcm_block_t::stereo ? "S" : "M", front.rate);
    name = label;
}
