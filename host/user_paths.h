#pragma once

#include <filesystem>

class os_interface_sdl_base_t;

// The user folder's "install" folder.
std::filesystem::path default_install_path(os_interface_sdl_base_t& host);
// "installpath" of the "global" settings when set, else the default.
std::filesystem::path get_install_path(os_interface_sdl_base_t& host);
