/*
 * Turns register writes into the summed four-slot output of the sample-playing voices. A write
 * stores its byte, and some registers also latch a key change or load a wave header; key changes
 * and decoded settings wait for the prepare sweep in the engine's clock. That clock then moves
 * each selected voice's LFO, envelope, position and level on by one frame, and output mixes the
 * result without changing it, so each frame needs clock before output. The voices share one
 * register file, one envelope counter and the host's sample memory.
 */
#include "audio/fm/pcm_engine.h"

#include "audio/fm/fm_tables.h"

namespace vorn {

//
// Registers
//

void pcm_registers::reset() {
    clear_registers();
    // Bit 0 and bits 2 to 4 are clear here, so after a reset memory access mode is off and wave
    // headers come from the table at address 0.
    register_bytes[0x02] = 0x20;
    register_bytes[0xF8] = 0x1B; // FM mix levels of the main output pair
}

void pcm_registers::save_restore(vorn_saved_state& state) { state.save_restore(register_bytes); }

void pcm_registers::set_memory_address(uint32_t address) {
    // Addresses are 22 bits wide, so stepping past 0x3FFFFF wraps to 0.
    address &= 0x3FFFFF;
    register_bytes[0x03] = uint8_t(address >> 16);
    register_bytes[0x04] = uint8_t(address >> 8);
    register_bytes[0x05] = uint8_t(address);
}

void pcm_registers::cache_channel_data(uint32_t choffs, pcm_cache& cache) const {
    // Sign-extends the four-bit octave: 7 stays 7, while 0xF becomes 7 - 8 = -1.
    int32_t octave = int32_t(byte(0x38, 4, 4, choffs) ^ 8) - 8;
    // The ten-bit F-number is a fraction above 0x400. Octave 1 with F-number 0 gives (0x400 << 8)
    // >> 2 = 0x10000, exactly one sample per output frame.
    uint32_t fnum = (byte(0x38, 0, 3, choffs) << 7) | byte(0x20, 1, 7, choffs);
    // Octave -8 would shift by -1: it takes octave -7's step halved.
    cache.step = octave == -8 ? (0x400 + fnum) >> 3 : ((0x400 + fnum) << (octave + 7)) >> 2;

    cache.total_level = byte(0x50, 1, 7, choffs) << 10;

    uint32_t pan = byte(0x68, 0, 4, choffs);
    // Pan attenuates one side and leaves the other at full level. Values 1 to 6 lower the left by
    // 32 to 192, 10 to 15 lower the right by 192 down to 32, and 0x3FF in between mutes a side.
    if (pan < 7) {
        cache.pan_left = 32 * pan;
        cache.pan_right = 0;
    } else if (pan == 7) {
        cache.pan_left = 0x3FF;
        cache.pan_right = 0;
    } else if (pan == 8) {
        cache.pan_left = cache.pan_right = 0x3FF;
    } else if (pan == 9) {
        cache.pan_left = 0;
        cache.pan_right = 0x3FF;
    } else {
        cache.pan_left = 0;
        cache.pan_right = 32 * (16 - pan);
    }

    static constexpr uint8_t lfo_steps[8] = {1, 12, 19, 25, 31, 35, 37, 42};
    static constexpr uint8_t pm_depths[8] = {0, 2, 3, 4, 6, 12, 24, 48};
    static constexpr uint8_t am_depths[8] = {0, 20, 32, 40, 48, 64, 80, 128};
    cache.lfo_step = lfo_steps[byte(0x80, 3, 3, choffs)];
    cache.pm_depth = pm_depths[byte(0x80, 0, 3, choffs)];
    cache.am_depth = am_depths[byte(0xE0, 0, 3, choffs)];

    uint32_t sustain = byte(0xB0, 4, 4, choffs);
    // Sustain is compared with the envelope attenuation, 32 units a step: 2 gives 64, while 15
    // jumps to 31 << 5 = 992.
    cache.eg_sustain = (sustain == 15 ? 31 : sustain) << 5;

    uint32_t correction = byte(0xC8, 4, 4, choffs);
    // Higher notes get faster envelopes. With octave 1, correction 2 and F-number bit 9 set, k is
    // 2 * 3 + 1 = 7, so a register rate of 5 becomes 27. A correction of 15 turns the scaling off.
    int32_t k = correction == 15 ? 0 : 2 * (octave + int32_t(correction)) + int32_t(fnum >> 9);
    auto rate = [k](uint32_t value) -> uint8_t {
        // Rates 0 and 15 bypass the correction, so 0 stays 0 and 15 stays the fastest at any
        // pitch.
        if (value == 0)
            return 0;
        if (value == 15)
            return 63;
        int32_t result = k + 4 * int32_t(value);
        return uint8_t(result < 0 ? 0 : result > 63 ? 63 : result);
    };
    cache.eg_rate[EG_ATTACK] = rate(byte(0x98, 4, 4, choffs));
    cache.eg_rate[EG_DECAY] = rate(byte(0x98, 0, 4, choffs));
    cache.eg_rate[EG_SUSTAIN] = rate(byte(0xB0, 0, 4, choffs));
    cache.eg_rate[EG_RELEASE] = rate(byte(0xC8, 0, 4, choffs));
    cache.eg_rate[EG_REVERB] = 5;

    // This must follow the normal decoding, whose values it replaces. The voice then decays at
    // rate 48 down to 0x80 and at rate 63 beyond it; attack is unaffected.
    if (byte(0x68, 6, 1, choffs)) {
        // Damp overrides the envelope.
        cache.eg_rate[EG_DECAY] = 48;
        cache.eg_rate[EG_SUSTAIN] = 63;
        cache.eg_rate[EG_RELEASE] = 63;
        cache.eg_sustain = 0x80;
    }
}

//
// Voice
//

void pcm_channel::reset() {
    baseaddr = endpos = looppos = curpos = nextpos = lfo_counter = 0;
    env_state = EG_RELEASE;
    // Full attenuation keeps the voice silent until an attack lowers it.
    env_attenuation = 0x3FF;
    total_level = 0x7F << 10;
    format = 0;
    key_state = 0;
}

// The order of the fields is the stream format. The cache is left out because it can be rebuilt
// from the registers.
void pcm_channel::save_restore(vorn_saved_state& state) {
    state.save_restore(baseaddr);
    state.save_restore(endpos);
    state.save_restore(looppos);
    state.save_restore(curpos);
    state.save_restore(nextpos);
    state.save_restore(lfo_counter);
    state.save_restore(env_state);
    state.save_restore(env_attenuation);
    state.save_restore(total_level);
    state.save_restore(format);
    state.save_restore(key_state);
    // The state indexes the rate table.
    if (env_state > EG_REVERB)
        env_state = EG_RELEASE;
}

// Key changes are handled after the cache is refreshed, because start_attack looks at the new
// attack rate.
void pcm_channel::prepare() {
    owner.regs().cache_channel_data(choffs, cache);
    if (key_state & 0x04) {
        uint8_t key = (key_state >> 1) & 1;
        bool changed = key != (key_state & 1);
        // Storing the bare key bit also drops both pending bits. A key-on for a key already down
        // therefore changes nothing.
        key_state = key;
        if (changed) {
            if (key)
                start_attack();
            else
                start_release();
        }
    }
    // With this bit set the level jumps to its target; otherwise clock glides towards it.
    if (owner.regs().byte(0x50, 0, 1, choffs))
        total_level = cache.total_level;
}

void pcm_channel::start_attack() {
    if (env_state == EG_ATTACK)
        return;
    env_state = EG_ATTACK;
    if (owner.regs().byte(0x68, 5, 1, choffs))
        lfo_counter = 0;
    // Rate 63 skips the ramp, and the next envelope clock moves on to decay.
    if (cache.eg_rate[EG_ATTACK] == 63)
        env_attenuation = 0;
    curpos = nextpos = 0;
}

void pcm_channel::start_release() {
    // Relies on the order of the envelope states: a voice already in release or reverb stays
    // there.
    if (env_state < EG_RELEASE)
        env_state = EG_RELEASE;
}

void pcm_channel::clock_envelope(uint32_t counter) {
    // Both tests run before the rate is chosen, so with a sustain level of 0 a finished attack
    // passes through decay to sustain in a single clock.
    if (env_state == EG_ATTACK && env_attenuation == 0)
        env_state = EG_DECAY;
    if (env_state == EG_DECAY && env_attenuation >= cache.eg_sustain)
        env_state = EG_SUSTAIN;

    std::optional<uint32_t> moves_by = envelope_increment(cache.eg_rate[env_state], counter);
    if (!moves_by)
        return;
    uint32_t increment = *moves_by;

    if (env_state == EG_ATTACK) {
        // The complement makes the attack a curve that slows as it nears 0. From 0x3FF with an
        // increment of 8, -0x400 * 8 / 16 = -0x200 leaves 0x1FF; the cast to 16 bits discards the
        // unsigned wrap.
        env_attenuation = static_cast<uint16_t>(env_attenuation + ((~uint32_t(env_attenuation) * increment) >> 4));
        return;
    }
    uint32_t attenuation = env_attenuation + increment;
    env_attenuation = static_cast<uint16_t>(attenuation < 0x3FF ? attenuation : 0x3FF);
    // Pseudo-reverb takes over once the voice has faded by C0h.
    if (env_attenuation >= 0xC0 && env_state >= EG_DECAY && env_state <= EG_RELEASE &&
        owner.regs().byte(0x38, 3, 1, choffs))
        env_state = EG_REVERB;
}

void pcm_channel::clock(uint32_t env_counter) {
    lfo_counter += cache.lfo_step;
    clock_envelope(env_counter);

    // Vibrato is an absolute offset, not scaled by the pitch.
    uint32_t step = cache.step;
    if (cache.pm_depth != 0) {
        // The quarter-cycle shift makes vibrato start at no offset: a counter of 0 gives t = 64.
        // At depth 48 the triangle moves the step between -24 and +23.
        uint32_t x = lfo_counter + 0x10000;
        int32_t t = int32_t((x >> 10) & 0x7F);
        if (x & 0x20000)
            t = 0x7F - t;
        step += uint32_t(((t - 64) * int32_t(cache.pm_depth)) >> 7);
    }

    // output plays curpos, so the first frame after a key-on is sample 0.
    curpos = nextpos;
    nextpos += step;
    // The overshoot past the end is carried into the loop, which keeps the fractional position and
    // so the pitch.
    if (nextpos >= endpos)
        nextpos = nextpos - endpos + looppos;

    // Getting louder takes 38 units a frame and getting quieter 19, stopping exactly at the
    // target. The full range of 127 * 1024 units takes about 3,423 or 6,845 frames.
    if (total_level > cache.total_level)
        total_level = total_level - cache.total_level > 38 ? total_level - 38 : cache.total_level;
    else if (total_level < cache.total_level)
        total_level = cache.total_level - total_level > 19 ? total_level + 19 : cache.total_level;
}

void pcm_channel::output(vorn_output<4>& out) const {
    // Beyond this the voice is more than eight halvings down, so it is skipped without reading
    // sample memory.
    if (env_attenuation > 0x200)
        return;
    uint32_t attenuation = env_attenuation;
    if (cache.am_depth != 0) {
        // The tremolo runs a quarter cycle behind the vibrato.
        uint32_t t = (lfo_counter >> 10) & 0x7F;
        if (lfo_counter & 0x20000)
            t = 0x7F - t;
        attenuation += (t * cache.am_depth) >> 7;
    }
    // Every 64 units of attenuation halve the volume: the low six bits pick the table entry and
    // the rest is the right shift. One total-level step is 1024 >> 8 = 4 units, so sixteen steps
    // make a halving.
    uint32_t base = (total_level >> 8) + attenuation;
    uint32_t left = base + cache.pan_left < 0x3FF ? base + cache.pan_left : 0x3FF;
    uint32_t right = base + cache.pan_right < 0x3FF ? base + cache.pan_right : 0x3FF;
    int32_t volume_left = exponent_table[(4 * left) & 0xFF] >> (left >> 6);
    int32_t volume_right = exponent_table[(4 * right) & 0xFF] >> (right >> 6);

    int32_t sample = fetch_sample();
    uint32_t pair = owner.regs().byte(0x68, 4, 1, choffs) ? 2 : 0;
    out.data[pair] += (volume_left * sample) >> 15;
    out.data[pair + 1] += (volume_right * sample) >> 15;
}

int16_t pcm_channel::fetch_sample() const {
    uint32_t n = curpos >> 16;
    uint32_t value;
    if (format == 0) {
        value = read_pcm(baseaddr + n) << 8;
    } else if (format == 2) {
        value = read_pcm(baseaddr + 2 * n) << 8;
        value |= read_pcm(baseaddr + 2 * n + 1);
    } else {
        // Two 12-bit samples in three bytes.
        uint32_t address = baseaddr + 3 * (n >> 1);
        // The middle byte is shared: its low nibble completes the even sample and its high nibble
        // the odd one. Both are left-aligned in 16 bits.
        if ((n & 1) == 0) {
            value = read_pcm(address) << 8;
            value |= (read_pcm(address + 1) & 0x0F) << 4;
        } else {
            value = read_pcm(address + 2) << 8;
            value |= read_pcm(address + 1) & 0xF0;
        }
    }
    return int16_t(uint16_t(value));
}

uint8_t pcm_channel::read_pcm(uint32_t address) const { return owner.intf().external_read(ACCESS_PCM, address); }

void pcm_channel::load_wavetable() {
    // The ninth bit of the wave number lives in another register, and writing that one loads
    // nothing, so it must be set before the low byte.
    uint32_t wave = (owner.regs().byte(0x20, 0, 1, choffs) << 8) | owner.regs().read(0x08 + choffs);
    uint32_t header = wave * 12;
    // Waves 384-511 may take their headers from the start of a 512 KiB block.
    uint32_t block = owner.regs().byte(0x02, 2, 3);
    if (wave >= 384 && block != 0)
        header = (wave - 384) * 12 + block * 0x80000;

    uint8_t bytes[12];
    for (uint32_t i = 0; i < 12; i++)
        bytes[i] = read_pcm(header + i);
    format = bytes[0] >> 6;
    baseaddr = (uint32_t(bytes[0] & 0x3F) << 16) | (bytes[1] << 8) | bytes[2];
    looppos = uint32_t((bytes[3] << 8) | bytes[4]) << 16;
    // The header stores the end as a negated sample count: 0xFF00 means 0x10000 - 0xFF00 = 256
    // samples.
    endpos = (0x10000 - uint32_t((bytes[5] << 8) | bytes[6])) << 16;
    // These go through the engine's write so that the voices are marked for a new prepare. Their
    // addresses lie outside the key and wave ranges, so the load does not call itself.
    owner.write(0x80 + choffs, bytes[7]);
    owner.write(0x98 + choffs, bytes[8]);
    owner.write(0xB0 + choffs, bytes[9]);
    owner.write(0xC8 + choffs, bytes[10]);
    owner.write(0xE0 + choffs, bytes[11]);
    // Silences a voice that was still sounding, since its position belongs to the previous wave.
    env_attenuation = 0x3FF;
}

//
// Engine
//

pcm_engine::pcm_engine(vorn_interface& intf) : host(intf) {
    for (uint32_t c = 0; c < CHANNELS; c++)
        channels[c] = std::make_unique<pcm_channel>(*this, c);
}

void pcm_engine::reset() {
    registers.reset();
    for (auto& channel : channels)
        channel->reset();
}

void pcm_engine::save_restore(vorn_saved_state& state) {
    state.save_restore(env_counter);
    registers.save_restore(state);
    for (auto& channel : channels)
        channel->save_restore(state);
    // Forces the next clock to rebuild the caches from the restored registers.
    modified_channels = ALL_CHANNELS;
}

void pcm_engine::clock(uint32_t chanmask) {
    // With no writes, a sweep still happens once 4,096 samples have passed without one.
    if (modified_channels != 0 || prepare_count++ >= 4096) {
        for (uint32_t c = 0; c < CHANNELS; c++)
            if ((chanmask >> c) & 1)
                channels[c]->prepare();
        modified_channels = 0;
        prepare_count = 0;
    }
    env_counter++;
    // Each value of the halved counter is seen on two samples.
    for (uint32_t c = 0; c < CHANNELS; c++)
        if ((chanmask >> c) & 1)
            channels[c]->clock(env_counter >> 1);
}

// Voices add to what out already holds, so the caller clears it first.
void pcm_engine::output(vorn_output<4>& out, uint32_t chanmask) const {
    for (uint32_t c = 0; c < CHANNELS; c++)
        if ((chanmask >> c) & 1)
            channels[c]->output(out);
}

uint8_t pcm_engine::read(uint32_t regnum) {
    // In memory access mode this register is a data port, and each access moves the address on by
    // one. Reads therefore have a side effect.
    if (regnum == 0x06 && registers.memory_access_mode()) {
        uint32_t address = registers.memory_address();
        registers.set_memory_address(address + 1);
        return host.external_read(ACCESS_PCM, address);
    }
    return registers.read(regnum);
}

void pcm_engine::write(uint32_t regnum, uint8_t data) {
    if (regnum == 0x06 && registers.memory_access_mode()) {
        uint32_t address = registers.memory_address();
        host.external_write(ACCESS_PCM, address, data);
        registers.set_memory_address(address + 1);
        return;
    }
    modified_channels = ALL_CHANNELS;
    // The byte must be stored before the calls below, because load_wavetable reads the wave number
    // back from the registers.
    registers.store(regnum, data);
    if (regnum >= 0x68 && regnum < 0x80)
        channels[regnum - 0x68]->keyonoff((data & 0x80) != 0);
    else if (regnum >= 0x08 && regnum < 0x20)
        channels[regnum - 0x08]->load_wavetable();
}

} // namespace vorn
