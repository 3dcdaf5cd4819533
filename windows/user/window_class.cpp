#include "windows/user/window_class.h"

#include "lib/utf.h"

namespace windows {

zul::string_t<char> windowclass_t::describe(uint32_t handle_value) const
{
    zul::string_t<char> text;
    zul::utf16_to_utf8(text, name);
    return zul::string_t<char>().format("%Xh[WindowClass:%s]", handle_value, text.c_str());
}

} // namespace windows
