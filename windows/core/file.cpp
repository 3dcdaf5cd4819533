#include "windows/core/file.h"

namespace windows {

zul::string_t<char> file_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[File]", handle_value);
}

} // namespace windows
