#pragma once

// The CD audio of a mounted disc image, read from the image's own host files.

#include "audio/cdda_backend.h"
#include "lib/file.h"

#include <filesystem>
#include <memory>

class filesystem_cdrom_t;

class cdda_cdimage_backend_t : public cdda_backend_t {
public:
    // The image is not owned and must outlive the source.
    cdda_cdimage_backend_t(system_t* machine, filesystem_cdrom_t& image);
    ~cdda_cdimage_backend_t() override;

    bool read_sector(uint8_t* buffer, const track_t& entry, uint32_t sector) override;

protected:
    // One entry per track of the image, data tracks included (the list does
    // not tell audio from data), then the lead-out.
    void load_track_list() override;

private:
    filesystem_cdrom_t& image;
    // The image file open for reading; a failed open is not retried until
    // another file is needed.
    std::filesystem::path current_file;
    std::unique_ptr<zul::input_file_t> file;
};
