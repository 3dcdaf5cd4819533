#pragma once

#include <cstdint>

struct video_frame_t;
class indexed_registers_t;
class tandy_gate_array_t;

// Draws the Tandy 1000 picture from its 32 KiB: text, or 2-, 4- and
// 16-colour graphics in interleaved 8 KiB banks, 200 lines.
void render_tandy(video_frame_t& frame, indexed_registers_t& crtc, const tandy_gate_array_t& gate_array,
                  uint8_t mode_select, uint8_t color_select, const uint8_t* memory);
