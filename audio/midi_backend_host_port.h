#pragma once

// Sends the guest's MIDI to a MIDI output port of the host.

#include <memory>
#include <optional>
#include <string>

#include "audio/midi_backend_host.h"

class midi_osi_backend_t : public midi_host_backend_t {
public:
    // The host's MIDI output ports, as the back end uses them.
    class port_client_t {
    public:
        virtual ~port_client_t() = default;
        virtual uint32_t port_count() = 0;
        // Empty when the name cannot be read.
        virtual std::optional<std::string> port_name(uint32_t index) = 0;
        // False when the port cannot be opened.
        virtual bool open(uint32_t index) = 0;
        virtual void send(const uint8_t* bytes, size_t count) = 0;
    };

    // `name` is a port name, maybe followed by " (MT-32 mode)" or " (GMIDI
    // mode)". Throws `zul::string_exception_t` "Unable to open the MIDI
    // driver" when no port fits or it cannot be opened.
    midi_osi_backend_t(system_t* machine, bool mt32, const char* name, std::unique_ptr<port_client_t> client);
    // The same on the host's MIDI system through RtMidi.
    midi_osi_backend_t(system_t* machine, bool mt32, const char* name);
    ~midi_osi_backend_t() override;

    void message(uint32_t word, std::vector<uint8_t>& payload) override;

private:
    void send_raw(uint32_t word) override;

    std::unique_ptr<port_client_t> port;
};

// True when `text` begins with `prefix`, byte for byte.
bool string_starts_with(const std::string& text, const char* prefix);
