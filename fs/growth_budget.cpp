/*
 * Keeps one signed count of the bytes that files have grown by, trims writes to what the limit and
 * the host's free space allow, and lowers the count when bytes are given back or files go. A file
 * removed while open is taken off the count when its last handle closes, so opened, closed and
 * removed share a table keyed by device and inode. One lock guards the limits, the counts and that
 * table.
 */
#include "fs/growth_budget.h"

#include <algorithm>

#include <sys/stat.h>

growth_budget_t::growth_budget_t(limits_t limits, free_space_t free_space)
    : limits(limits), free_space(std::move(free_space)) {}

uint64_t growth_budget_t::host_free_space(const std::filesystem::path& folder) {
    std::error_code error;
    // A failed query counts as no space, so writes that depend on it are refused.
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    return error || space.available == uintmax_t(-1) ? 0 : uint64_t(space.available);
}

void growth_budget_t::set_limits(const limits_t& new_limits) {
    std::lock_guard hold(lock);
    limits = new_limits;
    // Makes the next granted write ask the host under any ordinary check step; half the range
    // leaves room to add to it without wrapping.
    unchecked = UINT64_MAX / 2;
}

uint32_t growth_budget_t::take(const std::filesystem::path& folder, uint64_t end, uint64_t position,
                               uint32_t count) {
    std::lock_guard hold(lock);
    // Bytes inside the end move nothing; past it, the gap is taken first.
    const uint64_t inside = position < end ? end - position : 0;
    const uint64_t gap = position > end ? position - end : 0;
    // Negative once the limit is lowered below what has grown; writes inside the end still pass.
    // With end 100, position 90, count 50 and room 30, 10 + 30 = 40 bytes are allowed.
    const int64_t room = limits.growth - grown_bytes;
    const uint64_t past = room > 0 && uint64_t(room) > gap ? uint64_t(room) - gap : 0;
    uint32_t allowed = uint32_t(std::min<uint64_t>(count, inside + past));
    if (allowed != 0 && unchecked + allowed > limits.check_step) {
        const uint64_t available = free_space(folder);
        const uint64_t spare = available > limits.host_reserve ? available - limits.host_reserve : 0;
        // Asked again at the next write when the host has no more room.
        unchecked = spare < allowed ? limits.check_step : 0;
        allowed = uint32_t(std::min<uint64_t>(allowed, spare));
    }
    unchecked += allowed;
    grown_bytes += int64_t(growth_of(end, position, allowed));
    return allowed;
}

void growth_budget_t::give_back(uint64_t bytes) {
    std::lock_guard hold(lock);
    grown_bytes -= int64_t(bytes);
}

int64_t growth_budget_t::grown() const {
    std::lock_guard hold(lock);
    return grown_bytes;
}

std::optional<growth_budget_t::file_id_t> growth_budget_t::id_of(const std::filesystem::path& path) {
    struct stat status;
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return file_id_t{uint64_t(status.st_dev), uint64_t(status.st_ino)};
}

void growth_budget_t::opened(const file_id_t& file) {
    std::lock_guard hold(lock);
    ++open_files[file].handles;
}

void growth_budget_t::closed(const file_id_t& file, uint64_t size) {
    std::lock_guard hold(lock);
    const auto found = open_files.find(file);
    if (found == open_files.end() || --found->second.handles != 0)
        return;
    // The host frees a removed file's space at its last close, so its size is subtracted here.
    if (found->second.removed)
        grown_bytes -= int64_t(size);
    open_files.erase(found);
}

void growth_budget_t::removed(const std::optional<file_id_t>& file, uint64_t size) {
    std::lock_guard hold(lock);
    const auto found = file ? open_files.find(*file) : open_files.end();
    if (found != open_files.end())
        found->second.removed = true;
    else
        grown_bytes -= int64_t(size);
}
