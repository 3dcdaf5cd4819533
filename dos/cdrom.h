#pragma once

// The CD-ROM extension of the DOS kernel, as far as the host uses it.
class cdrom_t {
public:
    // Kept until a CD-audio generator exists, else queued to it.
    void set_cdda_volume(float gain);
};
