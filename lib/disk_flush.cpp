/*
 * Forces file contents and folder entries to the disk through fsync, with system failures coming
 * back as false. Making folders takes three steps in a fixed order: find the outermost missing
 * one, create them, then flush the parent of each new one. move_onto_disk does all that for the
 * target's folder before it renames, and flushes that folder again afterwards.
 */
#include "lib/disk_flush.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace zul {

namespace {

namespace stdfs = std::filesystem;

bool flush_descriptor(int descriptor)
{
    int result;
    // Only an interrupting signal is worth another try; any other error ends the loop as a
    // failure.
    while ((result = ::fsync(descriptor)) != 0 && errno == EINTR) {
    }
    return result == 0;
}

bool present(const stdfs::path& path)
{
    // The link itself is looked at, so a dangling link counts as present.
    std::error_code error;
    return stdfs::exists(stdfs::symlink_status(path, error));
}

} // namespace

bool flush_stream_to_disk(std::FILE* stream)
{
    // fsync covers only what the system already holds, so the stream's own buffer must go out
    // first.
    return std::fflush(stream) == 0 && flush_descriptor(::fileno(stream));
}

bool flush_to_disk(const stdfs::path& path)
{
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0)
        return false;
    const bool flushed = flush_descriptor(descriptor);
    ::close(descriptor);
    return flushed;
}

bool flush_folders_to_disk(const stdfs::path& folder)
{
    bool flushed = true;
    std::error_code error;
    stdfs::recursive_directory_iterator entry(folder, error), end;
    for (; !error && entry != end; entry.increment(error)) {
        std::error_code kind_error;
        // A link to a folder is not a directory here, so it is skipped rather than failing on
        // O_NOFOLLOW.
        if (stdfs::is_directory(entry->symlink_status(kind_error)))
            flushed &= flush_to_disk(entry->path());
    }
    return !error && flushed && flush_to_disk(folder);
}

stdfs::path outermost_missing_folder(const stdfs::path& folder)
{
    std::error_code error;
    stdfs::path missing;
    // With only /a there, /a/b/c is noted, then /a/b, and /a ends the loop: the result is /a/b.
    for (stdfs::path at = stdfs::absolute(folder, error).lexically_normal(); !error && !present(at);
         at = at.parent_path()) {
        missing = at;
        if (at == at.parent_path())
            break;
    }
    return missing;
}

bool flush_made_folders_to_disk(const stdfs::path& folder, const stdfs::path& outermost)
{
    if (outermost.empty())
        return true;
    std::error_code error;
    bool flushed = true;
    for (stdfs::path at = stdfs::absolute(folder, error).lexically_normal(); !error; at = at.parent_path()) {
        // A folder's entry lives in its parent: for /a/b/c with outermost /a/b this flushes /a/b,
        // then /a.
        flushed &= flush_to_disk(at.parent_path());
        if (at == outermost || at == at.parent_path())
            break;
    }
    return !error && flushed;
}

bool create_folders_on_disk(const stdfs::path& folder)
{
    // Must come before create_directories: afterwards new folders can't be told from old ones.
    const stdfs::path made = outermost_missing_folder(folder);
    std::error_code error;
    stdfs::create_directories(folder, error);
    return !error && flush_made_folders_to_disk(folder, made);
}

bool move_onto_disk(const stdfs::path& from, const stdfs::path& to)
{
    std::error_code error;
    const stdfs::path folder = stdfs::absolute(to, error).parent_path();
    if (error || !create_folders_on_disk(folder))
        return false;
    stdfs::rename(from, to, error);
    return !error && flush_to_disk(folder);
}

} // namespace zul
