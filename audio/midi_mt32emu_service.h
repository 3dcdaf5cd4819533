#pragma once

// The MT-32 emulation library's service table, as its C interface publishes
// it: `mt32emu_get_service_i` returns a table of plain C function pointers,
// grown only by appending, whose first entry gives the table's version. Only
// the entries the MT-32 back end calls are named; each sits at its published
// slot, and the rest are padding. Every named entry exists from version 1 on.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

struct mt32emu_context_t;

// Callbacks the library may make while it runs, in their first published
// version: the back end answers the version query with 0, ignores debug
// output and leaves the other 13 entries null.
struct mt32emu_report_handler_table_t {
    int (*get_version_id)(const mt32emu_report_handler_table_t*);
    void (*print_debug)(void* instance, const char* format, va_list args);
    void* unused[13];
};
static_assert(sizeof(mt32emu_report_handler_table_t) == 15 * sizeof(void*));

// Return codes: 0 success, 1 and 2 a control or PCM ROM added, negative an
// error.
struct mt32emu_service_t {
    using entry_t = void (*)();

    int (*get_version_id)(const mt32emu_service_t*);                                                   // 0
    entry_t unused_1_5[5];
    mt32emu_context_t* (*create_context)(const mt32emu_report_handler_table_t* handler, void* instance);  // 6
    void (*free_context)(mt32emu_context_t*);                                                          // 7
    // `sha1_digest` may be null.
    int (*add_rom_data)(mt32emu_context_t*, const uint8_t* data, size_t size, const void* sha1_digest);  // 8
    entry_t unused_9_12[4];
    int (*open_synth)(mt32emu_context_t*);                                                             // 13
    void (*close_synth)(mt32emu_context_t*);                                                           // 14
    entry_t unused_15_21[7];
    int (*play_short_message)(mt32emu_context_t*, uint32_t message);                                   // 22
    entry_t unused_23_24[2];
    int (*play_sysex)(mt32emu_context_t*, const uint8_t* message, uint32_t length);                    // 25
    entry_t unused_26_49[24];
    // Interleaved stereo frames.
    void (*render_float)(mt32emu_context_t*, float* stream, uint32_t frames);                          // 50
    entry_t unused_51_61[11];
    void (*set_stereo_output_samplerate)(mt32emu_context_t*, double rate);                             // 62
    void (*set_samplerate_conversion_quality)(mt32emu_context_t*, int quality);                        // 63
    void (*select_renderer_type)(mt32emu_context_t*, int type);                                        // 64
};

// The version from which the table holds every entry above.
inline constexpr int mt32emu_service_version_needed = 1;
