/*
 * Finds an MT-32 emulation library, asks it for its service table and returns both, or an empty
 * result.
 */
#include "host/mt32emu_library.h"

#include <SDL.h>

namespace {

// The service table's first entry is its version query, taking the table.
using get_service_t = const mt32emu_service_t* (*)();
using get_version_t = int (*)(const mt32emu_service_t*);

}

mt32emu_library_t load_mt32emu_library(const std::filesystem::path& program_folder)
{
    const std::string candidates[] = {(program_folder / "mt32emu-velmox.so").string(),
                                      (program_folder / "mt32emu.so").string(), "libmt32emu.so"};
    void* handle = nullptr;
    // The search ends at the first library that loads; if its service then fails, later names are
    // not tried.
    for (const std::string& name : candidates)
        if ((handle = SDL_LoadObject(name.c_str())))
            break;
    if (!handle)
        return {};
    auto get_service = reinterpret_cast<get_service_t>(SDL_LoadFunction(handle, "mt32emu_get_service_i"));
    const mt32emu_service_t* service = get_service ? get_service() : nullptr;
    if (service) {
        auto get_version = *reinterpret_cast<const get_version_t*>(service);
        // The handle is returned with the service because the table belongs to the library and is
        // valid only while that stays loaded.
        if (get_version && get_version(service) > 0)
            return {handle, service};
    }
    SDL_UnloadObject(handle);
    return {};
}
