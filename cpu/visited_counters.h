#pragma once

// The visited-code counters: one u32 per instruction address below
// 28000000h, 2.5 GiB in all. They live in an anonymous mapping reserved
// without swap, so that the host only pays for the pages where guest code
// actually ran and switching the trace on zeroes nothing eagerly.

#include <cstddef>
#include <cstdint>

namespace i386 {

class visited_counters_t {
public:
    static constexpr uint32_t address_limit = 0x28000000;

    visited_counters_t() = default;
    ~visited_counters_t() { release(); }
    visited_counters_t(const visited_counters_t&) = delete;
    visited_counters_t& operator=(const visited_counters_t&) = delete;

    // Maps zeroed counters; std::bad_alloc when the host refuses.
    void allocate();
    void release();
    bool empty() const { return counters == nullptr; }
    uint32_t size() const { return counters ? address_limit : 0; }
    uint32_t* data() { return counters; }
    uint32_t operator[](uint32_t address) const { return counters[address]; }
    uint32_t& operator[](uint32_t address) { return counters[address]; }
    // The first address at or after `from` with a non-zero counter, or
    // address_limit. Pages the host never backed hold only zeros and are
    // skipped without being touched.
    uint32_t next_used(uint32_t from) const;

private:
    uint32_t* counters = nullptr;
};

} // namespace i386
