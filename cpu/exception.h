#pragma once

#include <cstdint>

namespace i386 {

// A guest fault found by host-side code, thrown and caught by value. The
// exception capture turns it into the CPU's pending fault; it deliberately
// does not derive from std::exception, so it never reads as a host error.
struct i386_exception_t {
    uint8_t vector = 0;
    uint32_t error_code = 0;
};

struct GP : i386_exception_t {
    explicit GP(uint32_t error_code) : i386_exception_t{13, error_code} {}
};

struct NP : i386_exception_t {
    explicit NP(uint32_t error_code) : i386_exception_t{11, error_code} {}
};

struct TS : i386_exception_t {
    explicit TS(uint32_t error_code) : i386_exception_t{10, error_code} {}
};

struct SS : i386_exception_t {
    explicit SS(uint32_t error_code) : i386_exception_t{12, error_code} {}
};

} // namespace i386
