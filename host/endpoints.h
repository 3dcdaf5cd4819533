#pragma once

#include "lib/string.h"

// The addresses of the maker's services, from the build's host names; empty
// when the build names no host.
zul::string_t<char> feedback_endpoint();
zul::string_t<char> version_endpoint();
