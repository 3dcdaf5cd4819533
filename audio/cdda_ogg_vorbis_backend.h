#pragma once

// CD audio from a folder of Ogg Vorbis files, one per audio track, each
// file's track number read from its name. The disc is laid out from the
// files' playing times: a five-minute silent track 1 in front, the first
// audio track at 05:02:00, and two seconds of silence before every further
// track, taken from the end of the track before.

#include "audio/cdda_backend.h"
#include "lib/dospath.h"

#include <filesystem>
#include <memory>

class filesystem_collection_t;
struct OggVorbis_File;
namespace zul {
class file_interface_t;
}

class cdda_ogg_vorbis_backend_t : public cdda_backend_t {
public:
    static constexpr uint32_t first_track_start = 22500;
    static constexpr uint32_t track_gap = 150;
    // Play events address sectors in 24 bits; a disc never reaches past them.
    static constexpr uint32_t last_addressable = 0xFFFFFF;

    // The tracks are read through `drives`, which must outlive the source.
    // Throws zul::string_exception_t when the folder has no .ogg file, when
    // the names give no track-number column, or when vorbisfile refuses a
    // listed file.
    cdda_ogg_vorbis_backend_t(system_t* machine, filesystem_collection_t& drives, const dospath_t& folder);
    ~cdda_ogg_vorbis_backend_t() override;

    bool read_sector(uint8_t* buffer, const track_t& entry, uint32_t sector) override;

protected:
    void load_track_list() override;

private:
    struct decoder_deleter_t {
        void operator()(OggVorbis_File* decoder) const;
    };
    using decoder_t = std::unique_ptr<OggVorbis_File, decoder_deleter_t>;

    // The decoder owns the file from then on.
    static decoder_t open_decoder(std::unique_ptr<zul::file_interface_t> file);
    void close_track();

    filesystem_collection_t& drives;
    dospath_t folder;
    // The sector within the open file decoded last; consecutive sectors are
    // decoded on without a seek.
    static constexpr uint32_t none_decoded = 0x80000000;
    uint32_t last_sector = none_decoded;
    // The worker's open track file and its decoder; empty when none is open.
    std::filesystem::path current_file;
    decoder_t decoder;
};
