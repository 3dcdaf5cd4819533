#pragma once

// The state a dialog window keeps beside its longs: its font, the id of
// its default push button and the control that has, or last had, the
// focus. The default dialog procedure makes it at WM_NCCREATE; a dialog
// whose class skipped that gets it from dialog creation.

#include "windows/user/window.h"

#include <cstdint>
#include <memory>

namespace windows {

struct dialog_data_t : wnd_t::extra_t {
    // Closed by the default dialog procedure at WM_NCDESTROY.
    uint32_t font = 0;
    uint32_t default_id = 1;
    uint32_t focus_control = 0;
    // Set from a dialog box's creation until its modal loop starts: an
    // EndDialog from WM_INITDIALOG ends the box before the loop runs,
    // instead of queueing the window for destruction under a loop that
    // would then never end.
    bool box_starting = false;
    // A further object that lives and dies with the data.
    std::unique_ptr<wnd_t::extra_t> owned_object;
};

// The window's dialog data; null when its private state is none or of
// another kind (a control's, or a window whose WM_NCCREATE never reached
// the default dialog procedure). Subclasses of the data pass.
inline dialog_data_t* dialog_data_of(const live_handle_t<wnd_t>& window)
{
    return window ? dynamic_cast<dialog_data_t*>(window->extra.get()) : nullptr;
}

// The dialog longs that follow the standard window longs.
constexpr int32_t dwl_msgresult = 0;
constexpr int32_t dwl_dlgproc = 4;

} // namespace windows
