#pragma once

#include "lib/string.h"
#include "lib/variables.h"

#include <cstdint>

class config_file_t;
class filesystem_collection_t;
class os_interface_t;
class system_desc_t;
struct game_preparation_t;

// The configuration of one launch, built by the launcher and kept alive for
// the whole life of the machine.
struct system_config_t {
    // The game definition's keys the host reads.
    struct definition_t {
        zul::string_t<char> name;
        zul::string_t<char> icon;
        zul::string_t<char> configid = "generic";
        zul::string_t<char> installid;
    };

    // Video hardware bits of `videohw`.
    static constexpr uint32_t video_hercules = 0x01, video_cga = 0x02, video_ega = 0x04, video_vga = 0x08,
                              video_mcga = 0x10, video_svga = 0x20;
    // Audio hardware bits of `audiohw`.
    static constexpr uint32_t audio_speaker = 0x01, audio_cms = 0x02, audio_adlib = 0x04, audio_sb16 = 0x08,
                              audio_mt32 = 0x10, audio_gmidi = 0x20;

    definition_t definition;
    // The expanded `win32crop` flag: true only for exactly "true".
    bool win32crop = false;

    // The whole definition record of the game.
    const system_desc_t* desc = nullptr;
    os_interface_t* host = nullptr;
    // The definition's variables after preparation; null for the host
    // environment only.
    const zul::variables_t* vars = nullptr;
    // The game's drives.
    filesystem_collection_t* filesystems = nullptr;
    // The program's resource drive; sound data is also looked for in its
    // "sounddata" folder. Null when the launch has none.
    filesystem_collection_t* resources = nullptr;
    // The user's settings document.
    config_file_t* settings = nullptr;
    uint32_t videohw = 0;
    uint32_t audiohw = 0;
    // Chosen options; 0 takes the definition's value.
    uint32_t ramkb = 0;
    uint32_t mips = 0;
    // The definition's `machine` is "tandy".
    bool tandy = false;
    // The launcher's whole record of the game (its discs, options and
    // configuration programs); null for a configuration built without one.
    game_preparation_t* game = nullptr;
};
