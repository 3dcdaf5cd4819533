#pragma once

// The drive collection of one scan source: every path of the source is
// mounted read-only at Z:\, one layer behind the other, and every mounted
// disc image with CD-audio tracks keeps a record of its audio (the back end
// that reads it and the disc's signature), which the index shows as a
// virtual "CDDA.SOU" and from which the copier builds the real one.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "audio/cdda_backend.h"
#include "fs/filesystem_collection.h"
#include "game/cdda_signature.h"

class os_interface_t;

class extended_fscollection_t : public filesystem_collection_t {
public:
    // The container's header stands before the audio, and its track table
    // holds at most 98 tracks and the lead-out.
    static constexpr uint32_t container_header_bytes = 800;
    static constexpr size_t max_track_entries = 99;

    struct cd_audio_t {
        uint16_t fs_id = 0;
        cdda_signature_t signature;
        std::unique_ptr<cdda_backend_t> backend;

        // The raw bytes of track 2 up to the lead-out; 0 without audio tracks.
        uint32_t audio_bytes() const;
    };

    explicit extended_fscollection_t(os_interface_t& osi) : osi(&osi) {}
    ~extended_fscollection_t() override;

    // `mount`, then a CD-audio record when the new file system is a disc
    // with audio tracks whose table of contents is sound.
    int32_t mount_with_cdda(const dospath_t& mount_point, const std::filesystem::path& host_path,
                            const dospath_t& subpath, uint32_t flags, bool append,
                            const std::function<void()>& stop_check = {});
    const cd_audio_t* find_cd_audio(uint16_t fs_id) const;

    os_interface_t* osi;
    std::vector<cd_audio_t> cd_audio;
};
