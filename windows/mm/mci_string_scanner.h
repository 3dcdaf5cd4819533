#pragma once

// The tokens of an MCI command string: words split at blanks, or runs in
// double quotes, which may hold blanks.

#include "lib/string.h"

#include <optional>
#include <vector>

namespace windows {

class mci_string_scanner_t {
public:
    explicit mci_string_scanner_t(const zul::string_t<char16_t>& text)
        : position(text.data()), end(text.data() + text.size())
    {
    }

    // Every token in command order, quotes stripped from both ends and
    // lower-cased (A-Z only). A quote left open ends the list there.
    static std::vector<zul::string_t<char16_t>> tokens(const zul::string_t<char16_t>& text);

    // The next token at the position, none at the end. A quoted token runs
    // to the closing quote and passes over the unit after it; an unquoted
    // one ends at the next U+0020 only.
    bool read_token(zul::string_t<char16_t>& token);
    // The units up to `terminator`, the position just past it; none (and
    // the position kept) when the text ends first.
    std::optional<zul::string_t<char16_t>> read_until(char16_t terminator);

    const char16_t* position;
    const char16_t* end;
};

} // namespace windows
