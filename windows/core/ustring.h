#pragma once

// UTF-16 text helpers of the kernel services, and the key order of the maps
// that Windows searches without regard to case (the environment, the
// registry): only A-Z fold, as in the C locale.

#include "lib/string.h"

#include <cstdint>
#include <type_traits>
#include <vector>

namespace windows {

// Remove, in place, the leading or trailing units whose value is one of the
// set's bytes.
zul::string_t<char16_t>& ustring_trim_left(zul::string_t<char16_t>& text, const char* set);
zul::string_t<char16_t>& ustring_trim_right(zul::string_t<char16_t>& text, const char* set);

// Both ends trimmed of blanks, CR, LF and tabs, as kernel32 trims names,
// values and command lines.
inline zul::string_t<char16_t>& ustring_trim_blanks(zul::string_t<char16_t>& text)
{
    return ustring_trim_left(ustring_trim_right(text, " \r\n\t"), " \r\n\t");
}

// A slice of `source`: a negative start counts from the end (and is 0 when
// still negative), a start past the end gives nothing, a negative count
// reaches the end, a count past the end is cut there.
void ustring_append_substr(zul::string_t<char16_t>& destination, const zul::string_t<char16_t>& source,
                           int32_t start, int32_t count);
zul::string_t<char16_t> ustring_substr(const zul::string_t<char16_t>& source, int32_t start, int32_t count);

// Left gets the units before `position`, right those from position + skip
// on; a negative position puts the whole source on the right, one at or past
// the end on the left. `right` may be the source itself.
inline void ustring_split_at(const zul::string_t<char16_t>& source, int32_t position, zul::string_t<char16_t>& left,
                             zul::string_t<char16_t>& right, uint32_t skip)
{
    source.split(position, left, right, int32_t(skip > INT32_MAX ? INT32_MAX : skip));
}

// The index of the last unit equal to `unit` at or before `start` (a
// negative start counts from the end; both ends clamp), or -1.
int32_t ustring_rfind(const zul::string_t<char16_t>& text, char16_t unit, int32_t start);

// Appends the pieces of `text` between separators to `pieces`, empty ones
// kept (so "" gives one empty piece and a trailing separator an empty last
// one); a NUL in the last piece ends it. Returns the size of `pieces`.
uint32_t ustring_split(const zul::string_t<char16_t>& text, char16_t separator,
                       std::vector<zul::string_t<char16_t>>& pieces);

constexpr char16_t fold_ascii(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z' ? char16_t(unit + (u'a' - u'A')) : unit;
}

// Folded units compared as unsigned numbers up to the first NUL; the end of
// a key counts as a NUL, so a prefix orders first.
// Inline: the Windows core orders its maps with it.
inline int ustring_nocase_compare(const zul::string_t<char16_t>& a, const zul::string_t<char16_t>& b)
{
    for (size_t k = 0;; ++k) {
        const char16_t x = fold_ascii(k < a.size() ? a[k] : 0);
        const char16_t y = fold_ascii(k < b.size() ? b[k] : 0);
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

struct ustring_nocase_less_t {
    bool operator()(const zul::string_t<char16_t>& a, const zul::string_t<char16_t>& b) const
    {
        return ustring_nocase_compare(a, b) < 0;
    }
};

// The entry whose key equals `key` after folding, or end. The map must be
// ordered by the folded comparison, so the lookup is the map's own descent.
template <typename map_t>
auto ustring_nocase_map_find(map_t& map, const zul::string_t<char16_t>& key)
{
    static_assert(std::is_same_v<typename std::remove_const_t<map_t>::key_compare, ustring_nocase_less_t>,
                  "the map must be ordered by the folded comparison");
    return map.find(key);
}

} // namespace windows
