#pragma once

#include <cstdint>
#include <vector>

#include "fs/filesystem_base.h"
#include "lib/dospath.h"

// The whole file, or its first `maximum` bytes, as far as it could be read;
// empty when the file cannot be opened or is empty.
std::vector<uint8_t> filesystem_load_file(filesystem_base_t& filesystem, const dospath_t& path, uint64_t maximum);
