#pragma once

// The 60 generators of a voice: SF2 generators 0-58 and the player's own
// `pitch` (59), the note's pitch in cents, set at voice start.

#include <cstdint>

namespace zul::soundfont::internal {

// Generator numbers, by their SF2 names.
namespace gen {
enum number_t : uint8_t {
    startAddrsOffset = 0,
    endAddrsOffset = 1,
    startloopAddrsOffset = 2,
    endloopAddrsOffset = 3,
    startAddrsCoarseOffset = 4,
    modLfoToPitch = 5,
    vibLfoToPitch = 6,
    modEnvToPitch = 7,
    initialFilterFc = 8,
    initialFilterQ = 9,
    modLfoToFilterFc = 10,
    modEnvToFilterFc = 11,
    endAddrsCoarseOffset = 12,
    modLfoToVolume = 13,
    unused1 = 14,
    chorusEffectsSend = 15,
    reverbEffectsSend = 16,
    pan = 17,
    unused2 = 18,
    unused3 = 19,
    unused4 = 20,
    delayModLFO = 21,
    freqModLFO = 22,
    delayVibLFO = 23,
    freqVibLFO = 24,
    delayModEnv = 25,
    attackModEnv = 26,
    holdModEnv = 27,
    decayModEnv = 28,
    sustainModEnv = 29,
    releaseModEnv = 30,
    keynumToModEnvHold = 31,
    keynumToModEnvDecay = 32,
    delayVolEnv = 33,
    attackVolEnv = 34,
    holdVolEnv = 35,
    decayVolEnv = 36,
    sustainVolEnv = 37,
    releaseVolEnv = 38,
    keynumToVolEnvHold = 39,
    keynumToVolEnvDecay = 40,
    instrument = 41,
    reserved1 = 42,
    keyRange = 43,
    velRange = 44,
    startloopAddrsCoarseOffset = 45,
    keynum = 46,
    velocity = 47,
    initialAttenuation = 48,
    reserved2 = 49,
    endLoopAddrsCoarseOffset = 50,
    coarseTune = 51,
    fineTune = 52,
    sampleID = 53,
    sampleModes = 54,
    reserved3 = 55,
    scaleTuning = 56,
    exclusiveClass = 57,
    overridingRootKey = 58,
    pitch = 59,
};
} // namespace gen

inline constexpr int generator_count = 60;

struct generator_info_t {
    // Flags in the high byte of `number`.
    static constexpr uint16_t no_value = 0x100;         // structural or reserved: never summed
    static constexpr uint16_t instrument_only = 0x200;  // a preset zone never adds to it
    static constexpr uint16_t non_real_time = 0x400;    // informational

    uint16_t number;
    int16_t default_value;
    int16_t minimum;
    int16_t maximum;
    const char* name;

    uint8_t oper() const { return static_cast<uint8_t>(number); }
    bool has(uint16_t flag) const { return (number & flag) != 0; }
};

extern const generator_info_t s_generator_info[generator_count];

} // namespace zul::soundfont::internal
