/*
 * Cuts whole MIDI messages from a byte queue and hands each to a callback as a packed word, with
 * system exclusive bytes as payload. parse_stream repeats take_message until something is queued
 * or the input runs short, and a partial message stays in the stream for the next call. In the
 * modes that model an MT-32, exclusive messages with manufacturer byte 41h go to the patch table
 * instead, and program_change reads that table to choose programs and enable channels. The table
 * belongs to the parser, so all its streams share it.
 */
#include "audio/midi_parser.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "audio/midi_backend.h"

// Indexed by timbre, group * 64 + number: timbre 112, the timpani, gives program 47.
const uint8_t midi_parser_t::mt32_to_gm[128] = {
    0,   1,   0,   2,   4,   4,   5,   3,   16,  17,  18,  16,  16,  19,  20,  21,
    6,   6,   6,   7,   7,   7,   8,   112, 62,  62,  63,  63,  38,  38,  39,  39,
    88,  54,  52,  98,  97,  99,  14,  54,  102, 96,  53,  102, 81,  100, 14,  80,
    48,  48,  49,  45,  41,  40,  42,  42,  43,  46,  45,  24,  25,  28,  27,  104,
    32,  32,  34,  33,  36,  37,  35,  35,  79,  73,  72,  72,  74,  75,  64,  65,
    66,  67,  71,  71,  68,  69,  70,  22,  56,  59,  57,  57,  60,  60,  58,  61,
    61,  11,  11,  98,  14,  9,   14,  13,  12,  107, 107, 77,  78,  78,  76,  76,
    47,  117, 127, 118, 118, 116, 116, 119, 115, 112, 55,  124, 123, 0,   14,  117,
};

namespace {

bool models_mt32(uint8_t mode)
{
    return mode == midi_backend_t::mode_mt32_on_gm || mode == midi_backend_t::mode_mt32_font;
}

// Data bytes each system common message carries (F1h-F7h).
uint8_t system_common_length(uint8_t status)
{
    return status == 0xF2 ? 2 : status == 0xF1 || status == 0xF3 ? 1 : 0;
}

} // namespace

midi_parser_t::midi_parser_t(queue_t queue_event) : queue(std::move(queue_event))
{
    // Patch n starts out as timbre n: patch 70 is group 1, number 6, and 1 * 64 + 6 is 70 again.
    for (uint32_t i = 0; i < 128; ++i) {
        std::memset(patches[i], 0, sizeof patches[i]);
        patches[i][0] = uint8_t(i / 64);
        patches[i][1] = uint8_t(i % 64);
        patches[i][4] = 2;  // bender range
    }
}

bool midi_parser_t::parse_stream(midi_stream_t& stream, uint8_t mode)
{
    for (;;) {
        // A dropped message has removed at least one byte, so the loop ends.
        switch (take_message(stream, mode)) {
        case step_t::wait: return false;
        case step_t::queued: return true;
        case step_t::dropped: break;
        }
    }
}

midi_parser_t::step_t midi_parser_t::take_message(midi_stream_t& stream, uint8_t mode)
{
    std::deque<uint8_t>& bytes = stream.bytes;
    for (;;) {
        if (bytes.empty())
            return step_t::wait;
        const uint8_t front = bytes.front();
        if (front >= 0xF8) {
            bytes.pop_front();
        } else if (front & 0x80) {
            break;
        } else if (stream.running_status & 0x80) {
            // The running status goes back into the queue as a real byte: with 90h running, 3Ch
            // 64h becomes 90h 3Ch 64h. If the message is still incomplete, its status then stays
            // in front for the next call.
            bytes.push_front(stream.running_status);
            break;
        } else {
            // A data byte with no status to belong to is discarded.
            bytes.pop_front();
        }
    }

    const uint8_t status = bytes.front();
    if (status == 0xF0) {
        stream.running_status = 0;
        return take_sysex(stream, mode);
    }
    const bool system_common = status > 0xF0;
    const uint8_t kind = status >> 4;
    uint8_t needed;
    if (system_common) {
        stream.running_status = 0;
        needed = system_common_length(status);
    } else {
        stream.running_status = status;
        needed = kind == 0xC || kind == 0xD ? 1 : 2;
    }

    uint8_t data[2] = {0, 0};
    uint8_t got = 0;
    size_t i = 1;
    while (got < needed) {
        // The bytes stay queued, and the next call starts again from the status.
        if (i >= bytes.size())
            return step_t::wait;
        const uint8_t byte = bytes[i];
        // Real-time bytes may fall inside a message; they are taken out so that the data bytes are
        // adjacent.
        if (byte >= 0xF8) {
            bytes.erase(bytes.begin() + std::ptrdiff_t(i));
        } else if (byte & 0x80) {
            // Cut short by the next status: the start is lost.
            bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(i));
            return step_t::dropped;
        } else {
            data[got++] = byte;
            ++i;
        }
    }
    bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(i));
    if (system_common)
        return step_t::dropped;

    const uint8_t channel = status & 0x0F;
    // The channel's last program change chose a timbre that is not melodic, so its note-ons are
    // held back.
    if (kind == 0x9 && models_mt32(mode) && !channel_enabled[channel])
        return step_t::dropped;
    if (kind == 0xC && models_mt32(mode)) {
        return program_change(status, data[0], mode) ? step_t::queued : step_t::dropped;
    }
    queue(status | uint32_t(data[0]) << 8 | uint32_t(data[1]) << 16, {});
    return step_t::queued;
}

midi_parser_t::step_t midi_parser_t::take_sysex(midi_stream_t& stream, uint8_t mode)
{
    std::deque<uint8_t>& bytes = stream.bytes;
    // Resumes where the last call stopped, so a long message arriving in pieces is not scanned
    // again from its start. Index 0 is the F0h itself.
    size_t i = std::max<size_t>(stream.sysex_scanned, 1);
    for (;;) {
        if (i >= bytes.size()) {
            stream.sysex_scanned = i;
            return step_t::wait;
        }
        const uint8_t byte = bytes[i];
        if (byte >= 0xF8) {
            bytes.erase(bytes.begin() + std::ptrdiff_t(i));
            continue;
        }
        if (byte == 0xF7)
            break;
        // At a status byte i is not advanced, so that byte survives the erase and begins the next
        // message.
        if (byte & 0x80 || ++i >= max_sysex) {
            // Unterminated or too long: its data up to the next status goes
            // too, as the running status is cleared.
            bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(i));
            stream.sysex_scanned = 0;
            return step_t::dropped;
        }
    }
    std::vector<uint8_t> message(bytes.begin(), bytes.begin() + std::ptrdiff_t(i + 1));
    bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(i + 1));
    stream.sysex_scanned = 0;

    if (message.size() < 2 || message[1] != 0x41) {
        queue(0xF0, std::move(message));
        return step_t::queued;
    }
    // The MT-32 model keeps the patch data for itself, as the back end would not understand these
    // messages.
    if (models_mt32(mode)) {
        update_patches(message);
        return step_t::dropped;
    }
    queue(0x41F0, std::move(message));
    return step_t::queued;
}

// Turns one MT-32 program change into a program change and six controllers, or into nothing when
// the timbre is not melodic. With the initial table, program 70 becomes 70 for an MT-32 font and
// 35 for a General MIDI one.
bool midi_parser_t::program_change(uint8_t status, uint8_t program, uint8_t mode)
{
    const uint8_t channel = status & 0x0F;
    const uint8_t* patch = patches[program & 0x7F];
    const uint8_t group = patch[0] & 3;
    // Only groups A and B are melodic timbres.
    channel_enabled[channel] = group < 2;
    if (group >= 2)
        return false;
    const uint8_t index = uint8_t(group * 64 + patch[1] % 64);
    const uint8_t gm = mode == midi_backend_t::mode_mt32_font ? index : mt32_to_gm[index];
    const uint32_t control = 0xB0u | channel;
    queue((0xC0u | channel) | uint32_t(gm) << 8, {});
    // Pitch-bend range through RPN 0, deselected again, then the reverb send.
    const uint8_t sequence[6][2] = {{0x64, 0x00}, {0x65, 0x00}, {0x06, patch[4]},
                                    {0x64, 0x7F}, {0x65, 0x7F}, {0x5B, patch[6]}};
    // The order matters: RPN 0 must be selected before data entry and deselected after it, or
    // later data entry would change the bend range.
    for (const auto& [controller, value] : sequence)
        queue(control | uint32_t(controller) << 8 | uint32_t(value) << 16, {});
    return true;
}

// Every byte between F0h and F7h is a data byte (the framing ends a message
// at any status byte), so the addresses below stay within their 7-bit range.
void midi_parser_t::update_patches(const std::vector<uint8_t>& message)
{
    // Ten bytes are the frame alone: F0h, four header bytes, three address bytes, checksum and
    // F7h.
    if (message.size() < 10 || message[2] != 0x10 || message[3] != 0x16 || message[4] != 0x12)
        return;
    // Each address byte adds 7 bits: 05h 00h 00h is 14000h, where the patch table starts, and 05h
    // 07h 7Fh is 143FFh.
    const uint32_t address = uint32_t(message[5]) << 14 | uint32_t(message[6]) << 7 | message[7];
    const size_t data_end = message.size() - 2;  // checksum and F7h
    if (address >= 0x14000 && address <= 0x143FF) {
        uint8_t* memory = &patches[0][0];
        // A write may begin in the middle of an entry and run over several; what passes the end of
        // the table is ignored.
        for (size_t k = 8, offset = address - 0x14000; k < data_end && offset < sizeof patches; ++k, ++offset)
            memory[offset] = message[k];
    } else if (address >= 0x20000 && message[5] <= 9) {
        char timbre_name[10] = {};
        for (size_t k = 8; k < data_end && k < 18; ++k)
            timbre_name[k - 8] = char(message[k]);
        // The first address byte is 8 or 9 here, so the highest address is 27FFFh and the index
        // stays within 0 to 127.
        uint8_t* entry = patches[(address - 0x20000) >> 8];
        // These two named timbres are pointed at built-in basses: group 1, number 3 is timbre 67,
        // program 33 in General MIDI, and number 2 is timbre 66, program 34.
        if (std::memcmp(timbre_name, "LeshBass", 8) == 0) {
            entry[0] = 1;
            entry[1] = 3;
        } else if (std::memcmp(timbre_name, "ReggaeBass", 10) == 0) {
            entry[0] = 1;
            entry[1] = 2;
        }
    }
}

void midi_parser_t::all_notes_off(uint8_t mode)
{
    // A stream of its own leaves a half-received guest message untouched. Each pass adds one
    // complete controller message, so a single parse_stream call queues it: 32 in all, with 7Bh
    // before 78h on each channel.
    midi_stream_t stream;
    for (uint8_t channel = 0; channel < 16; ++channel) {
        for (uint8_t controller : {0x7B, 0x78}) {
            stream.bytes.insert(stream.bytes.end(), {uint8_t(0xB0 | channel), controller, 0x01});
            parse_stream(stream, mode);
        }
    }
}
