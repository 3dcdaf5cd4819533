#pragma once

// CD audio from a "CDDA.SOU" container in the drive root: either the
// installer's raw 2,352-byte sectors (magic and version 1) or, for any other
// header, 1,177-byte frames of 8-bit samples with per-channel shifts.
#include "audio/cdda_backend.h"
#include "lib/file.h"

#include <functional>
#include <memory>
#include <string>

class cdda_sou_backend_t : public cdda_backend_t {
public:
    static constexpr uint32_t magic = 0x5A554C20;
    static constexpr uint32_t header_bytes = 800;
    static constexpr uint32_t packed_frame_bytes = 1177;

    // Opens the container; null when it cannot be opened.
    using opener_t = std::function<std::unique_ptr<zul::file_interface_t>()>;

    // `label` is the container's path as text, naming the tracks that hold
    // data. Throws zul::string_exception_t when the container cannot be
    // opened or its header is damaged.
    cdda_sou_backend_t(system_t* machine, opener_t opener, std::string label);
    ~cdda_sou_backend_t() override;

    bool read_sector(uint8_t* buffer, const track_t& entry, uint32_t sector) override;

    uint32_t frame_bytes = sector_size;

protected:
    void load_track_list() override;

private:
    opener_t open;
    std::string path;
    std::unique_ptr<zul::file_interface_t> file;
};
