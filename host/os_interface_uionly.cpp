/*
 * Answers the window's close request by calling the host's exit_game.
 */
#include "host/os_interface_uionly.h"

#include "host/os_interface_sdl_base.h"

void os_interface_uionly_t::close_request() { host->exit_game(false); }
