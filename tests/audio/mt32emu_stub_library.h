#pragma once

// The MT-32 library stand-in (MT32EMU_STUB, built beside the tests), loaded
// as the host loads the real one, with the hooks through which a test sets
// its answers and reads back the calls it took.

#include "audio/midi_mt32emu_service.h"

#include <dlfcn.h>

#include <stdexcept>

struct stub_library_t {
    stub_library_t() : handle(dlopen(MT32EMU_STUB, RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle)
            throw std::runtime_error(dlerror());
        service = static_cast<const mt32emu_service_t*>(
            reinterpret_cast<const void* (*)()>(dlsym(handle, "mt32emu_get_service_i"))());
        answer = reinterpret_cast<void (*)(int, bool, int, int, int)>(dlsym(handle, "stub_answer"));
        take_calls = reinterpret_cast<const char* (*)()>(dlsym(handle, "stub_take_calls"));
    }
    ~stub_library_t() { dlclose(handle); }
    stub_library_t(const stub_library_t&) = delete;
    stub_library_t& operator=(const stub_library_t&) = delete;

    void* handle;
    const mt32emu_service_t* service;
    void (*answer)(int version, bool null_context, int pcm, int control, int open);
    const char* (*take_calls)();
};
