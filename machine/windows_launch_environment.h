#pragma once

#include "lib/string.h"
#include "windows/core/environment_map.h"

#include <utility>
#include <vector>

// The environment of the first Windows program of a run: the defaults of an
// emulated Windows, then the game definition's variables in their order. A
// definition's variable replaces a default of the same name whatever its
// case, and the default keeps its spelling.
windows::environment_map_t
windows_launch_environment(const std::vector<std::pair<zul::string_t<char>, zul::string_t<char>>>& definition);
