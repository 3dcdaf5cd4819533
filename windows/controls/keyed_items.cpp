/*
 * Lowers A-Z in a copy by adding 0x20; other units, accented letters included, stay unchanged.
 */
#include "windows/controls/keyed_items.h"

namespace windows {

zul::string_t<char16_t> lower_key(std::u16string_view text)
{
    zul::string_t<char16_t> key{text};
    for (char16_t& c : key)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 0x20);
    return key;
}

} // namespace windows
