#pragma once

#include <cstdint>

#include "fs/filesystem_base.h"

// The CRC that identifies a game file: CRC-32 of its first 2 MiB at most;
// 0 for an empty file or one that cannot be opened.
uint32_t game_file_crc(filesystem_base_t& filesystem, const dospath_t& path);
