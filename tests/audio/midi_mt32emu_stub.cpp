// A stand-in for the MT-32 emulation library: its service table records
// every call as a line of text, and the test chooses what the calls answer.
// Rendering writes sample i of each call as (i + 1) / 8.

#include "audio/midi_mt32emu_service.h"

#include <cstdio>
#include <string>

struct mt32emu_context_t {
    int dummy = 0;
};

namespace {

mt32emu_context_t the_context;
std::string calls;
bool context_fails = false;
int pcm_result = 0, control_result = 0, open_result = 0;
int rom_count = 0;

void record(const std::string& line) { calls += line + "\n"; }

int version(const mt32emu_service_t*) { return 6; }

mt32emu_context_t* create_context(const mt32emu_report_handler_table_t* handler, void* instance)
{
    record("create version " + std::to_string(handler->get_version_id(handler)) + (instance ? " instance" : ""));
    return context_fails ? nullptr : &the_context;
}

int add_rom_data(mt32emu_context_t*, const uint8_t* data, size_t size, const char* digest)
{
    record("add_rom " + std::to_string(size) + " " + std::to_string(data[0]) + (digest ? " digest" : ""));
    return rom_count++ == 0 ? pcm_result : control_result;
}

void set_rate(mt32emu_context_t*, double rate) { record("rate " + std::to_string(int(rate))); }
void set_quality(mt32emu_context_t*, int quality) { record("quality " + std::to_string(quality)); }
void set_renderer(mt32emu_context_t*, int type) { record("renderer " + std::to_string(type)); }

int open_synth(mt32emu_context_t*)
{
    record("open");
    return open_result;
}

void render_float(mt32emu_context_t*, float* stream, uint32_t frames)
{
    record("render " + std::to_string(frames));
    for (uint32_t i = 0; i < 2 * frames; ++i)
        stream[i] = float(i + 1) / 8.0f;
}

int play_short(mt32emu_context_t*, uint32_t message)
{
    char text[32];
    std::snprintf(text, sizeof text, "short %06X", message);
    record(text);
    return 0;
}

int play_sysex(mt32emu_context_t*, const uint8_t* message, uint32_t length)
{
    std::string line = "sysex";
    for (uint32_t i = 0; i < length; ++i) {
        char byte[4];
        std::snprintf(byte, sizeof byte, " %02X", message[i]);
        line += byte;
    }
    record(line);
    return 0;
}

void close_synth(mt32emu_context_t*) { record("close"); }

const mt32emu_service_t service{version,      create_context, add_rom_data, set_rate,   set_quality, set_renderer,
                                open_synth,   render_float,   play_short,   play_sysex, close_synth};

} // namespace

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

STUB_EXPORT const mt32emu_service_t* mt32emu_get_service_i() { return &service; }

// The next answers: a null context, the two ROM results, the open result.
STUB_EXPORT void stub_answer(bool null_context, int pcm, int control, int open)
{
    context_fails = null_context;
    pcm_result = pcm;
    control_result = control;
    open_result = open;
    rom_count = 0;
}

// The calls since the last read.
STUB_EXPORT const char* stub_take_calls()
{
    static std::string taken;
    taken.swap(calls);
    calls.clear();
    return taken.c_str();
}
