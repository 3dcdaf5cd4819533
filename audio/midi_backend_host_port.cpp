/*
 * Connects the game's MIDI to one output port of the host. The constructor cleans up the requested
 * name, scans the ports for an exact match or a known fallback, settles the mode and opens the
 * port. It then publishes the port's name, with a mode suffix for MT-32 music, in the form it
 * accepts as a request. RtMidi sits behind port_client_t, so the selection logic sees empty or
 * false results instead of its exceptions. Later traffic takes send_lock and reaches the port
 * through the client.
 */
#include "audio/midi_backend_host_port.h"

#include <RtMidi.h>

#include <algorithm>
#include <cstring>

#include "lib/exception.h"

namespace {

constexpr const char* mt32_suffix = " (MT-32 mode)";
constexpr const char* gm_suffix = " (GMIDI mode)";

// Shortens the text in place and returns true only when it ends in the suffix; otherwise the text
// is unchanged.
bool strip_suffix(std::string& text, const char* suffix)
{
    const size_t length = std::strlen(suffix);
    if (text.size() < length || text.compare(text.size() - length, length, suffix) != 0)
        return false;
    text.erase(text.size() - length);
    return true;
}

class rtmidi_client_t : public midi_osi_backend_t::port_client_t {
public:
    rtmidi_client_t() : out(RtMidi::UNSPECIFIED, "RtMidi Output Client") {}
    uint32_t port_count() override { return out.getPortCount(); }
    std::optional<std::string> port_name(uint32_t index) override
    {
        try {
            return out.getPortName(index);
        } catch (const RtMidiError&) {
            return std::nullopt;
        }
    }
    bool open(uint32_t index) override
    {
        try {
            out.openPort(index, "RtMidi Output");
            return true;
        } catch (const RtMidiError&) {
            return false;
        }
    }
    void send(const uint8_t* bytes, size_t count) override { out.sendMessage(bytes, count); }

private:
    RtMidiOut out;
};

std::unique_ptr<midi_osi_backend_t::port_client_t> open_rtmidi()
{
    // Without a MIDI system (no sequencer device) the client itself fails.
    try {
        return std::make_unique<rtmidi_client_t>();
    } catch (const RtMidiError&) {
        throw zul::string_exception_t("Unable to open the MIDI driver");
    }
}

} // namespace

bool string_starts_with(const std::string& text, const char* prefix)
{
    const size_t length = std::strlen(prefix);
    return text.size() >= length && text.compare(0, length, prefix) == 0;
}

midi_osi_backend_t::midi_osi_backend_t(system_t* machine, bool mt32, const char* name)
    : midi_osi_backend_t(machine, mt32, name, open_rtmidi())
{
}

midi_osi_backend_t::midi_osi_backend_t(system_t* machine, bool mt32, const char* name,
                                       std::unique_ptr<port_client_t> client)
    : midi_host_backend_t(machine, mt32 ? mode_mt32_on_gm : mode_gm)
{
    std::string wanted = name ? name : "";
    // strip_suffix stands first in the condition so that the suffix is removed even for General
    // MIDI music, where it must not select the MT-32 mode.
    if (strip_suffix(wanted, mt32_suffix) && mt32)
        mode = mode_mt32;
    strip_suffix(wanted, gm_suffix);
    const char* blanks = " \r\n\t";
    // An empty or all-blank name gives npos here, which erase would reject as a length only by
    // clamping; the min makes it the whole string.
    wanted.erase(0, std::min(wanted.find_first_not_of(blanks), wanted.size()));
    // For an empty string npos + 1 wraps to 0, which is a valid position to erase from.
    wanted.erase(wanted.find_last_not_of(blanks) + 1);

    std::optional<uint32_t> exact, mt32_port, gm_port;
    const uint32_t count = client->port_count();
    for (uint32_t index = 0; index < count; ++index) {
        const std::optional<std::string> port_name = client->port_name(index);
        if (!port_name)
            continue;
        // An exact match takes precedence over the known names. When several ports share a name,
        // the last index is kept.
        if (*port_name == wanted)
            exact = index;
        else if (string_starts_with(*port_name, "MT-32 Synth Emulator"))
            mt32_port = index;
        else if (string_starts_with(*port_name, "Microsoft GS Wavetable Synth"))
            gm_port = index;
    }
    std::optional<uint32_t> chosen = exact;
    // The emulator port is a fallback for MT-32 music only, and receives it unchanged. The other
    // fallback may be empty too, which the test below turns into the exception.
    if (!chosen && mt32 && mt32_port) {
        chosen = mt32_port;
        mode = mode_mt32;
    } else if (!chosen) {
        chosen = gm_port;
    }
    if (!chosen || !client->open(*chosen))
        throw zul::string_exception_t("Unable to open the MIDI driver");

    std::string shown = client->port_name(*chosen).value_or("Unknown System MIDI device");
    if (mt32)
        shown += mode == mode_mt32 ? mt32_suffix : gm_suffix;
    // The parameter hides the member of the same name, hence this->.
    this->name = shown.c_str();
    // Handed over last: if an earlier step throws, the client is destroyed with the parameter, and
    // this class's destructor, which sends through port, does not run.
    port = std::move(client);
}

midi_osi_backend_t::~midi_osi_backend_t()
{
    // A port that fails now (unplugged, its sequencer gone) must not end the
    // process from a destructor; the port is closed either way.
    try {
        // This has to happen here and not in the base destructor, where port would be gone and
        // send_raw would no longer resolve to this class.
        all_notes_off();
    } catch (const std::exception&) {
    }
}

void midi_osi_backend_t::message(uint32_t word, std::vector<uint8_t>& payload)
{
    std::lock_guard guard(send_lock);
    // System-exclusive data reaches the port only in MT-32 mode and is dropped otherwise. It goes
    // out directly, since volume scaling applies to short messages.
    if (!payload.empty()) {
        if (mode == mode_mt32)
            port->send(payload.data(), payload.size());
        return;
    }
    send_short(word);
}

void midi_osi_backend_t::send_raw(uint32_t word)
{
    const uint8_t bytes[3] = {uint8_t(word), uint8_t(word >> 8), uint8_t(word >> 16)};
    // Program change and channel pressure carry one data byte: C5h & E0h is C0h, so two bytes go
    // out, while 95h gives 80h and sends three.
    port->send(bytes, (bytes[0] & 0xE0) == 0xC0 ? 2 : 3);
}
