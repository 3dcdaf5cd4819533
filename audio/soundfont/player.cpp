/*
 * Turns MIDI channel messages into changes of channel state and of sounding notes, and mixes a
 * channel's voices on request. dispatch() routes each message; a note on takes a record from the
 * pool, appends it to the channel and starts its voices, while controller changes are stored on
 * the channel and copied to the voices by a refresh. Key-ups and pedals meet in the note flags,
 * which decide whether a release happens now or later. render() returns a note to the pool once it
 * is neither held nor sounding.
 */
#include "audio/soundfont/player.h"

#include <algorithm>

#include "audio/soundfont/reader.h"

namespace zul::soundfont {

using namespace internal;

namespace {

// Stands for a bank that is not compared at all.
constexpr uint16_t any_bank = 0xFFFF;

// The channel controller entries a control change may store (indexed like
// `controllers`): every MIDI controller, and the general controllers that
// the player itself writes.
constexpr bool stored_controller(uint32_t index)
{
    // Entries from ctl::midi upwards are the 128 MIDI controllers; below it only the listed ones
    // may be written from a message.
    if (index >= ctl::midi)
        return index < controller_count;
    switch (index) {
    case 2: case 3: case 10: case 13: case 14: case 16: case 46: return true;
    default: return false;
    }
}

uint8_t& midi_controller(channel_t& channel, uint32_t number)
{
    return channel.controllers[ctl::midi + number];
}

// The null selection, 127 in both controllers, gives 16383, so data entry after it does not touch
// the pitch-wheel sensitivity.
uint32_t selected_rpn(channel_t& channel)
{
    return midi_controller(channel, 101) * 128u + midi_controller(channel, 100);
}

// Everything but the note-on key, velocity and "no controller" entries,
// which note start set on the voice.
void copy_channel_controllers(const channel_t& channel, player_instrument_t& voice)
{
    // 46 and 48 are the fine parts of 14 and 16, which modulator evaluation reads 32 entries above
    // the coarse value.
    for (uint32_t index : {10u, 13u, 14u, 16u, 46u, 48u})
        voice.controllers[index] = channel.controllers[index];
    std::copy(channel.controllers + ctl::midi, channel.controllers + controller_count, voice.controllers + ctl::midi);
}

} // namespace

player_t::player_t(uint32_t channel_count) : channels(channel_count)
{
    for (uint32_t i = 0; i < channel_count && i < 16; ++i) {
        if (i != drum_channel && !channels[i].bank_fixed)
            channels[i].program = 1;
    }
    if (channel_count > drum_channel) {
        channel_t& drums = channels[drum_channel];
        // A fixed bank makes note starts compare the bank as well as the program, and makes
        // program changes ignored.
        drums.bank_fixed = 1;
        drums.program = 0;
        drums.bank = 128;
    }
}

player_t::~player_t() = default;

void player_t::dispatch(uint8_t status, uint8_t data1, uint8_t data2)
{
    if (status < 0x80 || status >= 0xF0)
        return;
    const uint32_t index = status & 0x0F;
    if (index >= channels.size())
        return;
    channel_t& channel = channels[index];
    // Cut to 7 bits before use, as data1 selects an entry of the controller array.
    data1 &= 0x7F;
    data2 &= 0x7F;
    switch (status >> 4) {
    case 0x8: channel_note_off(index, data1); break;
    case 0x9:
        // MIDI treats a note on with velocity 0 as a note off.
        if (data2 == 0)
            channel_note_off(index, data1);
        else
            channel_note_on(index, allocate_note(), data1, data2);
        break;
    case 0xA:
        // Poly pressure reaches every note of the channel, whatever the key.
        channel.controllers[ctl::poly_pressure] = data2;
        channel_refresh_voices(index);
        break;
    case 0xB: channel_control_change(index, data1, data2); break;
    case 0xC:
        if (index != drum_channel && !channel.bank_fixed)
            channel.program = data1;
        break;
    case 0xD:
        channel.controllers[ctl::channel_pressure] = data1;
        channel_refresh_voices(index);
        break;
    case 0xE:
        // The second data byte is the coarse part. At rest the wheel sends 0 and 64, which reads
        // back as 64.0 and gives a bipolar source of 0.
        channel.controllers[ctl::pitch_wheel] = data2;
        channel.controllers[ctl::pitch_wheel + 32] = data1;
        channel_refresh_voices(index);
        break;
    }
}

note_t* player_t::allocate_note()
{
    if (!free_notes.empty()) {
        note_t* note = free_notes.back();
        free_notes.pop_back();
        return note;
    }
    conversion_tables();  // built here rather than inside the first render
    // note_store owns the records for the player's lifetime; channels and free_notes hold plain
    // pointers, which stay good when the vector grows because each record is allocated separately.
    note_store.push_back(std::make_unique<note_t>(this));
    return note_store.back().get();
}

void player_t::channel_note_on(uint32_t index, note_t* note, uint8_t key, uint8_t velocity)
{
    // A key struck again lets go of its held note first, as its key-up would.
    channel_note_off(index, key);
    channel_t& channel = channels[index];
    // Appending keeps the channel's notes ordered from oldest to newest.
    channel.notes.push_back(note);

    // Melodic channels take the first preset with the right program number, whatever its bank.
    const uint16_t bank = channel.bank_fixed ? channel.bank : any_bank;
    note->key = key;
    note->velocity = velocity;
    note->flags = note_t::held;
    note->reader = reader;
    // Without a preset start_voices() sets no voices going, which also clears a count left from
    // the record's last use.
    note->preset = nullptr;
    if (reader && !reader->presets.items.empty()) {
        const std::vector<prinst_t>& presets = reader->presets.items;
        auto found = std::find_if(presets.begin(), presets.end(), [&](const prinst_t& preset) {
            return preset.preset == channel.program && (bank == any_bank || preset.bank == bank);
        });
        // A program the font lacks falls back to its first preset, so the note still has something
        // to play.
        note->preset = found != presets.end() ? &*found : &presets.front();
    }

    // start_voices() takes the key and velocity from these entries, so they must be set before the
    // call.
    channel.controllers[ctl::note_on_key] = key;
    channel.controllers[ctl::note_on_velocity] = velocity;
    // The class is known only after the voices have started, so the new note is already in the
    // list and has to be passed along to be spared.
    if (uint32_t exclusive_class = note->start_voices(channel.controllers))
        channel_release_exclusive(index, note, static_cast<uint16_t>(exclusive_class));
}

void player_t::channel_note_off(uint32_t index, uint8_t key)
{
    for (note_t* note : channels[index].notes) {
        if ((note->flags & note_t::held) && note->key == key) {
            // A latched note keeps sounding and only remembers the key-up, for pedal() to act on
            // later.
            if (note->flags & note_t::latched) {
                note->flags |= note_t::release_pending;
            } else {
                note->flags = 0;
                note->release_voices();
            }
            return;
        }
    }
}

// A hi-hat closing cuts the open one: voices of the same class in the same
// preset are released like a note off, the new note's own voices excepted.
void player_t::channel_release_exclusive(uint32_t index, note_t* note, uint16_t exclusive_class)
{
    std::vector<note_t*>& notes = channels[index].notes;
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
        note_t* other = *it;
        if (other == note || other->preset != note->preset || other->voice_count == 0)
            continue;
        for (uint32_t i = 0; i < other->voice_count; ++i) {
            // Only the voices are released. The note keeps its flags, so a held one stays on the
            // channel, even when silent, until its key-up.
            if (other->voices[i]->exclusive_class() == exclusive_class)
                other->voices[i]->release();
        }
    }
}

void player_t::channel_control_change(uint32_t index, uint32_t controller, uint32_t value)
{
    channel_t& channel = channels[index];
    const uint8_t data = static_cast<uint8_t>(value & 0x7F);
    // Flipping bit 7 maps MIDI controller 7 to entry 135, and 142 to general controller 14.
    // Storing comes before the switch because the cases below read the new values back from the
    // array.
    if (stored_controller(controller ^ 128))
        channel.controllers[controller ^ 128] = data;
    if (controller >= 128) {
        channel_refresh_voices(index);
        return;
    }

    switch (controller) {
    case 0: case 32: case 67: case 121: case 122:
        break;
    case 6:
        // Only controller 6 applies an NRPN offset, so its fine part, controller 38, has to be
        // sent first.
        if (channel.parameter_state == channel_t::nrpn_selected && midi_controller(channel, 99) == 120)
            channel_apply_nrpn(index);
        if (channel.parameter_state == channel_t::rpn_selected && selected_rpn(channel) == 0)
            channel.controllers[ctl::pitch_wheel_sensitivity] = data;
        break;
    case 38:
        // The sensitivity is taken from the coarse data entry again; the fine value does not enter
        // it.
        if (channel.parameter_state == channel_t::rpn_selected && selected_rpn(channel) == 0)
            channel.controllers[ctl::pitch_wheel_sensitivity] = midi_controller(channel, 6);
        break;
    case 64: pedal(channel, note_t::sustain_latch, data); break;
    case 66: pedal(channel, note_t::sostenuto_latch, data); break;
    case 98:
        // NRPN LSB values 100-102 count hundreds, thousands and ten
        // thousands of the generator number, 0-99 its last two digits.
        channel.parameter_state = channel_t::nrpn_selected;
        // After 99 has reset the number, 100, 100, 35 selects 200 and then 235. A further 40
        // starts over at 40, because 235 is not a whole hundred.
        if (midi_controller(channel, 99) == 120) {
            if (data >= 100 && data <= 102)
                channel.nrpn_generator += data == 100 ? 100 : (data == 101 ? 1000 : 10000);
            else if (data <= 99)
                channel.nrpn_generator = channel.nrpn_generator % 100 == 0 ? channel.nrpn_generator + data : data;
        }
        break;
    case 99:
        channel.parameter_state = channel_t::nrpn_selected;
        channel.nrpn_generator = 0;
        break;
    case 100: case 101:
        channel.parameter_state = channel_t::rpn_selected;
        break;
    case 120: all_sound_off(channel); break;
    // The mode changes 124 to 127 also act as all notes off, as MIDI specifies.
    case 123: case 124: case 125: case 126: case 127:
        channel_all_notes_off(index);
        break;
    default:
        channel_refresh_voices(index);
        break;
    }
}

// Down latches every held note; up lets go of those it latched, releasing
// them unless the other pedal still holds them.
void player_t::pedal(channel_t& channel, uint8_t latch, uint32_t value)
{
    const bool down = value >= 64;
    for (auto it = channel.notes.rbegin(); it != channel.notes.rend(); ++it) {
        note_t* note = *it;
        if (!(note->flags & note_t::held))
            continue;
        if (down) {
            note->flags |= latch;
            continue;
        }
        if (!(note->flags & latch))
            continue;
        note->flags &= ~latch;
        if (latch == note_t::sustain_latch) {
            // A note whose key is still down has no pending release and plays on after the pedal
            // comes up.
            if ((note->flags & note_t::release_pending) && !(note->flags & note_t::sostenuto_latch)) {
                note->flags = 0;
                note->release_voices();
            }
        } else if (note->flags & note_t::sustain_latch) {
            note->flags |= note_t::release_pending;
        } else {
            note->flags = 0;
            note->release_voices();
        }
    }
}

// Notes leave at once, without a release; the oldest ends up last in the
// pool and is the first taken again.
void player_t::all_sound_off(channel_t& channel)
{
    while (!channel.notes.empty()) {
        // The voices are left as they are: render() visits only notes on a channel, and start()
        // sets a voice up afresh.
        free_notes.push_back(channel.notes.back());
        channel.notes.pop_back();
    }
}

void player_t::channel_all_notes_off(uint32_t index)
{
    std::vector<note_t*>& notes = channels[index].notes;
    for (auto it = notes.rbegin(); it != notes.rend(); ++it) {
        note_t* note = *it;
        // Notes already released are visited too, but a voice's release() skips envelopes past
        // their sustain stage, so a fade in progress is not restarted.
        if (note->flags & note_t::latched) {
            note->flags |= note_t::release_pending;
        } else {
            note->flags = 0;
            note->release_voices();
        }
    }
}

// The offset counts from the voices' next parameter use; the render routine
// choice is not revisited until the next refresh.
void player_t::channel_apply_nrpn(uint32_t index)
{
    channel_t& channel = channels[index];
    // The NRPN counts can reach far past the last generator, and the number indexes nrpn_values
    // below.
    if (channel.nrpn_generator >= generator_count)
        return;
    // The 14-bit value is centred on 8192: 64 and 0 give 0, 0 and 0 give -8192, 127 and 127 give
    // 8191.
    const int16_t offset =
        static_cast<int16_t>(midi_controller(channel, 6) * 128 + midi_controller(channel, 38) - 8192);
    for (note_t* note : channel.notes) {
        for (uint32_t i = 0; i < note->voice_count; ++i)
            note->voices[i]->params.nrpn_values[channel.nrpn_generator] = offset;
    }
}

void player_t::channel_refresh_voices(uint32_t index)
{
    channel_t& channel = channels[index];
    for (auto it = channel.notes.rbegin(); it != channel.notes.rend(); ++it) {
        note_t* note = *it;
        for (uint32_t i = 0; i < note->voice_count; ++i) {
            player_instrument_t& voice = *note->voices[i];
            // The order matters: evaluation reads the copied controllers, and the choice of render
            // routine depends on the modulations that result.
            copy_channel_controllers(channel, voice);
            voice.params.modulators.evaluate(voice.controllers, voice.params.modulator_values);
            voice.select_generate();
        }
    }
}

void player_t::render(uint32_t index, uint32_t frames, float* buffer, float sample_rate, float gain)
{
    channel_t& channel = channels[index];
    std::vector<note_t*>& notes = channel.notes;
    const float voice_gain = channel.gain * gain;
    // Walks backwards so that erasing entry n does not disturb the entries still to be visited.
    for (size_t n = notes.size(); n-- > 0;) {
        note_t* note = notes[n];
        bool sounding = false;
        for (uint32_t i = 0; i < note->voice_count; ++i) {
            player_instrument_t& voice = *note->voices[i];
            if (voice.active)
                (voice.*voice.generate)(*note->reader, sample_rate, int32_t(frames), buffer, voice_gain);
            // Read again after the call, since rendering may have ended the voice.
            sounding |= voice.active != 0;
        }
        // A held note stays even when silent, so that its key-up and the pedals still find it.
        // Latched notes count as held too.
        if (sounding || (note->flags & note_t::held))
            continue;
        notes.erase(notes.begin() + ptrdiff_t(n));
        free_notes.push_back(note);
    }
}

} // namespace zul::soundfont
