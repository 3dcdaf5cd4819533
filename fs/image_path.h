#pragma once

// Names read from images and archives, made safe to index: empty and "."
// components go, and a name with a ".." component or a ':' in any component
// is refused, so no image can make a folder that climbs out of its own tree
// or names a drive. A leading separator goes with the empty components.

#include "lib/dospath.h"

#include <cstdint>

// The folders an image or an archive may nest inside each other. A path that
// deep is longer than any a DOS or Windows program can name, and the walks
// of nested folders go one host stack frame a level.
constexpr uint32_t image_folder_depth_bound = 256;

// False when the name must be left out of the index.
bool clean_image_path(dospath_t& path);
