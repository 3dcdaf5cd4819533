#pragma once

#include "lib/string.h"

// The running game's configuration, as far as the host reads it.
struct system_config_t {
    // The game definition's keys.
    struct definition_t {
        zul::string_t<char> name;
        zul::string_t<char> icon;
        zul::string_t<char> configid = "generic";
        zul::string_t<char> installid;
    };

    definition_t definition;
    // The expanded `win32crop` flag: true only for exactly "true".
    bool win32crop = false;
};
