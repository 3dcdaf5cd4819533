#pragma once

#include "lib/exception.h"

#include <new>
#include <system_error>

namespace zul {

// A host allocation that failed while the machine ran: the game asked for
// more than the host had, which ends its run with this text, not the
// standard library's "std::bad_alloc".
class host_memory_error_t : public string_exception_t {
public:
    static constexpr const char* text = "The game used more memory than the host could give";
    host_memory_error_t() : string_exception_t(text) {}
};

// The text a failure ends a game with: a failed host allocation, and a
// thread the host had no room to start (a stack, or a thread, refused), end
// it with host_memory_error_t's text; any other failure with its own.
inline const char* failure_text(const std::exception& failure)
{
    if (dynamic_cast<const std::bad_alloc*>(&failure))
        return host_memory_error_t::text;
    if (const auto* error = dynamic_cast<const std::system_error*>(&failure))
        if (error->code() == std::errc::resource_unavailable_try_again || error->code() == std::errc::not_enough_memory)
            return host_memory_error_t::text;
    return failure.what();
}

} // namespace zul
