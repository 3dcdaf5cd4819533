#include "windows/core/ustring.h"

#include <algorithm>
#include <cstring>

namespace windows {

namespace {

bool in_set(char16_t unit, const char* set)
{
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

int32_t ustring_rfind(const zul::string_t<char16_t>& text, char16_t unit, int32_t start)
{
    const int64_t length = int64_t(text.size());
    int64_t at = start < 0 ? std::max<int64_t>(int64_t(start) + length, 0) : std::min<int64_t>(start, length);
    if (at == length)
        --at;
    for (; at >= 0; --at)
        if (text[size_t(at)] == unit)
            return int32_t(at);
    return -1;
}

uint32_t ustring_split(const zul::string_t<char16_t>& text, char16_t separator,
                       std::vector<zul::string_t<char16_t>>& pieces)
{
    int32_t from = 0;
    for (int32_t at = text.find(separator); at >= 0; at = text.find(separator, from)) {
        pieces.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    const int32_t end = text.find(u'\0', from);
    pieces.push_back(text.substr(from, end < 0 ? -1 : end - from));
    return uint32_t(pieces.size());
}

} // namespace windows
