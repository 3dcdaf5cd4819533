/*
 * Checks host accesses to flat guest memory and copies the data. The range check walks the
 * committed-page map, or tests only the 4 GiB bound when there is no map. The try forms turn a
 * refusal into false, and without a map they let the kernel do the copy; the guarded forms turn a
 * refusal into a guest page fault before any byte moves.
 */
#include "cpu/guarded_access.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstring>

namespace i386 {

bool flat_range_ok(const i386_t& cpu, uint32_t linear, uint64_t size, bool write, uint32_t* failed)
{
    if (size == 0)
        return true;
    // Widened to 64 bits so that a range crossing 4 GiB does not wrap to a small end.
    const uint64_t end = uint64_t(linear) + size;
    const uint8_t* states = cpu.committed_pages;
    if (!states) {
        if (end <= (1ull << 32))
            return true;
        *failed = 0;
        return false;
    }
    const unsigned shift = cpu.committed_shift;
    const uint8_t need = write ? page_read_write : page_read_only;
    for (uint64_t page = linear >> shift; page <= (end - 1) >> shift; page++) {
        // The bound is tested first so that the map is not indexed past 4 GiB. With 4 KiB pages,
        // linear 0x1FF0 and size 0x20, a hole in the second page gives 0x2000; a hole in the first
        // gives 0x1FF0 itself.
        if (page >= (1ull << 32) >> shift || (states[page] & need) != need) {
            *failed = page == linear >> shift ? linear : uint32_t(page << shift);
            return false;
        }
    }
    return true;
}

namespace {

// A reservation without a page map is one the machine made itself; the
// kernel's checked copy answers for it, reporting a hole as an error in
// place of a signal.
bool kernel_copy(void* to, const void* from, uint64_t size, bool into_guest)
{
    const iovec local{into_guest ? const_cast<void*>(from) : to, size};
    const iovec remote{into_guest ? to : const_cast<void*>(from), size};
    const ssize_t copied = into_guest ? process_vm_writev(getpid(), &local, 1, &remote, 1, 0)
                                      : process_vm_readv(getpid(), &local, 1, &remote, 1, 0);
    // A short count means that the copy met a hole on the way, so it is a failure just like -1.
    return copied == ssize_t(size);
}

} // namespace

bool try_read(const i386_t& cpu, uint32_t linear, void* destination, uint64_t size)
{
    uint8_t* at = const_cast<i386_t&>(cpu).guest_space() + linear;
    uint32_t failed;
    if (!flat_range_ok(cpu, linear, size, false, &failed))
        return false;
    // An empty range is kept from the kernel copy and succeeds through the empty memcpy.
    if (!cpu.committed_pages && size)
        return kernel_copy(destination, at, size, false);
    std::memcpy(destination, at, size);
    return true;
}

bool try_write(const i386_t& cpu, uint32_t linear, const void* source, uint64_t size)
{
    uint8_t* at = const_cast<i386_t&>(cpu).guest_space() + linear;
    uint32_t failed;
    if (!flat_range_ok(cpu, linear, size, true, &failed))
        return false;
    if (!cpu.committed_pages && size)
        return kernel_copy(at, source, size, true);
    std::memcpy(at, source, size);
    return true;
}

void raise_flat_page_fault(i386_t& cpu, uint32_t linear, bool write)
{
    // A write at CPL 3 gives 6, a read at CPL 0 gives 0.
    const uint32_t code = (write ? 2 : 0) | (cpu.cpl == 3 ? 4 : 0);
    cpu.diagnose("PF Exception: %X (%08X)\n", code, linear);
    cpu.cr[2] = linear;
    throw i386_exception_t{14, code};
}

void check_guarded(i386_t& cpu, uint32_t linear, uint64_t size, bool write)
{
    uint32_t failed;
    if (!flat_range_ok(cpu, linear, size, write, &failed))
        raise_flat_page_fault(cpu, failed, write);
}

void read_guarded(i386_t& cpu, uint32_t linear, void* destination, uint64_t size)
{
    // Throws on a refused range, so the copy below is reached only when the check has passed.
    check_guarded(cpu, linear, size, false);
    std::memcpy(destination, cpu.guest_space() + linear, size);
}

void write_guarded(i386_t& cpu, uint32_t linear, const void* source, uint64_t size)
{
    check_guarded(cpu, linear, size, true);
    std::memcpy(cpu.guest_space() + linear, source, size);
}

} // namespace i386
