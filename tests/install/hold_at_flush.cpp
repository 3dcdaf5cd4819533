// Preloaded into the built program by the power-cut test: the first flush to
// the disk of a file whose path holds VELMOX_TEST_HOLD_AT waits, before
// it flushes, for as long as the test holds the writing end of the FIFO
// VELMOX_TEST_HOLD_FIFO open. The test cuts the disk meanwhile, while the
// file's bytes may still be only in memory.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

bool held_here(int descriptor)
{
    static std::atomic<bool> held{false};
    const char* end = std::getenv("VELMOX_TEST_HOLD_AT");
    if (!end || !*end || held)
        return false;
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(descriptor);
    const ssize_t size = readlink(link.c_str(), path, sizeof path);
    return size > 0 && std::string_view(path, size_t(size)).find(end) != std::string_view::npos &&
           !held.exchange(true);
}

// The open waits for the test's end to open; the reads, until it closes.
void wait_for_the_test()
{
    const char* fifo = std::getenv("VELMOX_TEST_HOLD_FIFO");
    if (!fifo)
        return;
    int reader;
    while ((reader = open(fifo, O_RDONLY | O_CLOEXEC)) < 0 && errno == EINTR) {
    }
    if (reader < 0)
        return;
    char byte;
    ssize_t got;
    while ((got = read(reader, &byte, 1)) > 0 || (got < 0 && errno == EINTR)) {
    }
    close(reader);
}

} // namespace

extern "C" int fsync(int descriptor)
{
    static auto* const next = reinterpret_cast<int (*)(int)>(dlsym(RTLD_NEXT, "fsync"));
    if (held_here(descriptor))
        wait_for_the_test();
    return next(descriptor);
}
