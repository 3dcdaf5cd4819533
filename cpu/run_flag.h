#pragma once

#include <atomic>
#include <cstdint>

namespace i386 {

// The run flag, and the span of code bytes that a near transfer stays in
// without translating (`i386_t::code_low`), which the flag gates: clearing
// the flag empties the span, so the span test of a near transfer also
// sees a request to stop. Another thread's request that meets the run
// binding a code page may leave the span whole; the run then stops at its
// next translated dispatch or at the end of its budget.
class run_flag_t {
public:
    uint8_t load(std::memory_order order = std::memory_order_seq_cst) const { return flag_.load(order); }
    void store(uint8_t value, std::memory_order order = std::memory_order_seq_cst)
    {
        flag_.store(value, order);
        if (!value)
            span_.store(0, std::memory_order_relaxed);
    }
    run_flag_t& operator=(uint8_t value)
    {
        store(value);
        return *this;
    }
    operator uint8_t() const { return load(); }
    const std::atomic<uint8_t>& flag() const { return flag_; }

    uintptr_t code_span() const { return span_.load(std::memory_order_relaxed); }
    const std::atomic<uintptr_t>& code_span_word() const { return span_; }
    void set_code_span(uintptr_t span)
    {
        span_.store(span, std::memory_order_relaxed);
        if (!flag_.load(std::memory_order_relaxed))
            span_.store(0, std::memory_order_relaxed);
    }

private:
    std::atomic<uint8_t> flag_{0};
    std::atomic<uintptr_t> span_{0};
};

} // namespace i386
