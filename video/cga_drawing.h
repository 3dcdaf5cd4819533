#pragma once

#include <array>
#include <cstdint>

struct video_frame_t;

// Drawing shared by the CGA and the Tandy 1000, whose pictures differ only
// in how they address their memory and where their colours come from.

// Rows 0 to lines - 1 of one 8x8 ROM-font character cell whose top left
// pixel is (x, y): the attribute's low nibble in front, its high nibble
// behind.
void draw_text_cell(video_frame_t& frame, unsigned x, unsigned y, uint8_t character, uint8_t attribute,
                    unsigned lines = 8);

// `height` lines of `line_bytes` bytes from `start`, spread over interleaved
// 8 KiB banks (as many as one picture needs), `depth` bits a pixel, high
// bits first; addresses wrap at `memory_mask`.
void draw_banked_graphics(video_frame_t& frame, unsigned height, unsigned line_bytes, unsigned depth,
                          uint32_t start, const uint8_t* memory, uint32_t memory_mask);

// The colour numbers of the four-colour mode: the colour select's low
// nibble as the background, then 2, 4 and 6 of the palette its bit 5
// selects, brightened by its bit 4.
std::array<uint8_t, 4> four_colour_numbers(uint8_t color_select);
