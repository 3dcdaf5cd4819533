/*
 * Finds the install folder: the path stored in the global settings wins, and without one the user
 * folder's own "install" serves.
 */
#include "host/user_paths.h"

#include "host/os_interface_sdl_base.h"
#include "lib/config_file.h"

std::filesystem::path default_install_path(os_interface_sdl_base_t& host)
{
    return host.user_path() / "install";
}

std::filesystem::path get_install_path(os_interface_sdl_base_t& host)
{
    config_section_t global(host.settings);
    if (const char* path = global.get_string("installpath", nullptr))
        return path;
    return default_install_path(host);
}
