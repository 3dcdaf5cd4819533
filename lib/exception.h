#pragma once

#include <cstdint>
#include <exception>
#include <string_view>

#include "lib/string.h"

namespace zul {

template <typename C>
class parse_buffer_t;

// Base of every error raised by the system's own code. A lone text is the
// message as it stands (a '%' in it stays a '%'); a text followed by
// arguments is a printf-style format. Subclasses take the same constructors
// with `using string_exception_t::string_exception_t;`.
class string_exception_t : public std::exception {
public:
    explicit string_exception_t(std::string_view text) : message(text) {}

    template <typename... A>
    requires(sizeof...(A) > 0)
    string_exception_t(const char* format, A... args)
    {
        message.format(format, args...);
    }

    const char* what() const noexcept override { return message.c_str(); }

protected:
    string_exception_t() = default;

    string_t<char> message;
};

// A host file that cannot be opened or mapped.
class file_error_t : public string_exception_t {
public:
    using string_exception_t::string_exception_t;
};

// A read, string copy, sub-range or bit read outside a bounded buffer.
class safe_buffer_error_t : public string_exception_t {
public:
    using string_exception_t::string_exception_t;
};

// A failure while writing an image stream.
class streamer_error_t : public string_exception_t {
public:
    using string_exception_t::string_exception_t;
};

// An error in a text format, located by the parse buffer's cursor:
// the message starts "Line L.C: ". Lines and columns count from 1; the end
// is the column after the start.
class parse_error_t : public string_exception_t {
public:
    parse_error_t(parse_buffer_t<char>& buffer, std::string_view text);
    parse_error_t(parse_buffer_t<char16_t>& buffer, std::string_view text);

    template <typename C, typename... A>
    requires(sizeof...(A) > 0)
    parse_error_t(parse_buffer_t<C>& buffer, const char* format, A... args)
        : parse_error_t(buffer, std::string_view(string_t<char>().format(format, args...)))
    {
    }

    uint32_t start_line = 0;
    uint32_t start_column = 0;
    uint32_t end_line = 0;
    uint32_t end_column = 0;

private:
    void locate(uint32_t line, uint32_t column, std::string_view text);
};

} // namespace zul
