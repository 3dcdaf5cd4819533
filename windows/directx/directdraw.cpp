#include "windows/directx/directdraw.h"

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"

namespace windows {

zul::string_t<char> directdraw_t::describe(uint32_t handle_value) const
{
    return zul::string_t<char>().format("%Xh[IDirectDraw]", handle_value);
}

// Only SetCooperativeLevel sets the window, and it sets the window's link
// back to this object as well; until it does, letting go of the holder is
// the whole of the step.
void directdraw_t::close(uint32_t) { cooperative_window.reset(); }

live_handle_t<directdraw_t> windows_process_t::create_directdraw() { return handles->create<directdraw_t>(); }

directdraw_t* windows_process_t::directdraw_of(uint32_t self)
{
    handle_base_t* const object = handles->lookup(com_object_handle(self));
    return object && object->type == directdraw_t::handle_type ? static_cast<directdraw_t*>(object) : nullptr;
}

} // namespace windows
