#pragma once

#include "video/register_file.h"

// The Tandy 1000 video gate array: 32 registers, every change a redraw.
// Register 1 masks the palette, register 3 picks the graphics modes and
// registers 16-31 are the palette.
class tandy_gate_array_t : public indexed_registers_t {
public:
    tandy_gate_array_t(video_system_t& video, zul::logger_t* logger);

    // Host colour of palette register i.
    uint32_t colour(unsigned i) const;
};
