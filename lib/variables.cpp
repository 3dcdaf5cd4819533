/*
 * Expands $(NAME) references by repeated replacement in one working string, until no complete
 * reference is left or a limit is reached.
 */
#include "lib/variables.h"

#include <cstdlib>

namespace zul {

string_t<char> expand_variables(const string_t<char>& text, const variables_t& variables)
{
    string_t<char> result(text);
    for (int replaced = 0; replaced < max_replacements && result.size() < max_expanded_size; ++replaced) {
        int32_t open = result.find("$(");
        if (open < 0)
            break;
        int32_t close = result.find(')', open);
        if (close < 0)
            break;
        // Searching back from `close` always succeeds, as `open` lies before it. In "$(A$(B))",
        // `close` is 6 and `inner` 3, so the name is "B".
        size_t inner = result.rfind("$(", size_t(close));
        string_t<char> name = result.substr(int32_t(inner) + 2, close - int32_t(inner) - 2);
        string_t<char> value;
        if (auto found = variables.find(name); found != variables.end())
            value = found->second;
        else if (const char* host = std::getenv(name.c_str()))
            value.assign_cstr(host);
        result.replace(inner, size_t(close) - inner + 1, value);
    }
    return result;
}

} // namespace zul
