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

// The most characters of a variable's name, and of its value, as on
// Windows.
inline constexpr size_t longest_environment_string = 32767;
// The most characters of an environment block, its NULs included: what
// CreateProcess reads of a block, and what SetEnvironmentVariable lets a
// process's environment grow to, so that a program setting variables
// without end holds a bounded size and its block can be passed on.
inline constexpr uint32_t environment_block_limit = 1 << 20;

// The environment as it travels from the machine's launcher or CreateProcess
// to the start of a process: UTF-8 names and values. A variable keeps the
// spelling of the name it was first entered under.
using environment_map_t = std::map<zul::string_t<char>, zul::string_t<char>, environment_name_less_t>;

} // namespace windows
