#pragma once

#include "windows/core/time_conversion.h"

#include <cstdint>

namespace windows {

// The UTC calendar of a FILETIME over its whole range (1601 to 30828), so
// that the common 0 and other dates before 1970 come out as themselves.
// False for a value with bit 63 set, which Windows refuses.
bool filetime_to_systemtime(uint64_t filetime, systemtime_t& out);

} // namespace windows
