#include "lib/disk_flush.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zul {

namespace {

bool flush_descriptor(int descriptor)
{
    int result;
    while ((result = ::fsync(descriptor)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

} // namespace

bool flush_stream_to_disk(std::FILE* stream)
{
    return std::fflush(stream) == 0 && flush_descriptor(::fileno(stream));
}

bool flush_to_disk(const std::filesystem::path& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return false;
    const bool flushed = flush_descriptor(descriptor);
    ::close(descriptor);
    return flushed;
}

bool flush_tree_to_disk(const std::filesystem::path& folder)
{
    bool flushed = true;
    std::error_code error;
    std::filesystem::recursive_directory_iterator entry(folder, error), end;
    for (; !error && entry != end; entry.increment(error)) {
        std::error_code kind_error;
        const std::filesystem::file_status status = entry->symlink_status(kind_error);
        if (std::filesystem::is_regular_file(status) || std::filesystem::is_directory(status))
            flushed &= flush_to_disk(entry->path());
    }
    return !error && flushed && flush_to_disk(folder);
}

} // namespace zul
