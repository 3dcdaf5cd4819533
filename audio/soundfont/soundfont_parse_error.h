#pragma once

#include "lib/exception.h"

namespace zul::soundfont {

// A soundfont file that cannot be read; the text names what is wrong.
class soundfont_parse_error_t : public string_exception_t {
public:
    using string_exception_t::string_exception_t;
};

} // namespace zul::soundfont
