/*
 * Plays the FM and PCM voices and sets the CD audio level for FM Towns programs. Port writes and
 * BIOS calls to the FM chip meet in write_register(), which keeps a copy of the registers and
 * queues the write to the generator; PCM calls go to the other generator. The two timers set flags
 * in fm_status that keep the interrupt line raised until the program acknowledges them through the
 * BIOS. install_io() must run before the rest, as it creates both chips.
 */
#include "machine/fmtowns_sound.h"

#include "audio/audio_event.h"
#include "audio/cdda_generator.h"
#include "audio/fmtowns_generator.h"
#include "audio/devices/rf5c68.h"
#include "cpu/i386.h"
#include "dos/cdrom.h"
#include "board/pic.h"
#include "board/system.h"

#include <algorithm>
#include <cmath>

namespace {

// These values are also the flag bits in fm_status, so they can be set and cleared there directly.
constexpr uint8_t timer_a = 1, timer_b = 2;
constexpr uint16_t key_on_register = 0x028;
// The upper four bits of a key-on write switch the channel's four operators; a write with them
// clear is a key off.
constexpr uint16_t all_operators = 0xF0;
constexpr uint8_t fm_channels = 6;
constexpr uint8_t first_pcm_channel = 0x40, pcm_channels = 8;
// PCM play: the sound header in front of the sample bytes.
constexpr uint32_t header_length = 0x0C, header_loop_start = 0x10, header_loop_length = 0x14, header_rate = 0x18,
                   header_size = 0x20;

// Channel c lies in bank c / 3 as chip channel c % 3.
uint16_t register_base(uint8_t channel) { return uint16_t(channel / 3 * 0x100 + channel % 3); }
// The channel as the key-on register numbers it.
uint8_t key_code(uint8_t channel) { return uint8_t(channel / 3 * 4 + channel % 3); }

uint8_t byte_of(uint32_t reg, unsigned n) { return uint8_t(reg >> (8 * n)); }
// Leaves the other three bytes alone: setting byte 0 of 12345678h to 00h gives 12345600h.
void set_byte(uint32_t& reg, unsigned n, uint8_t value)
{
    reg = (reg & ~(0xFFu << (8 * n))) | uint32_t(value) << (8 * n);
}

} // namespace

uint16_t fmtowns_sound_t::level(uint8_t index)
{
    // The table is built once, on the first call. Index 127 gives 256, 47 gives 25 and 0 still
    // gives 6, so silence needs a level of 0 from the caller.
    static const std::array<uint16_t, 128> levels = [] {
        std::array<uint16_t, 128> table{};
        for (int i = 0; i < 128; i++)
            table[i] = uint16_t(std::floor(256.0 * std::pow(10.0, -(127 - i) / 80.0)));
        return table;
    }();
    return levels[index & 0x7F];
}

fmtowns_sound_t::fmtowns_sound_t(system_t& machine) : system(machine) {}

// Defined here because the unique_ptr members can only be destroyed where both chip types are
// complete.
fmtowns_sound_t::~fmtowns_sound_t() = default;

rf5c68_generator_t& fmtowns_sound_t::pcm_generator() { return pcm->generator; }

void fmtowns_sound_t::install_io(i386::i386_t& cpu)
{
    pcm = std::make_unique<rf5c68_t>(system);
    pcm->install_io(cpu);
    fm = std::make_unique<fmtowns_generator_t>(*system.audio);
    // Needs the FM generator created just above, since each of these writes is queued to it.
    write_initial_registers();

    const auto record = [&] {
        i386::i386_handler_t* r = cpu.alloc_handler();
        r->owner = this;
        return r;
    };
    cpu.map_io(0x04D8, 1,
               record()
                   ->set_read8_all<fmtowns_sound_t, &fmtowns_sound_t::read_fm_status>()
                   ->set_write8_all<fmtowns_sound_t, &fmtowns_sound_t::write_fm_address>());
    // Both data ports share one handler: the bank comes from the address written last, not from
    // the data port used.
    i386::i386_handler_t* data = record()->set_write8_all<fmtowns_sound_t, &fmtowns_sound_t::write_fm_data>();
    cpu.map_io(0x04DA, 1, data);
    cpu.map_io(0x04DE, 1, data);
    cpu.map_io(0x04DC, 1, record()->set_write8_all<fmtowns_sound_t, &fmtowns_sound_t::write_fm_address_hi>());
    cpu.map_io(0x04E9, 1, record()->set_read8_all<fmtowns_sound_t, &fmtowns_sound_t::read_sound_intsrc>());

    // The timers are only registered here; they start when the BIOS arms them.
    fm_timer_a = system.timers.add_timer("fm-a", [this](timers_t::id_t, uint64_t) { expire(timer_a); });
    fm_timer_b = system.timers.add_timer("fm-b", [this](timers_t::id_t, uint64_t) { expire(timer_b); });
}

// The register must be below 200h, the size of the copy. Register 1A4h with value 22h is queued as
// 1A422h. The copy matters to pan(), which reads back the bits it has to keep.
void fmtowns_sound_t::write_register(uint16_t reg, uint8_t value)
{
    fm_registers[reg] = value;
    fm->queue_event(uint64_t{reg} << 8 | value);
}

// Makes 4 writes and then 29 for each of 6 channels, 178 in total, the number in
// initial_write_count; the two have to change together.
void fmtowns_sound_t::write_initial_registers()
{
    write_register(0x021, 0x00);
    write_register(0x02C, 0x80);
    write_register(0x02B, 0x00);
    write_register(0x027, 0x30);
    // Per channel, the operator registers 30h-8Ch in register order.
    static constexpr uint8_t operators[24] = {0x01, 0x0A, 0x02, 0x01, 0x1E, 0x32, 0x7F, 0x7F,
                                              0x9C, 0xDC, 0x9C, 0xDC, 0x07, 0x03, 0x14, 0x08,
                                              0x00, 0x03, 0x05, 0x05, 0x55, 0x45, 0x27, 0xA7};
    for (uint8_t c = 0; c < fm_channels; c++) {
        const uint16_t base = register_base(c);
        // A key off, as the operator bits are clear: the channel is silenced before its registers
        // change.
        write_register(key_on_register, key_code(c));
        for (uint8_t i = 0; i < 24; i++)
            write_register(uint16_t(base + 0x30 + 4 * i), operators[i]);
        write_register(base + 0xB0, 0x04);
        write_register(base + 0xB4, 0xC0);
        // These two must follow the table, which has just put 7Fh in both registers.
        write_register(base + 0x48, 0x05);
        write_register(base + 0x4C, 0x00);
    }
}

uint8_t fmtowns_sound_t::read_fm_status(uint32_t) { return fm_status; }
// Storing the byte alone clears bit 8 and so selects bank 0; the other address port sets that bit.
void fmtowns_sound_t::write_fm_address(uint32_t, uint8_t value) { fm_address = value; }
void fmtowns_sound_t::write_fm_address_hi(uint32_t, uint8_t value) { fm_address = uint16_t(0x100 | value); }
// The chip's own timer registers only reach the generator: the program runs
// "fm-a" and "fm-b" through the BIOS.
void fmtowns_sound_t::write_fm_data(uint32_t, uint8_t value) { write_register(fm_address, value); }
uint8_t fmtowns_sound_t::read_sound_intsrc(uint32_t) { return (fm_status & 3) ? 1 : 0; }

// Does not arm the timer again: the next period starts only when the program acknowledges this one
// with AH=17h or 18h.
void fmtowns_sound_t::expire(uint8_t flag)
{
    fm_status |= flag;
    system.pic->set_irq(sound_line, 1);
}

void fmtowns_sound_t::acknowledge(uint8_t flag)
{
    // With both flags set, acknowledging timer A leaves fm_status at 2 and the line stays raised
    // for timer B.
    if (!(fm_status & flag))
        return;
    fm_status &= uint8_t(~flag);
    system.pic->set_irq(sound_line, (fm_status & 3) ? 1 : 0);
}

void fmtowns_sound_t::arm(timers_t::id_t timer, uint64_t period)
{
    // The period counts from this call, not from the last expiry, so the time a program takes to
    // acknowledge adds to the interval.
    system.timers.set_timer(timer, system.host->now() + period, 0);
}

// Timer periods are counts of the chip's 8 MHz clock.
void fmtowns_sound_t::start_timer(uint8_t flag, uint64_t cycles)
{
    // Multiplying first keeps the fraction that dividing first would lose. A timer A count of 0 is
    // 144 * 1024 = 147,456 cycles, or 18.432 ms.
    const uint64_t period = cycles * system.ticks_per_second / fmtowns_generator_t::chip_clock;
    (flag == timer_a ? fm_period_a : fm_period_b) = period;
    arm(flag == timer_a ? fm_timer_a : fm_timer_b, period);
}

// AH selects the function, BL carries the channel or a switch, and DH and DL the values. EDX is
// held by reference because AH=10h and 28h answer in DL. AL returns 0, except that AH=17h, 18h and
// 50h leave EAX untouched.
void fmtowns_sound_t::sound_bios()
{
    i386::i386_t& cpu = *system.cpu;
    uint32_t& eax = cpu.regs[i386::EAX];
    const uint32_t ebx = cpu.regs[i386::EBX];
    const uint32_t ecx = cpu.regs[i386::ECX];
    uint32_t& edx = cpu.regs[i386::EDX];
    const uint8_t function = byte_of(eax, 1), channel = byte_of(ebx, 0);
    const uint8_t dl = byte_of(edx, 0), dh = byte_of(edx, 1);
    switch (function) {
    case 0x00: case 0x08: case 0x21: case 0x44: break;
    case 0x01:
        if (channel >= fm_channels)
            system.fatal_error("Unimplemented key on for PCM voice");
        note_on(channel, dh);
        break;
    case 0x02:
        if (channel >= fm_channels)
            system.fatal_error("Unimplemented key off for PCM voice");
        write_register(key_on_register, key_code(channel));
        break;
    case 0x03: pan(channel, dl); break;
    case 0x04: program_change(channel, dh); break;
    case 0x05: set_voice(channel, dh); break;
    case 0x10: set_byte(edx, 0, fm_status); break;
    case 0x11:
        // Registers of a third bank and above lie outside the chip.
        if (byte_of(ebx, 1) < 2)
            write_register(uint16_t(byte_of(ebx, 1) << 8 | dh), dl);
        break;
    case 0x15:
        // BL of 0 stops the timer and drops a pending expiry; any other value starts it. The timer
        // counts up to 1024, so a higher start value means a shorter period.
        if (channel)
            start_timer(timer_a, 144 * (1024 - uint64_t(ecx & 0x3FF)));
        else {
            system.timers.set_timer(fm_timer_a, timers_t::never, 0);
            acknowledge(timer_a);
        }
        break;
    case 0x16:
        if (channel)
            start_timer(timer_b, 2304 * (256 - uint64_t(ecx & 0xFF)));
        else {
            system.timers.set_timer(fm_timer_b, timers_t::never, 0);
            acknowledge(timer_b);
        }
        break;
    case 0x17:
        // The flag is cleared before the timer is armed again with the period of the last start;
        // with no period set yet, nothing is armed.
        acknowledge(timer_a);
        if (fm_period_a)
            arm(fm_timer_a, fm_period_a);
        return;
    case 0x18:
        acknowledge(timer_b);
        if (fm_period_b)
            arm(fm_timer_b, fm_period_b);
        return;
    // PCM channels are numbered from 40h, so the low three bits give the chip's channel: 42h is
    // channel 2.
    case 0x25: play_pcm(channel & 7, dl); break;
    case 0x27: pcm_generator().queue_event(uint64_t(channel & 7) << 4 | rf5c68_generator_t::ev_key_off); break;
    case 0x28: set_byte(edx, 0, pcm_generator().is_channel_playing(channel & 7) ? 1 : 0); break;
    case 0x43:
        // DH is the left level and DL the right one.
        volumes[channel & 3] = {dh, dl};
        apply_volumes();
        break;
    case 0x46:
        // Despite the name, a set bit lets its source be heard; 0 silences all of them.
        mute_flags = channel;
        apply_volumes();
        break;
    case 0x49:
        // The flags and volumes are kept, so a later nonzero DL brings back the former mix.
        all_muted = dl == 0;
        apply_volumes();
        break;
    case 0x50: return;
    default: system.fatal_error("Unimplemented sound BIOS call: AH=%02X\n", function);
    }
    set_byte(eax, 0, 0);
}

// Note 60 takes F-number 685 (2ADh) and block 60 / 12 - 1 = 4, written as 22h to A4h and ADh to
// A0h.
void fmtowns_sound_t::note_on(uint8_t channel, uint8_t note)
{
    const uint16_t f = note_table[note % 12];
    // Clearing the low two bits cannot change the division by 12, a multiple of four.
    const unsigned octave = note & 0x7C;
    // Blocks run from 0 to 7: notes 0-11 share block 0 with 12-23, and notes from 108 up repeat
    // the pitches of the octave at 96.
    const unsigned block = octave < 12 ? 0 : std::min(octave / 12, 8u) - 1;
    const uint16_t base = register_base(channel);
    // The chip holds the A4h byte until A0h is written, so the high part goes first; the key on
    // comes last so that the note starts at its new pitch.
    write_register(base + 0xA4, uint8_t(block << 3 | f >> 8));
    write_register(base + 0xA0, uint8_t(f));
    write_register(key_on_register, uint8_t(all_operators | key_code(channel)));
}

// 0 is full left, 64 the centre, 127 full right.
void fmtowns_sound_t::pan(uint8_t channel, uint8_t position)
{
    if (channel < fm_channels) {
        const uint16_t reg = register_base(channel) + 0xB4;
        // FM has only three places: left below 64, both sides at 64, right above. The low six bits
        // of the register belong to other settings and are kept from the copy.
        write_register(reg, uint8_t((position >= 64 ? 0x40 : 0) | (position <= 64 ? 0x80 : 0) |
                                    (fm_registers[reg] & 0x3F)));
    } else if (channel >= first_pcm_channel && channel < first_pcm_channel + pcm_channels) {
        // The right level fills the high nibble and the left the low one: position 0 gives 0Fh, 32
        // gives 8Fh, 64 gives FFh and 127 gives F0h.
        const uint8_t right = position < 64 ? uint8_t((position * 4) & 0xF0) : 0xF0;
        const uint8_t left = position <= 64 ? 0x0F : uint8_t(15 - ((position - 65) >> 2));
        pcm_generator().queue_event(uint64_t(uint8_t(right | left)) << 8 | uint64_t(channel & 7) << 4 |
                                    rf5c68_generator_t::ev_pan);
    }
}

void fmtowns_sound_t::program_change(uint8_t channel, uint8_t voice)
{
    // Calls for PCM channels, or for voices past the table, are ignored without an error.
    if (channel >= fm_channels || voice >= fm_voices.size())
        return;
    const voice_t& v = fm_voices[voice];
    const uint16_t base = register_base(channel);
    for (uint8_t i = 0; i < 24; i++)
        write_register(uint16_t(base + 0x30 + 4 * i), v[8 + i]);
    write_register(base + 0xB0, v[32]);
    write_register(base + 0xB4, v[33]);
}

// Only stores the 48 bytes at DS:ESI in the table shared by the FM channels. The sound changes
// when program_change() next selects the voice.
void fmtowns_sound_t::set_voice(uint8_t channel, uint8_t voice)
{
    if (channel >= fm_channels || voice >= fm_voices.size())
        return;
    i386::i386_t& cpu = *system.cpu;
    cpu.memory_read_block(fm_voices[voice].data(), cpu.seg[i386::DS].base + cpu.regs[i386::ESI],
                          uint32_t(fm_voices[voice].size()), false);
}

void fmtowns_sound_t::play_pcm(uint8_t channel, uint8_t volume)
{
    i386::i386_t& cpu = *system.cpu;
    const uint32_t header = cpu.seg[i386::DS].base + cpu.regs[i386::ESI];
    // The length is the guest's: no sample is longer than the memory that
    // holds it, so a wild value cannot ask the host for gigabytes.
    const uint32_t length = std::min(cpu.memory_read<0, 32>(header + header_length), cpu.ram_size);
    const uint32_t loop_start = cpu.memory_read<0, 32>(header + header_loop_start);
    const uint32_t loop_length = cpu.memory_read<0, 32>(header + header_loop_length);
    const uint16_t rate = uint16_t(cpu.memory_read<0, 16>(header + header_rate));
    // A loop is cut at the end of the sample: with length 1000 and start 600, a loop of 900
    // becomes 400. A loop length of 0 is passed on as 0.
    const uint16_t played_loop = loop_length ? uint16_t(std::min(loop_length, length - loop_start)) : 0;

    rf5c68_generator_t& generator = pcm_generator();
    // The 7-bit volume is doubled to 8 bits, 7Fh becoming FEh, and is queued ahead of the key on.
    generator.queue_event(uint64_t(uint8_t(volume * 2)) << 8 | uint64_t(channel) << 4 |
                          rf5c68_generator_t::ev_volume);
    generator.key_on(cpu, channel, header + header_size, length, uint16_t(loop_start), rate, played_loop);
}

void fmtowns_sound_t::apply_volumes()
{
    // Both sides start at 0, so a source that is switched off is truly silent, which level() alone
    // could not give.
    uint16_t left = 0, right = 0;
    if (!all_muted) {
        if (mute_flags & 0x20)
            left = level(volumes[1].left);
        if (mute_flags & 0x10)
            right = level(volumes[1].right);
    }
    cdda_generator_t& cdda = *system.cdrom->get_cdda_generator(true);
    cdda.queue_event(cdda_backend_t::volume_word(left, right));
    cdda.left_volume = left;
    cdda.right_volume = right;
    // FM and PCM are switched fully on or off here, whatever levels the volume pairs hold.
    fm->queue_event(audio_event_t::volume_word(!all_muted && (mute_flags & 0x02) ? 1.0f : 0.0f));
    pcm_generator().queue_event(audio_event_t::volume_word(!all_muted && (mute_flags & 0x01) ? 1.0f : 0.0f));
}
