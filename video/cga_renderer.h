#pragma once

#include <cstdint>

struct video_frame_t;
class indexed_registers_t;

// The sixteen RGBI colours of the CGA (and Tandy) in host form.
extern const uint32_t rgbi_colours[16];

// Draws the CGA picture: 80/40-column text, 320x200 four-colour or 640x200
// two-colour graphics from the 16 KiB of `memory`, sized by the 6845.
void render_cga(video_frame_t& frame, indexed_registers_t& crtc, uint8_t mode_select, uint8_t color_select,
                const uint8_t* memory);
