#pragma once

#include "video/frame_convert.h"

// The EPX converters: mode 2 the two-times rule, 4 the three-times rule, 6
// the two-times rule twice through `scale_buffers_t::scale_scratch`. The
// rules compare stored values, never colours. Null for any other mode.
frame_converter_t epx_converter(uint32_t mode, bool stretch, bool sixteen_bit);
