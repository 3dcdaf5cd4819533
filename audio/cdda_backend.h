#pragma once

// The base of every CD-audio source: the disc's track list in disc order,
// track 1 first and the lead-out last. Entry n-1 is track n, starts ascend,
// and a track's length is the next entry's start minus its own; readers of
// the table of contents use exactly these fields.
//
// While a range plays, a worker thread of the source keeps up to a second of
// sectors decoded ahead of the audio thread, so that rendering never waits
// for a file or a decoder.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

class system_t;

class cdda_backend_t {
public:
    static constexpr uint32_t sector_size = 2352;
    static constexpr uint32_t sector_frames = 588;
    static constexpr size_t read_ahead = 75;

    struct track_t {
        uint32_t start = 0;          // first logical sector
        uint64_t offset = 0;         // of the track's first sector in `path`, as the source class reads it
        uint32_t sector_bytes = 0;   // one stored sector in `path`
        std::filesystem::path path;  // empty without audio data (the lead-out)
    };
    struct sector_t {
        uint32_t sector = 0;
        // 588 stereo frames, signed 16-bit little-endian, left first.
        uint8_t samples[sector_size];
    };

    // Event words: type in bits 0-3.
    enum : uint8_t { ev_play = 1, ev_stop = 2, ev_resume = 3, ev_volume = 4 };
    static uint64_t play_word(uint32_t first, uint32_t end)
    {
        return uint64_t{end & 0xFFFFFF} << 32 | uint64_t{first & 0xFFFFFF} << 8 | ev_play;
    }
    static uint64_t volume_word(uint16_t left, uint16_t right)
    {
        return uint64_t{right & 0x1FFu} << 16 | uint64_t{left & 0x1FFu} << 4 | ev_volume;
    }

    virtual ~cdda_backend_t();
    cdda_backend_t(const cdda_backend_t&) = delete;
    cdda_backend_t& operator=(const cdda_backend_t&) = delete;

    // Audio thread.
    void process_event(uint64_t word);
    void render(float* out, uint32_t frames, float gain);
    // After a disc change; exceptions of the track list reach the caller.
    void reload();
    // True when `buffer` holds the sector's 588 frames. May throw
    // zul::string_exception_t. Works without the worker and without a machine.
    virtual bool read_sector(uint8_t* buffer, const track_t& entry, uint32_t sector) = 0;

    std::vector<track_t> tracks;
    std::atomic<bool> playing{false};
    std::atomic<bool> stopping{false};
    uint16_t left_volume = 256;
    uint16_t right_volume = 256;
    uint32_t frame_index = 0;
    // The sector being heard.
    std::atomic<uint32_t> position{0};
    uint32_t end_sector = 0;
    uint32_t next_sector = 0;
    // Guards the queue, the range and the track list; never held while a
    // sector is read.
    std::recursive_mutex lock;
    std::deque<sector_t> sectors;

protected:
    // Null for a source made outside a machine, only to read its track list.
    explicit cdda_backend_t(system_t* machine);
    // Appends the disc's entries to `tracks`; the source class's constructor
    // calls it once its own fields are set.
    virtual void load_track_list() = 0;
    // Ends the worker; a source class calls it first in its destructor, as
    // the worker may be inside its read_sector.
    void stop_worker();

    system_t* system;

private:
    void decode_ahead();
    // The entry holding `sector`, copied under the lock.
    bool find_entry(uint32_t sector, track_t& entry);

    // A reload and a sector read exclude each other: a reload may reopen the
    // file that a read is using.
    std::mutex read_lock;
    std::mutex wake_lock;
    std::condition_variable wake;
    bool warned = false;
    std::thread worker;
};
