#pragma once

#include "lib/string.h"

// The addresses of the maker's services, from the build's host names; empty
// when the build names no host.
zul::string_t<char> feedback_endpoint();
zul::string_t<char> version_endpoint();
// The documentation page on the version host; empty without one.
zul::string_t<char> documentation_endpoint();
// The support mail address of the build; empty when it names none.
zul::string_t<char> support_address();
