#pragma once

#include <cstdint>

namespace windows {

// The Win32 error codes that the file services report as last errors.
constexpr uint32_t error_file_not_found = 2;
constexpr uint32_t error_too_many_open_files = 4;
constexpr uint32_t error_invalid_handle = 6;
constexpr uint32_t error_no_more_files = 18;
constexpr uint32_t error_read_fault = 30;
constexpr uint32_t error_sharing_violation = 32;
constexpr uint32_t error_file_exists = 80;
constexpr uint32_t error_open_failed = 110;
constexpr uint32_t error_disk_full = 112;
constexpr uint32_t error_insufficient_buffer = 122;
constexpr uint32_t error_dir_not_empty = 145;
constexpr uint32_t error_already_exists = 183;

} // namespace windows
