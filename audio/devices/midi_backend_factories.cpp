/*
 * Fills a table of three callbacks through which the host layer creates a MIDI back end or
 * silences the running one. The two creating callbacks return an object made with new, which the
 * caller must take over.
 */
#include "audio/devices/midi_backend_factories.h"

#include "audio/devices/midi.h"
#include "audio/midi_backend_host_port.h"
#include "audio/midi_backend_host_synth.h"
#include "audio/midi_machine.h"
#include "audio/midi_synth_host_linux.h"
#include "board/system.h"

midi_backend_factories_t midi_host_backend_factories()
{
    midi_backend_factories_t factories;
    factories.port = [](system_t& machine, bool mt32, const char* port_name) -> midi_backend_t* {
        return new midi_osi_backend_t(&machine, mt32, port_name);
    };
    factories.synthesiser = [](system_t& machine, bool mt32) -> midi_backend_t* {
        machine_sound_data_t sound_data(machine.host, *machine.config);
        auto host = std::make_unique<linux_synth_host_t>(
            linux_synth_host_t::find_font(linux_synth_host_t::system_font, sound_data.drive));
        // The back end takes over the synthesiser host; the sound data is needed only for the font
        // search and ends with this call.
        return new midi_osi_macos_backend_t(&machine, mt32, std::move(host));
    };
    // Pausing silences whichever host back end plays: their notes would
    // otherwise hang on while the game stands still.
    factories.silence_synthesiser = [](system_t& machine) {
        if (!machine.midi)
            return;
        // The cast gives null for a back end of another kind, which is left alone.
        if (auto* host = dynamic_cast<midi_host_backend_t*>(machine.midi->generator.backend.get()))
            host->all_notes_off();
    };
    return factories;
}
