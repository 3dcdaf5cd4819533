/*
 * Measures how much anonymous memory the process holds, takes off the guests' resident pages, and
 * throws once the rest is past the bound. A count starts with one cheap read of the process
 * status; the page-by-page walk over the registered spans follows only when that total is already
 * too high. The span list is shared under a mutex, while the bound and the copy counter are
 * atomics that any thread may touch.
 */
#include "lib/host_memory_guard.h"

#include "lib/host_memory_error.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace zul {

namespace {

struct guest_span_t {
    const void* start;
    uint64_t length;
};

std::mutex& spans_mutex()
{
    static std::mutex mutex;
    return mutex;
}

std::vector<guest_span_t>& spans()
{
    static std::vector<guest_span_t> list;
    return list;
}

uint64_t bound_from_environment()
{
    const char* text = std::getenv("VELMOX_HOST_MEMORY_MIB");
    if (!text)
        return host_memory_guard_t::default_bound;
    char* end = nullptr;
    const unsigned long long mib = std::strtoull(text, &end, 10);
    // The last test keeps the shift by 20 within 64 bits. "512" gives 536870912 bytes; "512M" or
    // an empty text falls back to the default.
    if (end == text || *end || mib == 0 || mib > (~uint64_t{0} >> 20))
        return host_memory_guard_t::default_bound;
    return uint64_t(mib) << 20;
}

std::atomic<uint64_t>& bound_bytes()
{
    static std::atomic<uint64_t> bytes{bound_from_environment()};
    return bytes;
}

// RssAnon of /proc/self/status, read into a buffer of the stack: 0 when it
// cannot be read, which passes every check.
uint64_t anonymous_resident_bytes()
{
    const int file = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (file < 0)
        return 0;
    char text[4096];
    size_t length = 0;
    // One byte stays free for the terminator that the text search below needs.
    for (ssize_t got; length < sizeof text - 1 && (got = ::read(file, text + length, sizeof text - 1 - length)) > 0;)
        length += size_t(got);
    ::close(file);
    text[length] = 0;
    // The leading line end ties the match to the start of a line; 9 is the length of the searched
    // text, and the value is in units of 1024 bytes.
    const char* field = std::strstr(text, "\nRssAnon:");
    return field ? std::strtoull(field + 9, nullptr, 10) * 1024 : 0;
}

// Resident pages of one span, asked of the kernel a piece at a time.
uint64_t resident_bytes(const guest_span_t& span)
{
    static const uint64_t page = uint64_t(sysconf(_SC_PAGESIZE));
    // mincore refuses a start that is not on a page boundary.
    const uintptr_t first = reinterpret_cast<uintptr_t>(span.start) & ~uintptr_t(page - 1);
    const uintptr_t end = reinterpret_cast<uintptr_t>(span.start) + span.length;
    unsigned char states[16384];
    uint64_t pages = 0;
    for (uintptr_t at = first; at < end;) {
        // One state byte per page: with 4096-byte pages, a piece covers 64 MiB.
        const uint64_t piece = std::min<uint64_t>(end - at, sizeof states * page);
        // A piece the kernel refuses counts as not resident, which can only raise the host's
        // share.
        if (mincore(reinterpret_cast<void*>(at), piece, states) == 0) {
            const size_t count = size_t((piece + page - 1) / page);
            for (size_t k = 0; k < count; ++k)
                pages += states[k] & 1;
        }
        at += piece;
    }
    return pages * page;
}

std::atomic<uint64_t>& copied_bytes()
{
    static std::atomic<uint64_t> bytes{0};
    return bytes;
}

} // namespace

void host_memory_guard_t::add_guest_span(const void* start, uint64_t length)
{
    std::lock_guard lock(spans_mutex());
    spans().push_back({start, length});
}

void host_memory_guard_t::remove_guest_span(const void* start)
{
    std::lock_guard lock(spans_mutex());
    std::vector<guest_span_t>& list = spans();
    const auto found = std::find_if(list.begin(), list.end(), [start](const guest_span_t& span) {
        return span.start == start;
    });
    if (found != list.end())
        list.erase(found);
}

uint64_t host_memory_guard_t::bound() { return bound_bytes().load(std::memory_order_relaxed); }

void host_memory_guard_t::set_bound(uint64_t bytes) { bound_bytes().store(bytes, std::memory_order_relaxed); }

uint64_t host_memory_guard_t::count()
{
    const uint64_t anonymous = anonymous_resident_bytes();
    if (anonymous <= bound())
        return anonymous;
    uint64_t guest = 0;
    {
        // Held through the walk, so a span cannot leave the list, and then be freed, while its
        // pages are being asked for.
        std::lock_guard lock(spans_mutex());
        for (const guest_span_t& span : spans())
            guest += resident_bytes(span);
    }
    // The two figures are taken at different moments; the minimum keeps the subtraction from
    // wrapping below zero.
    return anonymous - std::min(guest, anonymous);
}

void host_memory_guard_t::check()
{
    if (count() > bound())
        throw host_memory_error_t();
}

void host_memory_guard_t::note_copied(uint64_t bytes)
{
    std::atomic<uint64_t>& copied = copied_bytes();
    if (copied.fetch_add(bytes, std::memory_order_relaxed) + bytes < check_step)
        return;
    // Reset before the check, which may throw, so the next step starts from zero either way.
    copied.store(0, std::memory_order_relaxed);
    check();
}

} // namespace zul
