/*
 * Makes each newly built display the current one and passes INT 10h to its BIOS, if it has one.
 */
#include "video/video_device.h"

#include <cstdio>

video_device_t::video_device_t(video_system_t& video_system) : video(video_system), logger(video_system.logger("video"))
{
    video_system.current = this;
}

void video_device_t::int10(i386::i386_t& cpu)
{
    if (bios)
        bios->int10(cpu);
    else
        std::puts("INT 10h called");
}
