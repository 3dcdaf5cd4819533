#pragma once

// DirectPlay without service providers and a lobby that never launched the
// game: objects with no state, only so that their interfaces answer.

#include "windows/core/comobj.h"

namespace windows {

class directplay_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 49;

    explicit directplay_t(handle_table_t& owner) : comobj_t(owner, handle_type) {}
    zul::string_t<char> describe(uint32_t handle_value) const override;
};

class dp_lobby_t : public comobj_t {
public:
    static constexpr uint8_t handle_type = 50;

    explicit dp_lobby_t(handle_table_t& owner) : comobj_t(owner, handle_type) {}
    zul::string_t<char> describe(uint32_t handle_value) const override;
};

} // namespace windows
