/*
 * Gives each generator its default, its range and the flags that decide how zones contribute to
 * it. instrument_parameters_t::init() falls back on the default when the instrument's zones don't
 * set the generator, and value() clamps the final sum to the range.
 */
#include "audio/soundfont/generator_info.h"

namespace zul::soundfont::internal {

namespace {
// These have to be constants: or-ing a flag with a generator number gives an int, and brace
// initialization accepts that for the uint16_t field only when the value is a constant that fits.
// The flags stay above bit 7, so oper() still gets the plain number: inst | nrt | 46 is 0x62E,
// whose low byte is 46.
constexpr uint16_t none = generator_info_t::no_value;
constexpr uint16_t inst = generator_info_t::instrument_only;
constexpr uint16_t nrt = generator_info_t::non_real_time;
} // namespace

// The index must equal the number in the row's low byte, because init() uses one counter both to
// pick the row and to search the zones. Times default to -12000 timecents, about 1 ms. The filter
// cutoff defaults to its maximum of 13500 cents, about 19.9 kHz, so modulation can only lower it
// from there. In the rows marked `none` init() skips the default and leaves the zone value 0.
const generator_info_t s_generator_info[generator_count] = {
    {inst | 0, 0, -32768, 32767, "startAddrsOffset"},
    {inst | 1, 0, -32768, 32767, "endAddrsOffset"},
    {inst | 2, 0, -32768, 32767, "startloopAddrsOffset"},
    {inst | 3, 0, -32768, 32767, "endloopAddrsOffset"},
    {inst | 4, 0, -32768, 32767, "startAddrsCoarseOffset"},
    {5, 0, -12000, 12000, "modLfoToPitch"},
    {6, 0, -12000, 12000, "vibLfoToPitch"},
    {7, 0, -12000, 12000, "modEnvToPitch"},
    {8, 13500, 1500, 13500, "initialFilterFc"},
    {9, 0, 0, 960, "initialFilterQ"},
    {10, 0, -12000, 12000, "modLfoToFilterFc"},
    {11, 0, -12000, 12000, "modEnvToFilterFc"},
    {inst | 12, 0, -32768, 32767, "endAddrsCoarseOffset"},
    {13, 0, -960, 960, "modLfoToVolume"},
    {none | 14, 0, 0, 0, "unused1"},
    {15, 0, 0, 1000, "chorusEffectsSend"},
    {16, 0, 0, 1000, "reverbEffectsSend"},
    {17, 0, -500, 500, "pan"},
    {none | 18, 0, 0, 0, "unused2"},
    {none | 19, 0, 0, 0, "unused3"},
    {none | 20, 0, 0, 0, "unused4"},
    {21, -12000, -12000, 5000, "delayModLFO"},
    {22, 0, -16000, 4500, "freqModLFO"},
    {23, -12000, -12000, 5000, "delayVibLFO"},
    {24, 0, -16000, 4500, "freqVibLFO"},
    {25, -12000, -12000, 5000, "delayModEnv"},
    {26, -12000, -12000, 8000, "attackModEnv"},
    {27, -12000, -12000, 5000, "holdModEnv"},
    {28, -12000, -12000, 8000, "decayModEnv"},
    {29, 0, 0, 1000, "sustainModEnv"},
    {30, -12000, -12000, 8000, "releaseModEnv"},
    {31, 0, -1200, 1200, "keynumToModEnvHold"},
    {32, 0, -1200, 1200, "keynumToModEnvDecay"},
    {33, -12000, -12000, 5000, "delayVolEnv"},
    {34, -12000, -12000, 8000, "attackVolEnv"},
    {35, -12000, -12000, 5000, "holdVolEnv"},
    {36, -12000, -12000, 8000, "decayVolEnv"},
    {37, 0, 0, 1440, "sustainVolEnv"},
    {38, -12000, -12000, 8000, "releaseVolEnv"},
    {39, 0, -1200, 1200, "keynumToVolEnvHold"},
    {40, 0, -1200, 1200, "keynumToVolEnvDecay"},
    {none | 41, 0, 0, 32767, "instrument"},
    {none | 42, 0, 0, 0, "reserved1"},
    {none | 43, 0x7F00, 0, 0x7F7F, "keyRange"},
    {none | 44, 0x7F00, 0, 0x7F7F, "velRange"},
    {inst | 45, 0, -32768, 32767, "startloopAddrsCoarseOffset"},
    {inst | nrt | 46, -1, -1, 127, "keynum"},
    {inst | nrt | 47, -1, -1, 127, "velocity"},
    {48, 0, 0, 1440, "initialAttenuation"},
    {none | 49, 0, 0, 0, "reserved2"},
    {inst | 50, 0, -32768, 32767, "endLoopAddrsCoarseOffset"},
    {51, 0, -120, 120, "coarseTune"},
    {52, 0, -12700, 12700, "fineTune"},
    {none | 53, 0, 0, 32767, "sampleID"},
    {inst | nrt | 54, 0, 0, 7, "sampleModes"},
    {none | 55, 0, 0, 0, "reserved3"},
    {nrt | 56, 100, 0, 1200, "scaleTuning"},
    {inst | nrt | 57, 0, 0, 127, "exclusiveClass"},
    {inst | nrt | 58, -1, -1, 127, "overridingRootKey"},
    {59, 0, 0, 12700, "pitch"},
};

} // namespace zul::soundfont::internal
