#pragma once

#include "lib/string.h"

#include <concepts>
#include <cstdint>
#include <span>
#include <string>

namespace windows {

// One value of an API trace line, taken by its C++ type: a number, an 8-bit
// text or a UTF-16 text. The formatter checks each conversion against it, so
// a line never reads a value as what it is not.
struct trace_value_t {
    enum kind_t : uint8_t { unsigned_number, signed_number, narrow_text, wide_text };

    template <std::integral T>
    trace_value_t(T value)
        : kind(std::is_signed_v<T> ? signed_number : unsigned_number),
          number(std::is_signed_v<T> ? uint64_t(int64_t(value)) : uint64_t(value))
    {
    }
    trace_value_t(const char* value) : kind(narrow_text), narrow(value ? value : "") {}
    trace_value_t(const zul::string_t<char>& value) : trace_value_t(value.c_str()) {}
    trace_value_t(const std::string& value) : trace_value_t(value.c_str()) {}
    trace_value_t(const char16_t* value) : kind(wide_text), wide(value ? value : u"") {}
    trace_value_t(const zul::string_t<char16_t>& value) : trace_value_t(value.c_str()) {}

    kind_t kind;
    union {
        uint64_t number;
        const char* narrow;
        const char16_t* wide;
    };
};

// The line of a printf-style format over typed values: %d, %u, %x, %X (with
// a '0' flag and a width), %s for 8-bit text, %ls for UTF-16 text and %%.
// A conversion without a value of its kind writes "?".
std::string format_trace(const char* format, std::span<const trace_value_t> values);

} // namespace windows
