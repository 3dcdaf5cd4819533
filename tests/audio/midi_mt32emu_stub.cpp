// A stand-in for the MT-32 emulation library: its service table records
// every call as a line of text, and the test chooses what the calls answer.
// Rendering writes sample i of each call as (i + 1) / 8. The table is laid
// out by the library's published slot numbers, written here on their own, so
// that a back end reading the wrong slot fails against it.

#include "audio/midi_mt32emu_service.h"

#include <array>

#include <cstdio>
#include <string>

struct mt32emu_context_t {
    int dummy = 0;
};

namespace {

mt32emu_context_t the_context;
std::string calls;
bool context_fails = false;
int service_version = 6;
int pcm_result = 0, control_result = 0, open_result = 0;
int rom_count = 0;

void record(const std::string& line) { calls += line + "\n"; }

int version(const mt32emu_service_t*) { return service_version; }

mt32emu_context_t* create_context(const mt32emu_report_handler_table_t* handler, void* instance)
{
    record("create version " + std::to_string(handler->get_version_id(handler)) + (instance ? " instance" : ""));
    return context_fails ? nullptr : &the_context;
}

void free_context(mt32emu_context_t*) { record("free"); }

int add_rom_data(mt32emu_context_t*, const uint8_t* data, size_t size, const void* digest)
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

using entry_t = void (*)();

template <typename function_t>
entry_t entry(function_t* function)
{
    return reinterpret_cast<entry_t>(function);
}

// Slots the library does not fill here stay null.
const std::array<entry_t, 65> service = [] {
    std::array<entry_t, 65> table{};
    table[0] = entry(version);
    table[6] = entry(create_context);
    table[7] = entry(free_context);
    table[8] = entry(add_rom_data);
    table[13] = entry(open_synth);
    table[14] = entry(close_synth);
    table[22] = entry(play_short);
    table[25] = entry(play_sysex);
    table[50] = entry(render_float);
    table[62] = entry(set_rate);
    table[63] = entry(set_quality);
    table[64] = entry(set_renderer);
    return table;
}();

} // namespace

#define STUB_EXPORT extern "C" __attribute__((visibility("default")))

STUB_EXPORT const void* mt32emu_get_service_i() { return service.data(); }

// The next answers: the table's version, a null context, the two ROM
// results, the open result.
STUB_EXPORT void stub_answer(int version, bool null_context, int pcm, int control, int open)
{
    service_version = version;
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
