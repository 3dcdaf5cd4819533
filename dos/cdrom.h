#pragma once

// The CD-ROM extension of the DOS kernel.
class cdrom_t {
public:
    // Kept until a CD-audio generator exists, else queued to it.
    void set_cdda_volume(float gain);

    float cdda_volume = 1.0f;
};
