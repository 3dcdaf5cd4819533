#pragma once

#include <filesystem>

#include "lib/string.h"

// `relative` below `folder`, judged on the text alone (what is about to be
// written does not exist yet); throws `command_line_t::error_t` for an
// absolute path or one that climbs out with "..".
std::filesystem::path join_inside_folder(const std::filesystem::path& folder, const zul::string_t<char>& relative);
