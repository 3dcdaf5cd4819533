// DirectMusic in-process: packed messages played into the machine's MIDI
// generator, ports with their clocks, the loader's one collection and its
// instruments, and the makers CoCreateInstance calls.

#include "tests/windows/mm/mm_fixture.h"
#include "tests/windows/mm/pitch.h"
#include "tests/windows/mm/recording_port.h"

#include "audio/devices/midi.h"
#include "windows/core/guid.h"
#include "windows/mm/com_object_as.h"
#include "windows/mm/directmusic.h"

#include <gtest/gtest.h>

namespace windows_test {
namespace {

using windows::dm_buffer_t;
using windows::guid_t;

constexpr uint32_t e_invalidarg = 0x80070057, e_nointerface = 0x80004002, e_fail = 0x80004005,
                   e_outofmemory = 0x8007000E;

constexpr guid_t clsid_directmusic{0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
constexpr guid_t iid_idirectmusic{0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};
constexpr guid_t clsid_loader{0xD2AC2892, 0xB39B, 0x11D1, {0x87, 0x04, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};
constexpr guid_t iid_loader{0x2FFAACA2, 0x5DCA, 0x11D2, {0xAF, 0xA6, 0x00, 0xAA, 0x00, 0x24, 0xD8, 0xB6}};
// The loader test copies this into guest memory as 16 raw bytes, so guid_t has to be laid out on
// the host exactly as the guest sees it.
constexpr guid_t guid_default_gm_collection{0xF17E8673, 0xC3B4, 0x11D1, {0x87, 0x0B, 0x00, 0x60, 0x08, 0x93, 0xB1, 0xBD}};

// Each test starts with a General MIDI device and one DirectMusic interface. The helpers hand out
// guest interface pointers; bytes() and references() follow such a pointer to the host object
// behind it.
class dmusic_test : public mm_fixture_t {
protected:
    void SetUp() override
    {
        mm_fixture_t::SetUp();
        machine->midi = new midi_t(*machine, false);
        ASSERT_EQ(p().directmusic_co_create(clsid_directmusic, iid_idirectmusic, at(0x10)), 0u);
        directmusic = read32(at(0x10));
    }
    windows_process_t& p() { return process(); }
    // Each call makes a new port and reuses the out slot at 0x20, so the pointer is read back and
    // returned before the next call overwrites it. The check is an EXPECT because an ASSERT needs
    // a function that returns void.
    uint32_t port()
    {
        EXPECT_EQ(p().IDM_CreatePort(directmusic, 0, 0, at(0x20), 0), 0u);
        return read32(at(0x20));
    }
    uint32_t buffer()
    {
        EXPECT_EQ(p().IDM_CreateMusicBuffer(directmusic, 0, at(0x24), 0), 0u);
        return read32(at(0x24));
    }
    // This is the buffer's live queue, not a copy: a test can cut a message short through it as
    // well as compare what is left.
    std::deque<uint8_t>& bytes(uint32_t self) { return p().com_object_as<dm_buffer_t>(self)->stream.bytes; }
    // Empties the generator's queue, so a second call sees only what was played in between. The
    // events are read and cleared under one hold of the lock, so none can slip in between and be
    // lost. The low 24 bits are the short message, status lowest: 0x403C90 is note on, note 0x3C,
    // velocity 0x40.
    std::vector<uint64_t> sent()
    {
        midi_generator_t& generator = machine->midi->generator;
        const std::lock_guard<std::recursive_mutex> held(generator.lock);
        std::vector<uint64_t> words;
        for (const audio_event_t& event : generator.events)
            words.push_back(event.word & 0xFFFFFF);
        generator.events.clear();
        return words;
    }
    // The pointer has to be live to be turned into a handle, so a test that checks an object is
    // gone saves the handle before the last release.
    int64_t references(uint32_t self) { return p().com_object_of(p().com_object_handle(self))->ref_count; }

    uint32_t directmusic = 0;
};

TEST_F(dmusic_test, pack_appends_two_bytes_for_c0_to_df_and_three_for_the_rest)
{
    // The status is the low byte and the data bytes follow upwards, so 0x00403C90 packs as 90 3C
    // 40. The length goes by the status alone: F8, a single byte on a MIDI wire, still takes 0B 00
    // with it.
    const struct {
        uint32_t message;
        std::deque<uint8_t> bytes;
    } cases[] = {{0x00403C90, {0x90, 0x3C, 0x40}},
                 {0x000005C0, {0xC0, 0x05}},
                 {0x00007FD3, {0xD3, 0x7F}},
                 {0x00000BF8, {0xF8, 0x0B, 0x00}}};
    for (const auto& row : cases) {
        const uint32_t self = buffer();
        EXPECT_EQ(p().IDMB_PackStructured(self, 0, 0, 1, row.message), 0u);
        EXPECT_EQ(bytes(self), row.bytes);
    }
}

// A buffer holds what its description's cbBuffer has room for, 32 bytes a
// message, 64 KiB without a description; a flush empties it.
TEST_F(dmusic_test, a_buffer_holds_what_its_size_allows)
{
    std::memset(host(at(0x80)), 0, 32);
    write32(at(0x80), 32);
    // cbBuffer lies 24 bytes into the description; 64 bytes are room for 64 / 32 = 2 messages.
    write32(at(0x98), 64);
    ASSERT_EQ(p().IDM_CreateMusicBuffer(directmusic, at(0x80), at(0x24), 0), 0u);
    const uint32_t sized = read32(at(0x24));
    EXPECT_EQ(p().IDMB_PackStructured(sized, 0, 0, 1, 0x00403C90), 0u);
    EXPECT_EQ(p().IDMB_PackStructured(sized, 0, 0, 1, 0x000005C0), 0u);
    // The room is counted in 32-byte messages, not in stored bytes: two messages use up all 64
    // although the stream holds only 3 + 2 = 5 bytes. The refused one must leave those 5 as they
    // were.
    EXPECT_EQ(p().IDMB_PackStructured(sized, 0, 0, 1, 0x00403C90), e_outofmemory);
    EXPECT_EQ(bytes(sized).size(), 5u);
    EXPECT_EQ(p().IDMB_Flush(sized), 0u);
    EXPECT_EQ(p().IDMB_PackStructured(sized, 0, 0, 1, 0x00403C90), 0u);
    EXPECT_EQ(bytes(sized), (std::deque<uint8_t>{0x90, 0x3C, 0x40}));

    const uint32_t plain = buffer();
    uint32_t packed = 0;
    // The bound of 4,096 only ends the loop should the buffer never refuse; the expected stop is
    // at 65,536 / 32 = 2,048.
    while (packed < 4096 && p().IDMB_PackStructured(plain, 0, 0, 1, 0x000005C0) == 0)
        ++packed;
    EXPECT_EQ(packed, 0x10000u / 32);
}

TEST_F(dmusic_test, play_consumes_whole_messages_and_keeps_an_unfinished_one)
{
    const uint32_t self = buffer(), out = port();
    p().IDMB_PackStructured(self, 0, 0, 1, 0x00403C90);
    p().IDMB_PackStructured(self, 0, 0, 1, 0x00003E90);
    // The second note on loses its velocity byte, leaving 90 3E, which is too short to send and
    // has to stay at the front of the queue.
    bytes(self).pop_back();
    EXPECT_EQ(p().IDMP_PlayBuffer(out, self), 0u);
    EXPECT_EQ(sent(), (std::vector<uint64_t>{0x403C90}));
    EXPECT_EQ(bytes(self), (std::deque<uint8_t>{0x90, 0x3E}));
    // A port is a live COM object but not a music buffer, so the object's kind is checked and not
    // just the pointer.
    EXPECT_EQ(p().IDMP_PlayBuffer(out, out), e_invalidarg);
    // The flush drops the unfinished 90 3E too; playing an empty buffer then succeeds and sends
    // nothing.
    EXPECT_EQ(p().IDMB_Flush(self), 0u);
    EXPECT_EQ(p().IDMP_PlayBuffer(out, self), 0u);
    EXPECT_TRUE(sent().empty());
}

// A host port hears a played buffer's messages at once, as they were packed.
TEST_F(dmusic_test, a_host_port_receives_the_packed_messages)
{
    // The recorder has to be in place before the play, since the port gets the messages during the
    // call itself.
    const auto sent = record_host_port(*machine);
    const uint32_t self = buffer(), out = port();
    p().IDMB_PackStructured(self, 0, 0, 1, 0x000005C1);
    p().IDMB_PackStructured(self, 0, 0, 1, 0x00403C91);
    EXPECT_EQ(p().IDMP_PlayBuffer(out, self), 0u);
    EXPECT_EQ(*sent, (recording_port_t::record_t{{0xC1, 0x05}, {0x91, 0x3C, 0x40}}));
}

// A4 packed and played sounds at 440 Hz a second in, on OPL and on a
// soundfont, as the sequencer's does.
TEST_F(dmusic_test, a_played_a4_sounds_at_440_hz_on_opl_and_on_a_soundfont)
{
    constexpr uint64_t tps = machine_test::fake_host_t::tps;
    constexpr uint32_t rate = audio_system_t::output_rate;
    for (const bool font : {false, true}) {
        SCOPED_TRACE(font);
        if (font)
            use_sine_font(*machine);
        else
            ASSERT_EQ(machine->midi->generator.backend->name, "oplmidi");
        // Time is moved on, not set, because both passes share one machine: the second must start
        // later than the first.
        space_host.time += tps;
        pull_left(*machine->audio, space_host.time, tps, 1024);
        const uint32_t self = buffer(), out = port();
        // The program change comes before the note so that the note sounds with it: program 1 for
        // the soundfont, program 0 for OPL.
        p().IDMB_PackStructured(self, 0, 0, 1, font ? 0x000001C0 : 0x000000C0);
        // Note 0x45 is 69, the A above middle C, at full velocity 0x7F.
        p().IDMB_PackStructured(self, 0, 0, 1, 0x007F4590);
        EXPECT_EQ(p().IDMP_PlayBuffer(out, self), 0u);
        // 1.1 seconds are pulled so that the 4,096 frames measured from one second in, plus the
        // longest lag of 200, still fit. The tolerance of 4.4 Hz is one percent.
        const std::vector<float> left = pull_left(*machine->audio, space_host.time, tps, rate * 11 / 10);
        EXPECT_NEAR(strongest_frequency(left, rate, 4096, 50, 200, rate), 440.0, 4.4);
        // No note off was packed, so the OPL pass's note would otherwise sound on into the
        // soundfont pass.
        machine->midi->generator.all_notes_off();
    }
}

TEST_F(dmusic_test, without_a_midi_device_the_bytes_wait)
{
    // The pointer must be cleared along with the delete, since a null midi is how the machine
    // shows it has no device. The play still reports success, but takes nothing from the buffer.
    delete machine->midi;
    machine->midi = nullptr;
    const uint32_t self = buffer(), out = port();
    p().IDMB_PackStructured(self, 0, 0, 1, 0x00403C90);
    EXPECT_EQ(p().IDMP_PlayBuffer(out, self), 0u);
    EXPECT_EQ(bytes(self).size(), 3u);
}

TEST_F(dmusic_test, each_port_has_its_own_clock)
{
    const uint32_t first = port(), second = port();
    EXPECT_EQ(p().IDMP_GetLatencyClock(first, at(0x30)), 0u);
    EXPECT_EQ(p().IDMP_GetLatencyClock(second, at(0x34)), 0u);
    EXPECT_NE(read32(at(0x30)), read32(at(0x34)));
    EXPECT_EQ(p().IDMP_GetLatencyClock(first, at(0x38)), 0u);
    EXPECT_EQ(read32(at(0x38)), read32(at(0x30)));
    // One more than the two references handed out for the first port's clock, so a caller
    // releasing both does not destroy it.
    EXPECT_EQ(references(read32(at(0x30))), 3);
    // The time in 100 ns, through any pointer.
    advance_ticks(machine_test::fake_host_t::tps);
    EXPECT_EQ(p().IRC_GetTime(0, at(0x40)), 0u);
    const uint64_t before = uint64_t(read32(at(0x40))) | uint64_t(read32(at(0x44))) << 32;
    // A thousandth of a second is 10,000 units of 100 ns. The second reading goes through a port's
    // pointer and the first through null, yet both are on the same time line.
    advance_ticks(machine_test::fake_host_t::tps / 1000);
    EXPECT_EQ(p().IRC_GetTime(first, at(0x40)), 0u);
    const uint64_t after = uint64_t(read32(at(0x40))) | uint64_t(read32(at(0x44))) << 32;
    EXPECT_EQ(after - before, 10000u);
    EXPECT_EQ(p().IDM_GetDefaultPort(directmusic, at(0x50)), 0u);
    const uint8_t port_guid[16] = {0x78, 0x56, 0x34, 0x12, 0xBC, 0x9A, 0xF0, 0xDE,
                                   0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0x04};
    EXPECT_EQ(std::memcmp(host(at(0x50)), port_guid, 16), 0);
}

TEST_F(dmusic_test, the_loader_gives_the_default_collection_and_reuses_instruments)
{
    EXPECT_EQ(p().directmusic_co_create(clsid_loader, iid_idirectmusic, at(0x10)), e_nointerface);
    ASSERT_EQ(p().directmusic_co_create(clsid_loader, iid_loader, at(0x10)), 0u);
    const uint32_t loader = read32(at(0x10));
    const uint32_t desc = at(0x1000);
    std::memset(host(desc), 0, 848);
    std::memcpy(host(desc + 8), &guid_default_gm_collection, 16);
    // The GUID is already in the description, but the valid-data word at offset 4 is still 0, so
    // it does not count. Setting bit 0 there makes the same request succeed.
    EXPECT_EQ(p().IDML_GetObject(loader, desc, at(0x60), at(0x70)), e_fail);
    write32(desc + 4, 1);
    EXPECT_EQ(p().IDML_GetObject(loader, desc, at(0x60), at(0x70)), 0u);
    const uint32_t collection = read32(at(0x70));
    EXPECT_EQ(p().IDMC_GetInstrument(collection, 0, at(0x74)), 0u);
    EXPECT_EQ(p().IDMC_GetInstrument(collection, 0, at(0x78)), 0u);
    const uint32_t instrument = read32(at(0x74));
    EXPECT_EQ(read32(at(0x78)), instrument);
    // Saved now, because the pointer can no longer be resolved once the instrument is gone.
    const uint32_t handle = p().com_object_handle(instrument);
    EXPECT_EQ(references(instrument), 3);
    // The result is 0 although references remain, so it cannot be read as the remaining count.
    EXPECT_EQ(p().IDMI_Release(instrument), 0u);
    EXPECT_EQ(p().IDMI_Release(instrument), 0u);
    // The collection's own reference goes with the collection.
    EXPECT_EQ(p().IDMC_Release(collection), 0u);
    EXPECT_EQ(p().com_object_of(handle), nullptr);
}

TEST_F(dmusic_test, set_direct_sound_checks_both_handles)
{
    // A null DirectSound is accepted, while anything else has to be a DirectSound object.
    EXPECT_EQ(p().IDM_SetDirectSound(directmusic, 0, 0), 0u);
    ASSERT_EQ(p().DirectSoundCreate(0, at(0x80), 0), 0u);
    const uint32_t directsound = read32(at(0x80));
    EXPECT_EQ(p().IDM_SetDirectSound(directmusic, directsound, 0), 0u);
    // The last argument is a window handle. A COM object's handle is a valid handle of the wrong
    // type and is refused.
    EXPECT_EQ(p().IDM_SetDirectSound(directmusic, directsound, p().com_object_handle(directsound)), e_invalidarg);
    EXPECT_EQ(p().IDM_SetDirectSound(directmusic, directmusic, 0), e_invalidarg);
    EXPECT_EQ(p().IDM_Release(directmusic), 0u);
}

} // namespace
} // namespace windows_test
