/*
 * Writes through a stdio stream and remembers any shortfall until the file is finished.
 */
#include "install/checked_output.h"

#include "lib/disk_flush.h"

checked_output_t::~checked_output_t()
{
    if (stream)
        std::fclose(stream);
}

size_t checked_output_t::write(const uint8_t* bytes, size_t count)
{
    const size_t written = count ? std::fwrite(bytes, 1, count, stream) : 0;
    short_write |= written != count;
    return written;
}

bool checked_output_t::finish()
{
    const bool flushed = zul::flush_stream_to_disk(stream);
    const bool closed = std::fclose(stream) == 0;
    // Keeps the destructor from closing the stream a second time.
    stream = nullptr;
    return flushed && closed && !short_write;
}
