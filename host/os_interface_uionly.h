#pragma once

#include "ui/user_interface.h"
#include "lib/string.h"

#include <SDL.h>

#include <cstdint>
#include <vector>

class os_interface_sdl_base_t;

// The client of the host's UI-only loop (`run_ui`): the front end and the
// installer. The host calls it on the main thread; `screen` is the client's
// own root, drawn as the first layer.
class os_interface_uionly_t {
public:
    explicit os_interface_uionly_t(os_interface_sdl_base_t& host) : host(&host) {}
    virtual ~os_interface_uionly_t() = default;
    os_interface_uionly_t(const os_interface_uionly_t&) = delete;
    os_interface_uionly_t& operator=(const os_interface_uionly_t&) = delete;

    // Once, when the loop starts.
    virtual void activate() {}
    // Every 60 Hz tick of the loop.
    virtual void tick() {}
    // The window's close button; the base ends the loop.
    virtual void close_request();
    virtual void drop_files(const std::vector<zul::string_t<char>>&) {}
    // Every key press, before the host's boxes and menus; true takes it.
    virtual bool key_command(const SDL_KeyboardEvent&) { return false; }
    // Key presses that no box or menu took.
    virtual void key_input(const SDL_KeyboardEvent&) {}
    // Command ids of hotkeys, menus and buttons the host does not serve.
    virtual void handle_command(uint32_t) {}

    os_interface_sdl_base_t* host;
    user_interface_t screen;
};
