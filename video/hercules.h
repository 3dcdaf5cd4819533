#pragma once

#include "video/video_device.h"

#include <cstdint>

// Hercules monochrome card: the machine builds it with its mode argument and has it install
// its ports.
class hercules_t : public video_device_t {
public:
    hercules_t(video_system_t& video_system, uint32_t mode_argument) : video_device_t(video_system), mode(mode_argument) {}

    void install_io(i386::i386_t&) { calls.push_back("install_io"); }

    const uint32_t mode;
};
