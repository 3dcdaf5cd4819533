#pragma once

#include "video/video_frame.h"

#include <filesystem>

// Writes the frame's picture as hexadecimal text, one line per row, into the
// first free name of screen000.txt ... screen998.txt in `folder` (the last
// one is overwritten when all before it exist). Holds the frame lock for the
// whole dump. A file that cannot be created is reported on standard error.
void dump_screen_text(video_frame_t& frame, const std::filesystem::path& folder = ".");
