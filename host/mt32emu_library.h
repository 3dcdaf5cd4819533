#pragma once

// The MT-32 emulation library, loaded at run time: the program's own copy
// first, then a plain copy beside the program, then the system's.

#include <filesystem>

struct mt32emu_service_t;

struct mt32emu_library_t {
    void* handle = nullptr;  // null: no MT-32 support
    const mt32emu_service_t* service = nullptr;
};

// Keeps the first library that loads only when its service answers a version
// above 0; otherwise unloads it.
mt32emu_library_t load_mt32emu_library(const std::filesystem::path& program_folder);
