// The FM Towns sound hardware: the FM chip's ports and start-up registers,
// its timers on line 13, the mixing levels and the sound BIOS.

#include "tests/machine/devices_fixture.h"

#include "audio/cdda_generator.h"
#include "audio/fmtowns_generator.h"
#include "audio/devices/rf5c68.h"
#include "dos/cdrom.h"
#include "machine/fmtowns.h"
#include "tests/audio/wave_probe.h"

#include <cstring>
#include <string>
#include <vector>

namespace machine_test {
namespace {

using i386::EAX;
using i386::EBX;
using i386::ECX;
using i386::EDX;

class fmtowns_sound_test : public devices_fixture_t {
protected:
    static constexpr uint16_t sound_bios = 0x0F04;
    static constexpr uint32_t data_linear = 0x20000;

    // Calls that take a record find it at DS:ESI, set here to 2000h:0, which is data_linear
    // (20000h >> 4 = 2000h). bios() leaves both registers alone, so a test can place its record
    // there and call straight away.
    fmtowns_sound_test()
    {
        config.ramkb = 16384;
        boot(osenv_t::fmtowns);
        cpu().seg[i386::DS].load_real(uint16_t(data_linear >> 4));
        cpu().regs[i386::ESI] = 0;
    }

    i386::i386_t& cpu() { return *machine->cpu; }
    fmtowns_sound_t& sound() { return machine->fmtowns->sound; }
    rf5c68_generator_t& pcm() { return sound().pcm_generator(); }
    cdda_generator_t& cdda() { return *machine->cdrom->get_cdda_generator(true); }
    uint8_t al() { return uint8_t(cpu().regs[EAX]); }
    uint8_t dl() { return uint8_t(cpu().regs[EDX]); }
    bool line_13() { return machine->pic->is_requested(13); }

    // The sound BIOS with AH:AL, BH:BL, CX and DH:DL; the fatal text, or "".
    std::string bios(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
    {
        cpu().regs[EAX] = ax;
        cpu().regs[EBX] = bx;
        cpu().regs[ECX] = cx;
        cpu().regs[EDX] = dx;
        // An unserved function throws out of the hook. Catching it here lets one test try several
        // such calls on the same machine.
        try {
            machine->custom_op(sound_bios);
        } catch (const zul::string_exception_t&) {
            return fatal_message();
        }
        return "";
    }

    // Copies the words under the generator's lock and leaves the events queued, so the caller can
    // compare or replay them without holding the lock.
    static std::vector<uint64_t> words(audio_generator_t& generator)
    {
        std::lock_guard guard(generator.lock);
        std::vector<uint64_t> all;
        for (const audio_event_t& event : generator.events)
            all.push_back(event.word);
        return all;
    }
    static void clear(audio_generator_t& generator)
    {
        std::lock_guard guard(generator.lock);
        generator.events.clear();
    }
    // The FM events queued by one call.
    std::vector<uint64_t> fm_writes_of(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
    {
        // Words left by start-up or by earlier calls go first, so the result is this call's writes
        // alone, in their order.
        clear(*sound().fm);
        EXPECT_EQ(bios(ax, bx, cx, dx), "");
        return words(*sound().fm);
    }
};

TEST_F(fmtowns_sound_test, install_writes_the_start_up_registers_in_order)
{
    const std::vector<uint64_t> fm = words(*sound().fm);
    ASSERT_EQ(fm.size(), fmtowns_sound_t::initial_write_count);
    EXPECT_EQ(std::vector<uint64_t>(fm.begin(), fm.begin() + 5),
              (std::vector<uint64_t>{0x2100, 0x2C80, 0x2B00, 0x2730, 0x2800}));
    // Channel c has its key-off at index 4 + 29c, followed by 28 register writes: channel 1 starts
    // at 33 and channel 3 at 91. The key codes skip 3, so channels 3 to 5 are keyed as 4 to 6.
    EXPECT_EQ(fm[5], 0x3001u);
    EXPECT_EQ(fm[33], 0x2801u);
    // Channel 3 is the first of bank 1.
    EXPECT_EQ(fm[4 + 3 * 29], 0x2804u);
    EXPECT_EQ(fm[5 + 3 * 29], 0x13001u);
    EXPECT_EQ(fm.back(), 0x14E00u);  // channel 5: bank 1, chip channel 2, 4Eh := 00h
    // The shadow keeps the last value of the registers written twice.
    EXPECT_EQ(sound().fm_registers[0x148], 0x05);
    EXPECT_EQ(sound().fm_registers[0x14C], 0x00);
    EXPECT_EQ(sound().fm_registers[0x1B6], 0xC0);
    EXPECT_STREQ(machine->timers.name_of(sound().fm_timer_a), "fm-a");
    EXPECT_STREQ(machine->timers.name_of(sound().fm_timer_b), "fm-b");
    // The 30h written to register 27h at start-up arms no timer.
    EXPECT_EQ(machine->timers.expiry_of(sound().fm_timer_a), timers_t::never);
}

TEST_F(fmtowns_sound_test, the_ports_latch_an_address_and_queue_its_data)
{
    clear(*sound().fm);
    // Ports 04D8h and 04DAh are the address and data of bank 0, 04DCh and 04DEh those of bank 1.
    // An address write queues nothing by itself, so the first four writes give two events.
    out(0x04D8, 0x30);
    out(0x04DA, 0x71);
    out(0x04DC, 0x34);
    out(0x04DE, 0x12);
    // The chip's own timer registers start nothing.
    out(0x04D8, 0x27);
    out(0x04DA, 0x3F);
    EXPECT_EQ(words(*sound().fm), (std::vector<uint64_t>{0x3071, 0x13412, 0x273F}));
    EXPECT_EQ(sound().fm_registers[0x030], 0x71);
    EXPECT_EQ(sound().fm_registers[0x134], 0x12);
    EXPECT_EQ(machine->timers.expiry_of(sound().fm_timer_a), timers_t::never);
    EXPECT_EQ(machine->timers.expiry_of(sound().fm_timer_b), timers_t::never);
    // The data port does not read back the 3Fh just written. Port 04D8h reads as the timer flags,
    // and both it and 04E9h are zero while no timer has expired.
    EXPECT_EQ(in(0x04DA), 0xFF);
    EXPECT_EQ(in(0x04D8), 0x00);
    EXPECT_EQ(in(0x04E9), 0x00);
}

TEST_F(fmtowns_sound_test, note_on_writes_block_and_f_number_then_keys_all_operators)
{
    struct row {
        uint8_t channel, note;
        std::vector<uint64_t> writes;
    };
    // The block is note / 12 - 1, held within 0 to 7, and goes above the top three bits of the
    // F-number. Note 60 has block 4 and F-number 2ADh, so A5h gets 4 << 3 | 2 = 22h and A1h gets
    // ADh. The high byte comes first because the chip latches it until the low byte arrives.
    // Register 28h then gets Fh for the four operators and the channel's key code, 5 for channel
    // 4.
    const row rows[] = {
        {4, 60, {0x1A522, 0x1A1AD, 0x28F5}},  // 685 = 2ADh, block 4
        {4, 64, {0x1A523, 0x1A160, 0x28F5}},  // 864 = 360h
        {0, 11, {0xA405, 0xA00E, 0x28F0}},    // 1294 = 50Eh, block 0
        {1, 120, {0xA53A, 0xA1AD, 0x28F1}},   // block 7
        {2, 127, {0xA63C, 0xA203, 0x28F2}},     // 1027 = 403h
        {5, 255, {0x1A63B, 0x1A22F, 0x28F6}},  // 124 / 12 caps at block 7
    };
    for (const row& r : rows) {
        SCOPED_TRACE(int(r.note));
        // AL goes in as 55h, so the zero expected below has to come from the call.
        EXPECT_EQ(fm_writes_of(0x0155, r.channel, 0, uint16_t(r.note << 8 | 0x33)), r.writes);
        EXPECT_EQ(al(), 0x00);
    }
    // A note-off is the same key register with no operator bits: code 5 alone for channel 4.
    EXPECT_EQ(fm_writes_of(0x0200, 4), (std::vector<uint64_t>{0x2805}));
}

TEST_F(fmtowns_sound_test, the_start_up_voice_sounds_on_the_chip_after_a_note_on)
{
    wave_probe::still_clock_t clock;
    audio_system_t mixer{clock};
    fmtowns_generator_t chip{mixer};
    // Moves the queued writes into a real chip emulation and renders 4410 frames. Clearing the
    // queue afterwards keeps the next replay from repeating them. The chip keeps its state between
    // replays, so the second one needs just the note's own writes.
    const auto replay = [&] {
        for (uint64_t word : words(*sound().fm))
            chip.queue_event(word);
        clear(*sound().fm);
        return wave_probe::pull(mixer, 4410);
    };
    // The first replay carries the start-up registers, which also load the voice that the note
    // below will use.
    const std::vector<float> idle = replay();
    ASSERT_EQ(bios(0x0100, 3, 0, 0x3C00), "");  // channel 3: bank 1
    const std::vector<float> note = replay();
    // Silent channels still leave the DAC's small offset.
    for (int side : {0, 1}) {
        EXPECT_LT(wave_probe::peak(idle, side), 0.02f) << side;
        EXPECT_GT(wave_probe::peak(note, side), 0.1f) << side;
    }
}

TEST_F(fmtowns_sound_test, pcm_key_on_and_off_and_unknown_functions_end_the_run)
{
    struct row {
        uint16_t ax, bx;
        const char* text;
    };
    // FM channels are 0 to 5. Channel 6 already takes the PCM path, as do 40h and 41h, and the run
    // ends there instead of the note being ignored.
    const row rows[] = {
        {0x0100, 6, "Unimplemented key on for PCM voice"},
        {0x0100, 0x41, "Unimplemented key on for PCM voice"},
        {0x0200, 0x40, "Unimplemented key off for PCM voice"},
        {0x0600, 0, "Unimplemented sound BIOS call: AH=06\n"},
        {0x2600, 0, "Unimplemented sound BIOS call: AH=26\n"},
        {0xFF00, 0, "Unimplemented sound BIOS call: AH=FF\n"},
    };
    for (const row& r : rows)
        EXPECT_EQ(bios(r.ax, r.bx), r.text) << std::hex << r.ax;
}

TEST_F(fmtowns_sound_test, pan_sets_the_fm_output_bits_and_the_pcm_levels)
{
    // The low three bits are set first so that the rows can show pan keeping them while it changes
    // bits 7 and 6.
    ASSERT_EQ(bios(0x1100, 0x0000, 0, 0xB407), "");  // B4h := 07h
    const struct {
        uint8_t position;
        uint64_t fm, pcm;
    } rows[] = {
        {0, 0xB487, 0x0F14},
        {63, 0xB487, 0xFF14},
        {64, 0xB4C7, 0xFF14},
        {65, 0xB447, 0xFF14},
        {127, 0xB447, 0xF014},
    };
    // FM can only switch a side on or off: below 64 gives 80h, 64 gives C0h and above gives 40h,
    // so position 0 writes 80h | 07h = 87h. PCM has a level per side, one nibble each: 0Fh at
    // position 0, FFh around the centre and F0h at 127. The lower byte of its word, 14h, is
    // channel 1 and the event code 4.
    for (const auto& r : rows) {
        SCOPED_TRACE(int(r.position));
        EXPECT_EQ(fm_writes_of(0x0300, 0, 0, r.position), std::vector<uint64_t>{r.fm});
        // Restore the low bits for the next row.
        ASSERT_EQ(bios(0x1100, 0x0000, 0, 0xB407), "");
        clear(pcm());
        ASSERT_EQ(bios(0x0300, 0x41, 0, r.position), "");
        EXPECT_EQ(words(pcm()), std::vector<uint64_t>{r.pcm});
    }
    // Channels between the two ranges change nothing.
    clear(pcm());
    EXPECT_EQ(fm_writes_of(0x0300, 0x20, 0, 64), std::vector<uint64_t>{});
    EXPECT_TRUE(words(pcm()).empty());
}

TEST_F(fmtowns_sound_test, a_stored_voice_is_written_by_program_change)
{
    uint8_t* record = cpu().ram + data_linear;
    // Byte i holds A0h + i, so a written value tells which byte of the voice it came from.
    for (uint32_t i = 0; i < 48; i++)
        record[i] = uint8_t(0xA0 + i);
    ASSERT_EQ(bios(0x0500, 1, 0, 0x0900), "");
    EXPECT_EQ(sound().fm_voices[9][47], 0xCF);

    // The writes start at byte 8 of the voice. Six register groups of four operators take bytes 8
    // to 31, and B0h and B4h of the channel take bytes 32 and 33. Write 23 therefore carries byte
    // 31, A0h + 1Fh = BFh, to register 8Dh of bank 1.
    const std::vector<uint64_t> writes = fm_writes_of(0x0400, 4, 0, 0x0900);
    ASSERT_EQ(writes.size(), 26u);
    EXPECT_EQ(writes[0], 0x131A8u);  // bank 1, chip channel 1: 131h := byte 8
    EXPECT_EQ(writes[23], 0x18DBFu);
    EXPECT_EQ(writes[24], 0x1B1C0u);
    EXPECT_EQ(writes[25], 0x1B5C1u);

    // Voices 128 and above and registers of a third bank lie outside the
    // tables: nothing is read, stored or written.
    const auto voices = sound().fm_voices;
    const auto shadow = sound().fm_registers;
    EXPECT_EQ(bios(0x0500, 1, 0, 0x8000), "");
    EXPECT_EQ(al(), 0x00);
    EXPECT_EQ(fm_writes_of(0x0400, 1, 0, 0xFF00), std::vector<uint64_t>{});
    EXPECT_EQ(al(), 0x00);
    EXPECT_EQ(fm_writes_of(0x1100, 0x0200, 0, 0x3012), std::vector<uint64_t>{});
    EXPECT_EQ(sound().fm_voices, voices);
    EXPECT_EQ(sound().fm_registers, shadow);
    // The same call with bank 1 goes through, so the empty result above is due to the bank number.
    EXPECT_EQ(fm_writes_of(0x1100, 0x0100, 0, 0x3012), std::vector<uint64_t>{0x13012});
}

TEST_F(fmtowns_sound_test, timer_periods_follow_the_chips_clock)
{
    // The fake host counts nanoseconds.
    ASSERT_EQ(bios(0x1500, 1, 0), "");
    // Timer A lasts (1024 - CX) steps of 18000 ns, so 0 gives 18432000. Timer B lasts (256 - CX)
    // steps of 288000 ns and uses eight bits: 1FFh counts as FFh, one step.
    EXPECT_EQ(sound().fm_period_a, 18432000u);
    EXPECT_EQ(machine->timers.expiry_of(sound().fm_timer_a), host.time + 18432000u);
    ASSERT_EQ(bios(0x1600, 1, 0), "");
    EXPECT_EQ(sound().fm_period_b, 73728000u);
    ASSERT_EQ(bios(0x1500, 1, 0xFC00 | 0x3FF), "");  // only ten bits count
    EXPECT_EQ(sound().fm_period_a, 18000u);
    ASSERT_EQ(bios(0x1600, 1, 0x01FF), "");
    EXPECT_EQ(sound().fm_period_b, 288000u);
    EXPECT_EQ(machine->timers.period_of(sound().fm_timer_b), 0u);
}

TEST_F(fmtowns_sound_test, an_expiry_holds_line_13_until_acknowledged)
{
    // A count of 3FFh is the shortest period, a single step of 18000 ns.
    ASSERT_EQ(bios(0x1500, 1, 0x3FF), "");
    advance(18000);
    EXPECT_EQ(in(0x04E9), 1);
    EXPECT_EQ(in(0x04D8), 0x01);
    EXPECT_TRUE(line_13());
    ASSERT_EQ(bios(0x1000), "");
    EXPECT_EQ(dl(), 0x01);
    // One-shot: nothing more until the program re-arms it.
    EXPECT_EQ(machine->timers.expiry_of(sound().fm_timer_a), timers_t::never);

    // The flag of timer A is still set when timer B expires, 288000 ns later, so the status reads
    // 03h.
    ASSERT_EQ(bios(0x165A, 1, 0xFF), "");
    advance(2304000 / 8);
    EXPECT_EQ(in(0x04D8), 0x03);
    // AH=17h clears the flag of timer A and arms it again with the period kept from AH=15h. AL
    // comes back unchanged, unlike after a note-on.
    ASSERT_EQ(bios(0x175A), "");
    EXPECT_EQ(al(), 0x5A);
    EXPECT_EQ(in(0x04D8), 0x02);
    EXPECT_TRUE(line_13());  // timer B still holds it
    EXPECT_EQ(machine->timers.expiry_of(sound().fm_timer_a), host.time + 18000);
    ASSERT_EQ(bios(0x1600, 0), "");  // off, and its flag cleared
    EXPECT_EQ(in(0x04E9), 0);
    EXPECT_FALSE(line_13());
    EXPECT_EQ(machine->timers.expiry_of(sound().fm_timer_b), timers_t::never);
    // The period of timer B outlives being switched off: re-arming gives 288000 ns again without a
    // new count.
    ASSERT_EQ(bios(0x18A5), "");  // nothing pending: only re-armed
    EXPECT_EQ(al(), 0xA5);
    EXPECT_EQ(machine->timers.expiry_of(sound().fm_timer_b), host.time + 288000);
    EXPECT_FALSE(line_13());
}

TEST_F(fmtowns_sound_test, levels_and_sources_reach_cd_audio_fm_and_pcm)
{
    EXPECT_EQ(fmtowns_sound_t::level(127), 256);
    EXPECT_EQ(fmtowns_sound_t::level(64), 41);
    // The lowest level is still 6 of 256. Silence comes from the source bits or the master mute,
    // not from a level of 0.
    EXPECT_EQ(fmtowns_sound_t::level(0), 6);

    // All sources are switched on before the queues are cleared, so the levels below are measured
    // without a source held back.
    ASSERT_EQ(bios(0x4600, 0x33), "");
    clear(cdda());
    clear(*sound().fm);
    clear(pcm());
    ASSERT_EQ(bios(0x4300, 0x01, 0, 0x7F40), "");
    // DH is the left level and DL the right one: 7Fh gives 256 and 40h gives 41. The CD event
    // holds left from bit 4, right from bit 16 and the event code 4 in the low bits.
    const uint64_t cd_event = (uint64_t{41} << 16) | (256 << 4) | 4;
    EXPECT_EQ(words(cdda()), std::vector<uint64_t>{cd_event});
    EXPECT_EQ(cdda().left_volume, 256);
    EXPECT_EQ(cdda().right_volume, 41);
    EXPECT_EQ(words(*sound().fm), std::vector<uint64_t>{audio_event_t::volume_word(1.0f)});
    EXPECT_EQ(words(pcm()), std::vector<uint64_t>{audio_event_t::volume_word(1.0f)});

    // Only the CD's right channel and FM.
    clear(cdda());
    clear(pcm());
    // 12h is 33h without bits 0 and 5, which takes away the CD's left channel and PCM. The right
    // level of 41 is kept from the earlier call.
    ASSERT_EQ(bios(0x4600, 0x12), "");
    EXPECT_EQ(words(cdda()), std::vector<uint64_t>{(uint64_t{41} << 16) | 4});
    EXPECT_EQ(words(pcm()), std::vector<uint64_t>{audio_event_t::volume_word(0.0f)});

    // The master mute silences everything, whatever the sources.
    clear(cdda());
    clear(*sound().fm);
    clear(pcm());
    ASSERT_EQ(bios(0x4900, 0, 0, 0), "");
    EXPECT_EQ(words(cdda()), std::vector<uint64_t>{4});
    EXPECT_EQ(words(*sound().fm), std::vector<uint64_t>{audio_event_t::volume_word(0.0f)});
    EXPECT_EQ(words(pcm()), std::vector<uint64_t>{audio_event_t::volume_word(0.0f)});
    ASSERT_EQ(bios(0x4900, 0, 0, 1), "");
    EXPECT_EQ(sound().all_muted, 0);
}

TEST_F(fmtowns_sound_test, pcm_play_hands_the_note_to_the_generator)
{
    struct row {
        uint32_t length, loop_start, loop_length;
        uint16_t played_loop;
    };
    // A loop length of zero means no loop. The third row has 100 - 20 = 80 bytes after its loop
    // start, so 500 becomes 80. In the last row the start 10010h reaches the event as 0010h and
    // the loop as FFF0h.
    const row rows[] = {
        {100, 20, 0, 0},    // plays once
        {100, 20, 50, 50},
        {100, 20, 500, 80},  // cut to what follows the loop start
        {0x20000, 0x10010, 0x20000, 0xFFF0},  // the loop start counts in 16 bits
    };
    uint8_t* header = cpu().ram + data_linear;
    for (const row& r : rows) {
        SCOPED_TRACE(r.loop_length);
        std::memset(header, 0, 32);
        std::memcpy(header + 0x0C, &r.length, 4);
        std::memcpy(header + 0x10, &r.loop_start, 4);
        std::memcpy(header + 0x14, &r.loop_length, 4);
        // The word at 18h is little-endian, 0800h, and turns up unchanged in bits 8 to 23 of the
        // key-on word.
        header[0x18] = 0x00;
        header[0x19] = 0x08;
        for (uint32_t i = 0; i < r.length; i++)
            header[0x20 + i] = uint8_t(i * 7);
        clear(pcm());
        ASSERT_EQ(bios(0x2511, 0x43, 0, 0x9950), "");
        EXPECT_EQ(al(), 0x00);
        // Held until the end of this pass, because the events are read in place. It must be
        // released before clear() takes the same lock on the next one.
        std::lock_guard guard(pcm().lock);
        // The volume event comes before the key-on, so the note starts at its own level.
        ASSERT_EQ(pcm().events.size(), 2u);
        EXPECT_EQ(pcm().events[0].word, 0xA033u);  // 50h * 2, channel 3, volume
        const uint64_t key_on = uint64_t{r.played_loop} << 40 | uint64_t(r.loop_start & 0xFFFF) << 24 |
                                0x0800u << 8 | 3 << 4 | 1;
        EXPECT_EQ(pcm().events[1].word, key_on);
        ASSERT_EQ(pcm().events[1].payload.size(), r.length);
        EXPECT_EQ(0, std::memcmp(pcm().events[1].payload.data(), header + 0x20, r.length));
    }
}

TEST_F(fmtowns_sound_test, a_wild_sample_length_stays_within_guest_memory)
{
    uint8_t* header = cpu().ram + data_linear;
    std::memset(header, 0, 32);
    // A length of FFFFFFFFh is far more than the machine has. The copy is cut to ram_size bytes,
    // and the note is still queued.
    std::memset(header + 0x0C, 0xFF, 4);
    clear(pcm());
    ASSERT_EQ(bios(0x2500, 0x40, 0, 0x7F), "");
    std::lock_guard guard(pcm().lock);
    ASSERT_EQ(pcm().events.size(), 2u);
    EXPECT_EQ(pcm().events[1].payload.size(), cpu().ram_size);
}

TEST_F(fmtowns_sound_test, channel_status_sees_queued_notes)
{
    std::memset(cpu().ram + data_linear, 0, 32);
    cpu().ram[data_linear + 0x0C] = 16;
    // DL goes in as 33h so that a zero shows the call wrote it.
    ASSERT_EQ(bios(0x2800, 0x45, 0, 0x33), "");
    EXPECT_EQ(dl(), 0);
    ASSERT_EQ(bios(0x2500, 0x45, 0, 0x40), "");
    ASSERT_EQ(bios(0x2800, 0x45, 0, 0x33), "");
    // Nothing pulls samples in this test, so the key-on is still waiting in the queue. The status
    // has to count it, or a program asking right after a play call would take the channel for
    // free.
    EXPECT_EQ(dl(), 1);
    ASSERT_EQ(bios(0x2800, 0x44), "");
    EXPECT_EQ(dl(), 0);
    // The stop and the status call reduce the channel number alike: 4Dh and 05h both mean channel
    // 5.
    ASSERT_EQ(bios(0x2700, 0x4D), "");  // BL & 7 is 5
    ASSERT_EQ(bios(0x2800, 0x05, 0, 0x33), "");
    EXPECT_EQ(dl(), 0);
}

TEST_F(fmtowns_sound_test, no_operations_and_the_accumulator)
{
    // These functions are accepted without effect but still clear AL. AH=50h below leaves AL as it
    // was.
    for (uint16_t ax : {0x00AA, 0x08AA, 0x21AA, 0x44AA}) {
        EXPECT_EQ(bios(ax), "");
        EXPECT_EQ(al(), 0x00) << std::hex << ax;
    }
    EXPECT_EQ(bios(0x50AA), "");
    EXPECT_EQ(al(), 0xAA);
}

} // namespace
}  // namespace machine_test
