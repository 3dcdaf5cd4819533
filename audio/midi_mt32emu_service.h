#pragma once

// The MT-32 emulation library's service table as the MT-32 back end calls
// it: a table of plain functions returned by the library's
// `mt32emu_get_service_i`. The host's loader only reads the first entry.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct mt32emu_context_t;

// Callbacks the library may make while it runs; the back end answers the
// version query with 0 (the first interface version), ignores debug output
// and leaves the rest null.
struct mt32emu_report_handler_table_t {
    int (*get_version_id)(const mt32emu_report_handler_table_t*);
    void (*print_debug)(void* instance, const char* format, va_list args);
    void* unused[13];
};
static_assert(sizeof(mt32emu_report_handler_table_t) == 15 * sizeof(void*));

struct mt32emu_service_t {
    int (*get_version_id)(const mt32emu_service_t*);
    mt32emu_context_t* (*create_context)(const mt32emu_report_handler_table_t* handler, void* instance);
    // A negative result is an error; `sha1_digest` may be null.
    int (*add_rom_data)(mt32emu_context_t*, const uint8_t* data, size_t size, const char* sha1_digest);
    void (*set_stereo_output_samplerate)(mt32emu_context_t*, double rate);
    void (*set_samplerate_conversion_quality)(mt32emu_context_t*, int quality);
    void (*select_renderer_type)(mt32emu_context_t*, int type);
    // 0 on success.
    int (*open_synth)(mt32emu_context_t*);
    // Interleaved stereo frames.
    void (*render_float)(mt32emu_context_t*, float* stream, uint32_t frames);
    int (*play_short_message)(mt32emu_context_t*, uint32_t message);
    int (*play_sysex)(mt32emu_context_t*, const uint8_t* message, uint32_t length);
    void (*close_synth)(mt32emu_context_t*);
};
