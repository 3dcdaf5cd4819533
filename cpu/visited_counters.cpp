/*
 * Maps, scans and frees the counter array. The scan asks the kernel which pages are resident and
 * reads only those, so large stretches without executed code cost little.
 */
#include "cpu/visited_counters.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace i386 {

namespace {
constexpr size_t mapping_bytes = size_t(visited_counters_t::address_limit) * sizeof(uint32_t);
}

void visited_counters_t::allocate()
{
    // Dropping an earlier mapping first avoids a leak and makes a repeated call start from zero.
    release();
    void* mapping = mmap(nullptr, mapping_bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                         -1, 0);
    if (mapping == MAP_FAILED)
        throw std::bad_alloc();
    counters = static_cast<uint32_t*>(mapping);
}

uint32_t visited_counters_t::next_used(uint32_t from) const
{
    if (!counters)
        return address_limit;
    constexpr uint32_t per_page = 4096 / sizeof(uint32_t);
    constexpr uint32_t batch_pages = 4096;
    unsigned char resident[batch_pages];
    uint32_t address = from;
    while (address < address_limit) {
        const uint32_t page = address / per_page;
        const uint32_t pages = std::min<uint32_t>(batch_pages, address_limit / per_page - page);
        // If the query fails, the whole batch counts as resident, which makes the scan slower but
        // skips nothing.
        if (mincore(counters + size_t(page) * per_page, size_t(pages) * 4096, resident) != 0)
            std::fill(resident, resident + pages, 1);
        for (uint32_t i = 0; i < pages; i++) {
            const uint32_t first = (page + i) * per_page;
            if (!(resident[i] & 1)) {
                address = first + per_page;
                continue;
            }
            // The maximum matters only in the first page: a scan from 1500 begins there, not at
            // the page's first address, 1024.
            for (uint32_t a = std::max(address, first); a < first + per_page; a++)
                if (counters[a])
                    return a;
            address = first + per_page;
        }
    }
    return address_limit;
}

void visited_counters_t::release()
{
    if (counters)
        munmap(counters, mapping_bytes);
    counters = nullptr;
}

} // namespace i386
