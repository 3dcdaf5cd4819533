#pragma once

// A file written beside what the user has, before it is renamed into place,
// needs a name no other writer uses: two processes (a game in one, the game
// manager in another) may replace the same file at once, and neither may
// write into or remove the other's. The name carries a stamp of the process
// that writes it, so that a start can also tell a file that a stopped
// process left (which nothing will finish) from one a live process is
// writing.

#include <string>
#include <string_view>

namespace zul {

// "<process id>-<serial>": the serial counts up in this process, so no two
// stamps it gives are alike.
std::string temporary_stamp();
// Whether `stamp`, as `temporary_stamp` makes them, was given by a process
// that no longer runs. False for this process's, for a running process's and
// for text that is no stamp.
bool stamp_of_a_stopped_process(std::string_view stamp);

} // namespace zul
