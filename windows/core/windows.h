#pragma once

namespace windows {

// The Windows environment, as far as the host uses it.
class windows_t {
public:
    // Passes the host window's close request to the game's main window; true
    // when the game takes it that way.
    bool close_main_window();
};

}
