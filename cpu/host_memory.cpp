/*
 * Keeps a guest space as one host mapping that starts without access, plus a second mapping
 * holding a state byte for each host page. Offsets count bytes from the start of the space, and
 * protection changes only in whole host pages, so requests are rounded before any system call. A
 * commit opens pages, hands them over zeroed and records their access; a decommit closes them and
 * gives their storage back while the addresses stay reserved. The state bytes change only after
 * the protection call, so readers of the map can follow the mapping.
 */
#include "cpu/host_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "lib/exception.h"

namespace i386 {

namespace {

uint64_t host_page_size()
{
    // Asked once and kept. The masks built from it as `page - 1` need a power of two.
    static const uint64_t size = uint64_t(sysconf(_SC_PAGESIZE));
    return size;
}

void* reserve(uint64_t length)
{
    return mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
}

} // namespace

i386_memory_interface_linuxmac_t::i386_memory_interface_linuxmac_t(uint64_t size)
{
    const uint64_t page = host_page_size();
    shift_ = unsigned(__builtin_ctzll(page));
    // For 4 GiB and 4 KiB pages the shift is 12 and the map takes 100000h bytes, one per page.
    length_ = (size + page - 1) & ~(page - 1);
    state_bytes_ = ((length_ >> shift_) + page - 1) & ~(page - 1);
    void* space = reserve(length_);
    if (space == MAP_FAILED)
        throw zul::string_exception_t("Unable to memory map needed address space");
    // The state map is zero pages until written: a 4 GiB space costs only
    // the map pages of the ranges the guest commits.
    void* states = mmap(nullptr, state_bytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // A throwing constructor gets no destructor call, so the first mapping must be released here.
    if (states == MAP_FAILED) {
        munmap(space, length_);
        throw zul::string_exception_t("Unable to memory map needed address space");
    }
    base_ = static_cast<uint8_t*>(space);
    states_ = static_cast<uint8_t*>(states);
}

i386_memory_interface_linuxmac_t::~i386_memory_interface_linuxmac_t()
{
    munmap(base_, length_);
    munmap(states_, state_bytes_);
}

uint64_t i386_memory_interface_linuxmac_t::page_size(uint64_t, uint64_t) { return host_page_size(); }

void i386_memory_interface_linuxmac_t::set_states(uint64_t first, uint64_t end, uint8_t state)
{
    // Both bounds must be page multiples, as the shift drops any remainder.
    std::memset(states_ + (first >> shift_), state, size_t((end - first) >> shift_));
}

uint8_t* i386_memory_interface_linuxmac_t::commit(uint64_t offset, uint64_t length, bool read_only)
{
    // Subtracting from `length_` avoids the wrap that `offset + length` could suffer.
    if (offset > length_ || length > length_ - offset)
        return nullptr;
    const uint64_t page = host_page_size();
    const uint64_t first = offset & ~(page - 1);
    const uint64_t end = (offset + length + page - 1) & ~(page - 1);
    if (first == end)
        return base_ + offset;
    // Dropping the pages gives fresh zero pages on the next touch, also for
    // pages written under an earlier commit, and leaves untouched ones free.
    // Pages only partly inside the range keep their other bytes.
    const uint64_t inner_first = (offset + page - 1) & ~(page - 1);
    // With 4 KiB pages, offset 1800h and length 2000h open 1000h to 4000h, drop only the page at
    // 2000h, and clear 1800h to 1FFFh and 3000h to 37FFh by hand.
    const uint64_t inner_end = (offset + length) & ~(page - 1);
    if (inner_first < inner_end)
        madvise(base_ + inner_first, inner_end - inner_first, MADV_DONTNEED);
    // Write access comes first even for a read-only commit, because the clearing below would fault
    // without it.
    if (mprotect(base_ + first, end - first, PROT_READ | PROT_WRITE) != 0)
        return nullptr;
    // Without a whole page inside, the edge lengths of the other branch could reach outside the
    // range, so one fill covers it.
    if (inner_first >= inner_end) {
        std::memset(base_ + offset, 0, length);
    } else {
        std::memset(base_ + offset, 0, inner_first - offset);
        std::memset(base_ + inner_end, 0, offset + length - inner_end);
    }
    set_states(first, end, page_read_write);
    if (read_only) {
        if (mprotect(base_ + first, end - first, PROT_READ) != 0)
            return nullptr;
        set_states(first, end, page_read_only);
    }
    return base_ + offset;
}

bool i386_memory_interface_linuxmac_t::decommit(uint64_t offset, uint64_t length)
{
    // Unlike `commit`, a range outside the space counts as success and changes nothing.
    if (offset > length_ || length > length_ - offset)
        return true;
    const uint64_t page = host_page_size();
    const uint64_t first = offset & ~(page - 1);
    // Rounding goes outward, so pages only partly in the range lose all their contents.
    const uint64_t end = (offset + length + page - 1) & ~(page - 1);
    if (first == end)
        return true;
    mprotect(base_ + first, end - first, PROT_NONE);
    madvise(base_ + first, end - first, MADV_DONTNEED);
    set_states(first, end, page_no_access);
    return true;
}

i386_memory_interface_t* create_host_memory_interface(uint64_t size) noexcept
{
    try {
        return new i386_memory_interface_linuxmac_t(size);
    } catch (...) {
        return nullptr;
    }
}

} // namespace i386
