// libFuzzer target: parses the input as an SF2 file and, when it loads,
// plays key 60 of every preset (up to 128) for 100 ms at the back end's
// rate. A parse error is the expected answer to most inputs; any other
// exception, a sanitizer report or a hang is a fault.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "audio/soundfont/player.h"
#include "audio/soundfont/reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zul::safe_buffer_t buffer(data, size);
    std::optional<zul::soundfont::reader_t> reader;
    try {
        reader.emplace(buffer);
    } catch (const zul::soundfont::soundfont_parse_error_t&) {
        return 0;
    }

    zul::soundfont::player_t player(16);
    player.reader = &*reader;
    std::vector<float> block(2 * 441);
    size_t played = 0;
    for (const auto& preset : reader->presets.items) {
        if (played++ == 128)
            break;
        auto& channel = player.channels[0];
        channel.bank_fixed = 1;
        channel.program = static_cast<uint8_t>(preset.preset);
        channel.bank = preset.bank;
        player.dispatch(0x90, 60, 100);
        player.dispatch(0xE0, 0x7F, 0x7F);
        for (int i = 0; i < 5; ++i)
            player.render(0, 441, block.data(), 22050.0f, player.master_gain);
        player.dispatch(0x80, 60, 0);
        player.render(0, 441, block.data(), 22050.0f, player.master_gain);
        player.dispatch(0xB0, 120, 0);
    }
    return 0;
}
