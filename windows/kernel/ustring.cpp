/*
 * Trims characters of a given set off either end of a UTF-16 string in place, and copies or
 * appends substrings. The set is a narrow string, so only units below 100h can belong to it.
 */
#include "windows/kernel/ustring.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace {

bool in_set(char16_t unit, const char* set)
{
    // strchr also finds the terminator, so without the zero test a NUL unit would count as a
    // member. The upper bound stops the cast from dropping a high byte: 0120h would otherwise pass
    // for a space.
    return unit != 0 && unit < 0x100 && std::strchr(set, char(unit)) != nullptr;
}

} // namespace

zul::string_t<char16_t>& ustring_trim_left(zul::string_t<char16_t>& text, const char* set)
{
    size_t first = 0;
    while (first < text.size() && in_set(text[first], set))
        ++first;
    text.erase(0, first);
    return text;
}

zul::string_t<char16_t>& ustring_trim_right(zul::string_t<char16_t>& text, const char* set)
{
    size_t end = text.size();
    while (end > 0 && in_set(text[end - 1], set))
        --end;
    text.resize(end);
    return text;
}

void ustring_append_substr(zul::string_t<char16_t>& destination, const zul::string_t<char16_t>& source,
                           int32_t start, int32_t count)
{
    destination += source.substr(start, count);
}

zul::string_t<char16_t> ustring_substr(const zul::string_t<char16_t>& source, int32_t start, int32_t count)
{
    zul::string_t<char16_t> slice;
    ustring_append_substr(slice, source, start, count);
    return slice;
}

} // namespace windows
