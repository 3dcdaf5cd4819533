/*
 * Plays ranges of CD sectors through a queue that a worker thread fills and the audio thread
 * drains. A play event sets the range; the worker then reads sector after sector, and render turns
 * the queued samples into scaled floats. The range, queue and track list are shared under one
 * lock, which is released during the slow reads.
 */
#include "audio/cdda_backend.h"

#include "lib/exception.h"

#include <chrono>
#include <cstdio>
#include <cstring>

// The worker starts before the source class is constructed; playing is still false, so it does not
// reach the virtual read_sector yet.
cdda_backend_t::cdda_backend_t(system_t* machine) : system(machine), worker([this] { decode_ahead(); }) {}

cdda_backend_t::~cdda_backend_t() { stop_worker(); }

void cdda_backend_t::stop_worker()
{
    {
        // Setting the flag under the wait's mutex keeps the notification from falling between the
        // worker's test and its sleep.
        std::lock_guard guard(wake_lock);
        stopping = true;
    }
    wake.notify_all();
    // Makes a second call harmless: the base destructor calls this again after a source class has.
    if (worker.joinable())
        worker.join();
}

void cdda_backend_t::process_event(uint64_t word)
{
    switch (word & 0xF) {
    case ev_play: {
        std::lock_guard guard(lock);
        sectors.clear();
        frame_index = 0;
        // For play_word(0x10, 0x20) the word is 0x2000001001: bits 8-31 give first sector 0x10,
        // bits 32-55 give end 0x20, which is not played.
        next_sector = static_cast<uint32_t>(word >> 8) & 0xFFFFFF;
        position = next_sector;
        end_sector = static_cast<uint32_t>(word >> 32) & 0xFFFFFF;
        playing = true;
        break;
    }
    // The queue and frame_index stay, so a resume continues at the very frame where the stop came.
    case ev_stop:
        playing = false;
        break;
    case ev_resume:
        playing = true;
        break;
    case ev_volume:
        left_volume = static_cast<uint16_t>((word >> 4) & 0x1FF);
        right_volume = static_cast<uint16_t>((word >> 16) & 0x1FF);
        break;
    default:
        break;
    }
}

void cdda_backend_t::render(float* out, uint32_t frames, float gain)
{
    if (!playing)
        return;
    std::lock_guard guard(lock);
    // Leaves playing set, so a range whose first sector is not decoded yet begins in a later
    // buffer.
    if (sectors.empty())
        return;
    position = sectors.front().sector;
    // Volume 256 is unity: at gain 1 the bytes 00 40 make 16384, which becomes 0.5.
    const float left_gain = left_volume / 256.0f * gain / 32768.0f;
    const float right_gain = right_volume / 256.0f * gain / 32768.0f;
    for (uint32_t i = 0; i < frames; ++i) {
        const uint8_t* frame = sectors.front().samples + 4 * frame_index;
        out[2 * i] += static_cast<int16_t>(frame[0] | frame[1] << 8) * left_gain;
        out[2 * i + 1] += static_cast<int16_t>(frame[2] | frame[3] << 8) * right_gain;
        if (++frame_index == sector_frames) {
            frame_index = 0;
            sectors.pop_front();
            if (sectors.empty()) {
                playing = false;
                return;
            }
            position = sectors.front().sector;
        }
    }
}

void cdda_backend_t::reload()
{
    // Waits for a sector read to finish. The worker also takes read_lock before lock; the reverse
    // order could deadlock.
    std::lock_guard read_guard(read_lock);
    std::lock_guard guard(lock);
    playing = false;
    tracks.clear();
    load_track_list();
}

bool cdda_backend_t::find_entry(uint32_t sector, track_t& entry)
{
    std::lock_guard guard(lock);
    if (tracks.empty())
        return false;
    // With starts 0, 100 and a lead-out at 300, sector 150 stops the scan at index 2 and yields
    // entry 1, track 2. Sector 300 or later yields the lead-out, whose empty path means silence.
    size_t index = tracks.size() - 1;
    if (tracks.back().start > sector) {
        // Sectors below track 2's start belong to track 1.
        index = 1;
        while (index < tracks.size() && tracks[index].start <= sector)
            ++index;
        --index;
    }
    entry = tracks[index];
    return true;
}

void cdda_backend_t::decode_ahead()
{
    sector_t record;
    while (!stopping) {
        size_t room = 0;
        if (playing) {
            std::lock_guard guard(lock);
            if (sectors.size() < read_ahead && next_sector != end_sector)
                room = read_ahead - sectors.size();
        }
        // A play event does not wake the worker; it notices new work when this wait of at most 100
        // ms ends.
        if (!room) {
            std::unique_lock wait(wake_lock);
            wake.wait_for(wait, std::chrono::milliseconds(100), [this] { return stopping.load(); });
            continue;
        }
        // The room stays valid without a recount, since only this thread adds sectors.
        for (; room && playing && !stopping; --room) {
            uint32_t s;
            {
                std::lock_guard guard(lock);
                if (next_sector == end_sector)
                    break;
                s = next_sector;
            }
            track_t entry;
            bool sound = false;
            {
                std::lock_guard read_guard(read_lock);
                if (find_entry(s, entry) && !entry.path.empty()) {
                    try {
                        sound = read_sector(record.samples, entry, s - entry.start);
                    } catch (const zul::string_exception_t& error) {
                        // The sector is silence; the worker lives on, so a
                        // later range still plays and ends.
                        if (!warned)
                            std::fprintf(stderr, "CD audio: %s\n", error.what());
                        warned = true;
                    }
                }
            }
            // A silent sector is still queued, so a failed read keeps the timing of the range.
            if (!sound)
                std::memset(record.samples, 0, sector_size);
            std::lock_guard guard(lock);
            // A play command during the read restarted the range: the
            // sector belongs to the old one.
            if (next_sector != s)
                break;
            record.sector = next_sector++;
            sectors.push_back(record);
        }
    }
}
