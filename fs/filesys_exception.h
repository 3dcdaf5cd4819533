#pragma once

#include "lib/exception.h"

// A damaged image or archive, or any failure while a disc image is opened.
class filesys_exception_t : public zul::string_exception_t {
public:
    using zul::string_exception_t::string_exception_t;
};
