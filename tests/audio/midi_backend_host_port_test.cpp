/*
 * Checks the backend that plays through a host MIDI port, using a fake client that records which
 * port is opened and what is sent. A configured name selects the port and the mode, and the mode
 * decides whether exclusive messages pass. Volume messages are rescaled on the way out. The
 * recording belongs to the test and the backend's client only refers to it, so it can be read
 * while the backend lives and after it is gone.
 */
#include "audio/midi_backend_host_port.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

#include "audio/audio_event.h"
#include "lib/exception.h"

namespace {

using bytes_t = std::vector<uint8_t>;

struct fake_ports_t {
    // An empty entry is a port whose name cannot be read; it still takes up an index.
    std::vector<std::optional<std::string>> names;
    // Stays empty until a port is tried.
    std::optional<uint32_t> opened;
    bool refuse_open = false;
    bool fail_send = false;
    std::vector<bytes_t> sent;
};

fake_ports_t ports_named(std::vector<std::optional<std::string>> names)
{
    fake_ports_t ports;
    ports.names = std::move(names);
    return ports;
}

// Ports named by the fixture; everything sent is recorded.
struct fake_client_t : midi_osi_backend_t::port_client_t {
    explicit fake_client_t(fake_ports_t& ports) : ports(ports) {}
    uint32_t port_count() override { return uint32_t(ports.names.size()); }
    std::optional<std::string> port_name(uint32_t index) override { return ports.names[index]; }
    bool open(uint32_t index) override
    {
        // Noted before the answer, so a refused port is recorded as well.
        ports.opened = index;
        return !ports.refuse_open;
    }
    void send(const uint8_t* bytes, size_t count) override
    {
        if (ports.fail_send)
            throw std::runtime_error("port gone");
        ports.sent.emplace_back(bytes, bytes + count);
    }
    // Owned by the test and must outlive the backend, whose destructor may still send.
    fake_ports_t& ports;
};

std::unique_ptr<midi_osi_backend_t> open(fake_ports_t& ports, bool mt32, const char* name)
{
    return std::make_unique<midi_osi_backend_t>(nullptr, mt32, name, std::make_unique<fake_client_t>(ports));
}

std::string open_error(fake_ports_t& ports, bool mt32, const char* name)
{
    try {
        open(ports, mt32, name);
    } catch (const zul::string_exception_t& error) {
        return error.what();
    }
    // Reached only when the port opened, so an empty text means success.
    return "";
}

TEST(midi_osi_backend, port_matching)
{
    struct case_t {
        std::vector<std::optional<std::string>> names;
        bool mt32;
        const char* configured;
        uint32_t opened;
        uint8_t mode;
        const char* name;
    } cases[] = {
        {{"A", "X"}, true, "X (MT-32 mode)", 1, midi_backend_t::mode_mt32, "X (MT-32 mode)"},
        {{"X"}, true, " X\t", 0, midi_backend_t::mode_mt32_on_gm, "X (GMIDI mode)"},
        {{"X"}, false, "X (GMIDI mode)", 0, midi_backend_t::mode_gm, "X"},
        {{"A", "MT-32 Synth Emulator", "B"}, true, "gone", 1, midi_backend_t::mode_mt32, "MT-32 Synth Emulator (MT-32 mode)"},
        {{"MT-32 Synth Emulator", "Microsoft GS Wavetable Synth 1"}, false, "gone", 1, midi_backend_t::mode_gm,
         "Microsoft GS Wavetable Synth 1"},
        {{"Microsoft GS Wavetable Synth 1", std::nullopt, "Microsoft GS Wavetable Synth 2"}, false, "", 2,
         midi_backend_t::mode_gm, "Microsoft GS Wavetable Synth 2"},
    };
    // Blanks around the configured name and a mode suffix are ignored when ports are matched; the
    // suffix \" (MT-32 mode)\" also selects that mode. When no port matches, an MT-32 emulator
    // port is taken for MT-32 and a Microsoft synth for GM. With two of the latter, at 0 and 2,
    // the later one is opened, past the unnamed port between them.
    for (const case_t& c : cases) {
        fake_ports_t ports = ports_named(c.names);
        auto backend = open(ports, c.mt32, c.configured);
        EXPECT_EQ(ports.opened, c.opened) << c.configured;
        EXPECT_EQ(backend->mode, c.mode) << c.configured;
        EXPECT_STREQ(backend->name.c_str(), c.name);
    }
}

TEST(midi_osi_backend, open_failures)
{
    fake_ports_t none;
    // No ports at all, no port of that name or known kind, and a port that refuses to open all end
    // in the same error.
    EXPECT_EQ(open_error(none, false, "X"), "Unable to open the MIDI driver");
    fake_ports_t other = ports_named({"A"});
    EXPECT_EQ(open_error(other, false, "X"), "Unable to open the MIDI driver");
    fake_ports_t refusing = ports_named({"X"});
    refusing.refuse_open = true;
    EXPECT_EQ(open_error(refusing, false, "X"), "Unable to open the MIDI driver");

    // Without an ALSA sequencer RtMidi fails at the client; with one, the
    // port name is not there. Either way the same error.
    try {
        midi_osi_backend_t real(nullptr, false, "No Such Port 1234");
        FAIL() << "opened a port that does not exist";
    } catch (const zul::string_exception_t& error) {
        EXPECT_STREQ(error.what(), "Unable to open the MIDI driver");
    }
}

TEST(midi_osi_backend, volume_scale)
{
    fake_ports_t ports = ports_named({"X"});
    auto backend = open(ports, false, "X");
    float out[2] = {};
    struct case_t {
        float gain;
        uint8_t channel_volume;
        uint8_t sent;
    } cases[] = {{1.0f, 127, 126}, {1.0f, 100, 99}, {0.0625f, 100, 49}, {0.0f, 100, 0}, {4.0f, 100, 127}};
    // Gain 1.0 lies a little below full scale, so 100 goes out as 99. The curve is not linear:
    // gain 0.0625 sends 49, about half, and not 6. Gain 4.0 stops at 127, the largest MIDI value.
    for (const case_t& c : cases) {
        backend->volumes.channel_volume[3] = c.channel_volume;
        // No real gain is negative, so the next generate sees a change and sends all 16 channel
        // volumes again.
        backend->volumes.last_volume = -1.0f;
        ports.sent.clear();
        backend->generate(out, 1, c.gain);
        ASSERT_EQ(ports.sent.size(), 16u);
        EXPECT_EQ(ports.sent[3], (bytes_t{0xB3, 0x07, c.sent})) << c.gain;
    }
    ports.sent.clear();
    // The same gain as in the last case sends nothing, and the audio buffer stays as it was.
    backend->generate(out, 1, 4.0f);
    EXPECT_TRUE(ports.sent.empty());
    EXPECT_EQ(out[0], 0.0f);

    // A game's volume is scaled on the way and remembered unscaled.
    backend->generate(out, 1, 1.0f);
    ports.sent.clear();
    std::vector<uint8_t> none;
    // The word holds the message low byte first: B5h, 07h, 64h, which is volume 100 for channel 5.
    backend->message(0x6407B5, none);
    EXPECT_EQ(ports.sent, (std::vector<bytes_t>{{0xB5, 0x07, 99}}));
    EXPECT_EQ(backend->volumes.channel_volume[5], 100);
}

TEST(midi_osi_backend, messages)
{
    fake_ports_t ports = ports_named({"X"});
    auto backend = open(ports, true, "X");
    // Low byte first again: 05C2h is sent as the two bytes C2 05, and 403C90h as 90 3C 40.
    audio_event_t program(0, 0x05C2), note(0, 0x403C90);
    audio_event_t sysex(0, 0x41F0, std::vector<uint8_t>{0xF0, 0x41, 0xF7});
    EXPECT_TRUE(backend->immediate(program));
    EXPECT_TRUE(backend->immediate(note));
    EXPECT_TRUE(backend->immediate(sysex));  // dropped: not an MT-32 port
    EXPECT_EQ(ports.sent, (std::vector<bytes_t>{{0xC2, 0x05}, {0x90, 0x3C, 0x40}}));

    fake_ports_t mt32_ports = ports_named({"X"});
    // The suffix makes this an MT-32 port, so the same exclusive message now passes, with its
    // bytes taken from the event's data.
    auto mt32 = open(mt32_ports, true, "X (MT-32 mode)");
    mt32->immediate(sysex);
    EXPECT_EQ(mt32_ports.sent, (std::vector<bytes_t>{{0xF0, 0x41, 0xF7}}));

    ports.sent.clear();
    backend->all_notes_off();
    // Two controllers on each of 16 channels: 7Bh for all notes off and 78h for all sound off.
    ASSERT_EQ(ports.sent.size(), 32u);
    EXPECT_EQ(ports.sent[0], (bytes_t{0xB0, 0x7B, 0x01}));
    EXPECT_EQ(ports.sent[31], (bytes_t{0xBF, 0x78, 0x01}));

    // A send that fails while playing reaches the caller; on destruction it
    // is swallowed, so the port still closes.
    ports.fail_send = true;
    EXPECT_THROW(backend->immediate(note), std::runtime_error);
    backend.reset();
}

TEST(midi_osi_backend, concurrent_senders)
{
    fake_ports_t ports = ports_named({"X"});
    auto backend = open(ports, false, "X");
    // Three threads send at once: notes from one, volumes from another, note-offs from this one.
    // The fake appends to a plain vector without a lock, so the count comes out right only if the
    // backend lets one sender through at a time.
    std::thread emulation([&] {
        for (int i = 0; i < 500; ++i) {
            audio_event_t note(0, 0x403C90);
            backend->immediate(note);
        }
    });
    std::thread audio([&] {
        float out[2];
        for (int i = 0; i < 500; ++i)
            backend->generate(out, 1, i % 2 ? 1.0f : 0.5f);
    });
    for (int i = 0; i < 20; ++i)
        backend->all_notes_off();
    // Both threads must have ended before the recording is read.
    emulation.join();
    audio.join();
    // The gain alternates between 0.5 and 1.0, so each generate call sends all 16 volumes: 500 +
    // 8000 + 640 = 9140 messages.
    EXPECT_EQ(ports.sent.size(), 500u + 500u * 16u + 20u * 32u);
    for (const bytes_t& message : ports.sent)
        EXPECT_EQ(message[0] & 0x80, 0x80);
}

} // namespace
