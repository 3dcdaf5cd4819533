/*
 * Sets up the handle object that stands for an open registry key and gives its text form, such as
 * 1Ch[RegKey] for handle value 1Ch.
 */
#include "windows/kernel/regkey.h"

#include "windows/core/ustring.h"

namespace windows {

regkey_t::regkey_t(handle_table_t& owner, zul::string_t<char16_t> key_path)
    : handle_base_t(owner, handle_type, 0), path(std::move(ustring_trim_right(key_path, "\\")))
{
}

zul::string_t<char> regkey_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[RegKey]", handle_value);
}

} // namespace windows
