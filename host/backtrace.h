#pragma once

// Stack back traces: one line per frame, innermost first, as
// "NN: <16 hex digits> <image> <symbol>+0x<offset>". The value is the address
// less its image's load bias, as `addr2line -e <image>` takes it; images are
// named without their folders, which would show the user's folder names.

#include "lib/string.h"

inline constexpr int backtrace_frame_limit = 64;

zul::string_t<char> backtrace_text();
zul::string_t<char> backtrace_text_of(void* const* frames, int count);
// One line, newline included.
zul::string_t<char> backtrace_line(int index, const void* address);
