#pragma once

// A rename that leaves whatever is at the new name alone: another process
// may have put a file there since it was looked for, and a file that is the
// only copy of the user's data must not be replaced by a later one.

#include <filesystem>

namespace zul {

// False with errno EEXIST when something is at `to`, or the errno of the
// failure. On a file system that cannot refuse in the rename itself, a look
// first stands in for it.
bool rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace zul
