#include "windows/core/windows.h"

namespace windows {

// The game's windows would take the close; until there are any, the host
// asks the user itself.
bool windows_t::host_close_request() { return false; }

} // namespace windows
