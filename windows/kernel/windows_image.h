#pragma once

#include "lib/safe_buffer.h"

namespace windows {

// Tests of an executable's first bytes (4096 are enough): the MZ header and,
// at its new-header offset, an NE header (16-bit Windows, with the
// relocation table at 40h) or a PE header (32-bit). A buffer too short to
// decide throws the buffer's bounds error.
bool is_ne_image(const zul::safe_buffer_t& image);
bool is_pe_image(const zul::safe_buffer_t& image);
bool is_windows_image(const zul::safe_buffer_t& image);

} // namespace windows
