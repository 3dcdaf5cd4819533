#pragma once

#include <string_view>

// Whether a relative DOS name from a definition or a scan would leave the
// folder it is joined to: empty, rooted, on a drive, or with a ".." part.
bool leaves_folder(std::string_view dos_name);
