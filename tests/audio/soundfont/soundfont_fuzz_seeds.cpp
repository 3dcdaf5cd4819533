// Writes the fuzz target's seed corpus: the test fixtures, as SF2 files, into
// the folder given on the command line.

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/audio/soundfont/sf2_writer.h"
#include "tests/lib/fuzz_seed.h"

using namespace sf2_test;

// Exits with 2 for a wrong command line, 1 as soon as a seed can't be written and 0 when all are.
// A folder that already exists is fine.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);

    // Starts from a font that loads, then adds a key range, more generators and modulators at both
    // levels, so that mutation begins from inputs that reach those parts of the parser.
    font_t modulated = sine_font({range(key_range, 0, 100), {5, 100}, {8, 6000}, {9, 200}, {17, 200}, {57, 1}});
    modulated.instruments[0].zones[0].modulators = {{0x0000, 0x8001, 64}, {0x007F, 17, 100}, {0x0502, 48, 480}};
    modulated.presets[0].zones[0].modulators = {{0x0081, 8, -2000}};
    font_t global = sine_font({}, {{21, 0}});
    // Put in front because a zone without a sample counts as global only when it is the
    // instrument's first.
    global.instruments[0].zones.insert(global.instruments[0].zones.begin(), zone_t{{{36, 100}}, {}});
    font_t wide = sine_font();
    // sm24 holds one low byte for each 16-bit word, so the sizes must match.
    wide.low_bytes.assign(wide.words.size(), 0x40);

    const std::pair<const char*, font_t> seeds[] = {
        {"sine", sine_font()}, {"modulated", modulated}, {"global_zones", global}, {"24_bit", wide}};
    for (const auto& [name, font] : seeds) {
        const bytes_t bytes = font.bytes();
        if (!fuzz_seed::write(argv[1], std::string(name) + ".sf2", bytes.data(), bytes.size()))
            return 1;
    }
    return 0;
}
