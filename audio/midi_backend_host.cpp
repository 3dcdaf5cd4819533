/*
 * Passes events on as they are queued, and turns a change of mixer gain into volume controllers
 * for all 16 channels.
 */
#include "audio/midi_backend_host.h"

#include "audio/audio_event.h"

void midi_host_backend_t::generate(float*, uint32_t, float gain)
{
    std::lock_guard guard(send_lock);
    if (!volumes.follow(gain))
        return;
    // Sent raw because the value is already scaled; send_short would scale it again. Channel 2 at
    // 64h goes out as B2h, 07h, 64h.
    for (uint32_t channel = 0; channel < 16; ++channel)
        send_raw(0xB0 | channel | 0x07 << 8 | uint32_t(volumes.scaled(channel)) << 16);
}

bool midi_host_backend_t::immediate(audio_event_t& event)
{
    // The lock is left to message(): send_lock is not recursive, so holding it here would
    // deadlock.
    message(uint32_t(event.word), event.payload);
    return true;
}

void midi_host_backend_t::all_notes_off()
{
    std::lock_guard guard(send_lock);
    send_all_notes_off([this](uint32_t word) { send_short(word); });
}
