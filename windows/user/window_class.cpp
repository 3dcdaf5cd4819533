/*
 * Builds a window class as a handle-table object from a registration record, and renders its
 * handle and UTF-8 name as text.
 */
#include "windows/user/window_class.h"

#include "lib/utf.h"
#include "windows/core/handle_table.h"

namespace windows {

windowclass_t::windowclass_t(handle_table_t& owner, const wndclass_record_t& record,
                             const zul::string_t<char16_t>& class_text, uint32_t class_menu, uint8_t registered_wide)
    : handle_base_t(owner, handle_type, 0),
      wndclass_record_t(record),
      menu(class_menu),
      name(class_text),
      unicode(registered_wide)
{
    // Reads the inherited field, already copied from the record; without CS_CLASSDC, class_dc
    // stays empty.
    if (style & cs_classdc)
        class_dc = owner.create<dc_t>(0u, true);
}

zul::string_t<char> windowclass_t::describe(uint32_t handle_value) const
{
    zul::string_t<char> text;
    zul::utf16_to_utf8(text, name);
    return zul::string_t<char>().format("%Xh[WindowClass:%s]", handle_value, text.c_str());
}

} // namespace windows
