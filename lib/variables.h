#pragma once

#include <map>

#include "lib/string.h"

namespace zul {

using variables_t = std::map<string_t<char>, string_t<char>>;

// Replaces every "$(NAME)" in `text` by the variable's value, else by the
// host environment variable of that name, else by nothing. The innermost
// reference before the first ')' goes first and every pass restarts at the
// beginning, so values and names that hold references are expanded in turn.
// An unterminated "$(" ends the expansion. A definition that refers to itself
// would never end: after `max_replacements` replacements, or once the text
// reaches `max_expanded_size`, the text is returned as it stands.
string_t<char> expand_variables(const string_t<char>& text, const variables_t& variables);

inline constexpr int max_replacements = 1000;
inline constexpr size_t max_expanded_size = size_t(1) << 20;

} // namespace zul
