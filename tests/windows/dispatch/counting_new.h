#pragma once

// The program's global operator new and delete, counting the allocations
// made while `counting` is set. Included by one file of a test program,
// which then owns the replacement.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace counting_new {

inline bool counting = false;
inline size_t allocations = 0;

} // namespace counting_new

void* operator new(size_t size)
{
    if (counting_new::counting)
        ++counting_new::allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    if (counting_new::counting)
        ++counting_new::allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
