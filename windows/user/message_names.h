#pragma once

#include "lib/string.h"

#include <cstdint>

namespace windows {

// The symbolic name of a window message for the message trace: the Win32
// name of a message in the trace's table, else its range ("WM_AFX:%Xh",
// "WM_UNKNOWN:%Xh", "WM_USER:%Xh" or "WM_APP:%Xh", registered messages
// included) with the whole number.
zul::string_t<char> message_name(uint32_t message);

} // namespace windows
