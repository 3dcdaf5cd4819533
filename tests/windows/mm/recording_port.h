#pragma once

// A host MIDI port that records every message sent to it, for the back-end
// checks of the sequencer and DirectMusic. The record outlives the back
// end, which sends its notes off when the machine goes.

#include "audio/devices/midi.h"
#include "audio/midi_backend_host_port.h"
#include "board/system.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace windows_test {

struct recording_port_t : midi_osi_backend_t::port_client_t {
    using record_t = std::vector<std::vector<uint8_t>>;
    explicit recording_port_t(std::shared_ptr<record_t> sent) : sent(std::move(sent)) {}
    uint32_t port_count() override { return 1; }
    std::optional<std::string> port_name(uint32_t) override { return "Port"; }
    bool open(uint32_t) override { return true; }
    void send(const uint8_t* bytes, size_t count) override { sent->emplace_back(bytes, bytes + count); }
    std::shared_ptr<record_t> sent;
};

// The machine's MIDI back end replaced by such a port, in MT-32 mode so
// that data sets pass; the record.
inline std::shared_ptr<recording_port_t::record_t> record_host_port(system_t& machine)
{
    auto sent = std::make_shared<recording_port_t::record_t>();
    machine.midi->generator.backend = std::make_unique<midi_osi_backend_t>(&machine, true, "Port (MT-32 mode)",
                                                                  std::make_unique<recording_port_t>(sent));
    return sent;
}

} // namespace windows_test
