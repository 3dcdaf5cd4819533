/*
 * Supplies the function that builds a MIDI output port back end, returned as a raw pointer the
 * caller must own.
 */
#include "audio/midi_backend_factories.h"

#include "audio/midi_backend_host_port.h"

midi_backend_factories_t midi_host_backend_factories()
{
    midi_backend_factories_t factories;
    factories.port = [](system_t& machine, bool mt32, const char* port_name) -> midi_backend_t* {
        return new midi_osi_backend_t(&machine, mt32, port_name);
    };
    return factories;
}
