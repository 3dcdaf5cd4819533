/*
 * Renders MT-32 music in the process through the function table of the mt32emu library. The
 * constructor checks the table, creates a context and has open_synth load two ROM images and start
 * the synthesiser. After that message() feeds MIDI into the context and generate() mixes its sound
 * into the caller's buffer. This object owns the context and frees it in the destructor or when
 * construction fails.
 */
#include "audio/midi_backend_mt32.h"

#include "game/filesystem_load_file.h"
#include "lib/dospath.h"
#include "lib/exception.h"

namespace {

int report_version(const mt32emu_report_handler_table_t*) { return 0; }
void ignore_debug(void*, const char*, va_list) {}

} // namespace

midi_mt32emu_backend_t::midi_mt32emu_backend_t(system_t* machine, const mt32emu_service_t* service,
                                               filesystem_base_t& sound_data)
    : midi_backend_t(machine, mode_mt32), service(service)
{
    // A table older than the first version lacks entries the back end calls.
    if (!service || service->get_version_id(service) < mt32emu_service_version_needed)
        throw zul::string_exception_t("Error loading mt32emu library");
    // The handler table must be filled in before create_context receives it.
    report_handler.get_version_id = report_version;
    report_handler.print_debug = ignore_debug;
    context = service->create_context(&report_handler, this);
    if (!context)
        throw zul::string_exception_t("Error creating mt32emu context");
    try {
        open_synth(sound_data);
    } catch (...) {
        // A throwing constructor skips the destructor, so the context is freed here. No
        // close_synth is needed, because every throw in open_synth comes before the synthesiser is
        // open.
        service->free_context(context);
        throw;
    }
    name = "mt32emu";
}

void midi_mt32emu_backend_t::open_synth(filesystem_base_t& sound_data)
{
    const std::vector<uint8_t> pcm = filesystem_load_file(sound_data, dospath_t("C:\\mt32_pcm.rom"), max_rom_size);
    // An empty result is treated as a missing file.
    if (pcm.empty())
        throw zul::string_exception_t("PCM ROM file mt32_pcm.rom not found");
    const std::vector<uint8_t> control =
        filesystem_load_file(sound_data, dospath_t("C:\\mt32_control.rom"), max_rom_size);
    if (control.empty())
        throw zul::string_exception_t("Control ROM file mt32_control.rom not found");
    // Positive codes are successes that tell which kind of ROM was added, so only negative ones
    // fail. Opening the synthesiser below succeeds with 0 alone.
    if (int code = service->add_rom_data(context, pcm.data(), pcm.size(), nullptr); code < 0)
        throw zul::string_exception_t("Error %d adding PCM ROM", code);
    if (int code = service->add_rom_data(context, control.data(), control.size(), nullptr); code < 0)
        throw zul::string_exception_t("Error %d adding control ROM", code);
    // The output rate and renderer settings take effect when the synthesiser is opened, so they
    // must come before that call. The rate is the one generate() has to deliver.
    service->set_stereo_output_samplerate(context, 44100.0);
    service->set_samplerate_conversion_quality(context, 1);
    service->select_renderer_type(context, 1);  // floating point
    if (int code = service->open_synth(context); code != 0)
        throw zul::string_exception_t("Error %d opening synth", code);
}

midi_mt32emu_backend_t::~midi_mt32emu_backend_t()
{
    service->close_synth(context);
    service->free_context(context);
}

void midi_mt32emu_backend_t::generate(float* out, uint32_t frames, float gain)
{
    if (frames == 0)
        return;
    // Two floats per stereo frame: 512 frames need 1,024. The samples are rendered here first
    // because they must be added to what out already holds.
    buffer.resize(size_t(frames) * 2);
    service->render_float(context, buffer.data(), frames);
    for (size_t i = 0; i < buffer.size(); ++i)
        out[i] += buffer[i] * gain;
}

void midi_mt32emu_backend_t::message(uint32_t word, std::vector<uint8_t>& payload)
{
    // Status bytes below F0h are short messages. Of the rest, only a word whose low bytes are F0h
    // and 41h is played, from its payload; others are ignored.
    if ((word & 0xFF) < 0xF0)
        service->play_short_message(context, word);
    else if ((word & 0xFFFF) == 0x41F0)
        service->play_sysex(context, payload.data(), uint32_t(payload.size()));
}
