#pragma once

#include "lib/string.h"

#include <map>

namespace windows {

// Names of environment variables compare byte by byte after folding ASCII
// letters to lower case: "Path" and "PATH" are one variable.
struct environment_name_less_t {
    static constexpr unsigned char fold(char c)
    {
        return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + ('a' - 'A')) : static_cast<unsigned char>(c);
    }
    bool operator()(const zul::string_t<char>& a, const zul::string_t<char>& b) const
    {
        const size_t common = a.size() < b.size() ? a.size() : b.size();
        for (size_t k = 0; k < common; ++k)
            if (fold(a[k]) != fold(b[k]))
                return fold(a[k]) < fold(b[k]);
        return a.size() < b.size();
    }
};

// The environment as it travels from the machine's launcher or CreateProcess
// to the start of a process: UTF-8 names and values. A variable keeps the
// spelling of the name it was first entered under.
using environment_map_t = std::map<zul::string_t<char>, zul::string_t<char>, environment_name_less_t>;

} // namespace windows
