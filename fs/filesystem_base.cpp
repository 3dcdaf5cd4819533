#include "fs/filesystem_base.h"

#include <atomic>

namespace {

// One counter for the whole process; the first file system gets 1 and the
// value wraps at 16 bits.
std::atomic<uint16_t> next_fsid{1};

}  // namespace

filesystem_base_t::filesystem_base_t() : fsid(next_fsid.fetch_add(1, std::memory_order_relaxed)) {}

bool filesystem_base_t::rename_without_replacing(const dospath_t& new_path, const dospath_t& existing_path) {
    return !exists(new_path) && rename(new_path, existing_path);
}

bool filesystem_base_t::make_directory(const dospath_t& path, std::error_code& failure) {
    if (make_directory(path)) {
        failure.clear();
        return true;
    }
    failure = std::make_error_code(std::errc::read_only_file_system);
    return false;
}
