#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>

#include "lib/string.h"

namespace zul {

// A named log channel. Callers test `level` against the verbosity of their
// message before formatting it, so a quiet channel costs one compare.
struct logger_t {
    static void stdout_handler(const string_t<char>& text) { std::fwrite(text.data(), 1, text.size(), stdout); }

    std::function<void(const string_t<char>&)> output = stdout_handler;
    const char* name = "";  // the creator's text, held by pointer
    // Signed: "-" marks lower a channel below 0, which silences it.
    int8_t level = 1;
};

} // namespace zul
