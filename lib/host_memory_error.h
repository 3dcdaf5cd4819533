#pragma once

#include "lib/exception.h"

namespace zul {

// A host allocation that failed while the machine ran: the game asked for
// more than the host had, which ends its run with this text, not the
// standard library's "std::bad_alloc".
class host_memory_error_t : public string_exception_t {
public:
    static constexpr const char* text = "The game used more memory than the host could give";
    host_memory_error_t() : string_exception_t(text) {}
};

} // namespace zul
