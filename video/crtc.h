#pragma once

#include "video/register_file.h"

// The Motorola 6845 CRT controller of the CGA and Hercules adapters: R0-R16,
// every bit writable and every change a redraw, no computed reads.
class m6845_crtc_t : public indexed_registers_t {
public:
    m6845_crtc_t(video_system_t& video, zul::logger_t* logger);
};
