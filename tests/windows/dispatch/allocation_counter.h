#pragma once

// Counts the host allocations made while `counting` is set, by replacing
// the global operator new: included by exactly one file of a program.

#include <cstddef>
#include <cstdlib>
#include <new>

namespace allocation_counter {

inline bool counting = false;
inline size_t allocations = 0;

} // namespace allocation_counter

void* operator new(size_t size)
{
    if (allocation_counter::counting)
        ++allocation_counter::allocations;
    if (void* block = std::malloc(size ? size : 1))
        return block;
    throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    if (allocation_counter::counting)
        ++allocation_counter::allocations;
    return std::malloc(size ? size : 1);
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { std::free(block); }
