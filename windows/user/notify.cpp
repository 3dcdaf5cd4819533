// WM_NOTIFY senders. The header lives on the guest stack for the send only,
// so a receiver that keeps its address past the call reads stale data, as
// it would on Windows.

#include "windows/core/messages.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr int64_t dwl_msgresult = 0;

} // namespace

uint32_t windows_process_t::send_wm_notify(const live_handle_t<wnd_t>& target, uint32_t hwnd_from, uint32_t id_from,
                                           uint32_t code)
{
    uint32_t header[3] = {hwnd_from, id_from, code};
    guest_stack_buffer_t block(*cpu, sizeof header, header, sizeof header, false);
    return send_message<false>(target.handle(), wm_notify, 0, block.address());
}

// The page answers through DWL_MSGRESULT; the send's own result is what its
// dialog procedure returned, which says only whether it handled the message.
uint32_t windows_process_t::send_psn_notify(const live_handle_t<wnd_t>& page, uint32_t hwnd_from, uint32_t id_from,
                                            uint32_t code, uint32_t lparam)
{
    if (uint32_t* result = page->long_entry(dwl_msgresult))
        *result = 0;
    uint32_t notify[4] = {hwnd_from, id_from, code, lparam};
    guest_stack_buffer_t block(*cpu, sizeof notify, notify, sizeof notify, false);
    send_message<false>(page.handle(), wm_notify, 0, block.address());
    return page->get_long(dwl_msgresult);
}

} // namespace windows
