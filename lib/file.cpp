#include "lib/file.h"

#include "lib/disk_flush.h"

#include <algorithm>
#include <limits>
#include <sys/stat.h>
#include <sys/types.h>

namespace zul {

namespace {

const char* stream_mode(file_t::mode_t mode)
{
    switch (mode) {
    case file_t::mode_t::read: return "rb";
    case file_t::mode_t::read_write: return "r+b";
    case file_t::mode_t::create: return "wb";
    }
    return "rb";
}

} // namespace

// The C library learns where a new stream stands only from a seek; until
// one, every tell asks the system.
file_t::file_t(const char* path, mode_t mode) : stream(std::fopen(path, stream_mode(mode))), mode_(mode)
{
    if (stream)
        fseeko(stream, 0, SEEK_SET);
}

file_t::~file_t()
{
    if (stream)
        std::fclose(stream);
}

void file_t::turn(direction_t next)
{
    if (last != next && last != direction_t::none)
        fseeko(stream, 0, SEEK_CUR);
    last = next;
}

// The end the host holds, joined with what this stream holds for writing:
// after a write every position before tell() is in the file once the
// buffer goes out; after a seek or a read nothing is held, so a seek past
// the end makes no size. Never remembered: another stream may have emptied
// or grown the file. A stat keeps the buffer, where a seek to the end
// would send it out; a device says its size only to that seek.
uint64_t file_t::size()
{
    if (!stream)
        return 0;
    struct stat status;
    if (::fstat(::fileno(stream), &status) != 0 || !S_ISREG(status.st_mode))
        return end_by_seeking();
    const uint64_t held = last == direction_t::writing ? tell() : 0;
    return std::max(uint64_t(status.st_size), held);
}

uint64_t file_t::end_by_seeking()
{
    off_t here = ftello(stream);
    fseeko(stream, 0, SEEK_END);
    off_t end = ftello(stream);
    fseeko(stream, here, SEEK_SET);
    last = direction_t::none;
    return end < 0 ? 0 : uint64_t(end);
}

uint32_t file_t::read(uint8_t* buffer, uint32_t count)
{
    if (!stream || count == 0)
        return 0;
    turn(direction_t::reading);
    return static_cast<uint32_t>(std::fread(buffer, 1, count, stream));
}

uint32_t file_t::write(const uint8_t* buffer, uint32_t count)
{
    if (!stream || count == 0)
        return 0;
    turn(direction_t::writing);
    return static_cast<uint32_t>(std::fwrite(buffer, 1, count, stream));
}

uint64_t file_t::seek(uint64_t position)
{
    if (!stream)
        return 0;
    if (position <= uint64_t(std::numeric_limits<off_t>::max()) && fseeko(stream, off_t(position), SEEK_SET) == 0)
        last = direction_t::none;
    return tell();
}

// fflush writes what the C stream holds and, on a stream that has been
// reading, drops what it read ahead (a seek would keep a buffer that still
// covers the position); clearerr forgets an end of file met before, which C
// otherwise keeps even when the file has grown since.
bool file_t::sync()
{
    if (!stream)
        return true;
    const bool written = std::fflush(stream) == 0;
    std::clearerr(stream);
    written_out(written);
    return written;
}

bool file_t::flush_to_disk()
{
    if (!stream)
        return false;
    const bool flushed = zul::flush_stream_to_disk(stream);
    std::clearerr(stream);
    written_out(flushed);
    return flushed;
}

// Once what a writing stream held is out, the host's end is the file's:
// another stream may empty it meanwhile, and this one's position is no
// longer an end. C lets a read follow the flush of a write directly.
void file_t::written_out(bool flushed)
{
    if (flushed && last == direction_t::writing)
        last = direction_t::none;
}

uint64_t file_t::tell()
{
    if (!stream)
        return 0;
    off_t here = ftello(stream);
    return here < 0 ? 0 : uint64_t(here);
}

} // namespace zul
