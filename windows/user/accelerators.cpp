// Accelerator tables: loaded from RT_ACCELERATOR resources, matched against
// the keyboard messages of the message loop with the modifier keys held.

#include "windows/core/errors.h"
#include "windows/core/handle_table.h"
#include "windows/core/messages.h"
#include "windows/core/module.h"
#include "windows/core/resource.h"
#include "windows/core/thread.h"
#include "windows/core/windows_process.h"
#include "windows/user/accel_table.h"
#include "windows/user/window.h"

namespace windows {

namespace {

constexpr uint32_t rt_accelerator = 9;
constexpr uint8_t accel_end = 0x80, fshift = 4, fcontrol = 8, falt = 0x10;

} // namespace

// A table whose last entry lacks the end flag ends with its resource.
template <bool wide>
uint32_t windows_process_t::LoadAcceleratorsAW(uint32_t hInstance, uint32_t lpTableName)
{
    // An instance of 0 stands for the program's main module.
    const live_handle_t<resource_t> resource =
        find_resource<wide>(hInstance ? hInstance : main_module, rt_accelerator, lpTableName, 0);
    if (!resource)
        return 0;
    const zul::safe_buffer_t data = resource->module->resource_data_span(resource->data_entry_offset);
    // A 16-bit record is 5 packed bytes: flags at 0, key at 1, command at 3. A 32-bit one is 8
    // bytes, with the key at 2, the command at 4 and two unused bytes at its end.
    const uint64_t step = is_16bit ? 5 : 8, field = is_16bit ? 1 : 2;
    const live_handle_t<acceltable_t> table = handles->create<acceltable_t>();
    if (!table)
        return 0;
    // Only complete records are read: 12 bytes of 32-bit data give one entry, and the last 4 are
    // ignored.
    for (uint64_t at = 0; at + step <= data.size(); at += step) {
        const acceltable_t::accel_t entry = {data.get<uint8_t>(at), data.get<uint16_t>(at + field),
                                             data.get<uint16_t>(at + field + 2)};
        // The entry is stored before its end flag is tested, because the flagged record is a real
        // accelerator too.
        table->entries.push_back(entry);
        if (entry.fvirt & accel_end)
            break;
    }
    return table.handle();
}

// The window must be active for key presses and inactive for releases;
// extra modifiers held do not prevent a match.
template <bool wide>
uint32_t windows_process_t::TranslateAcceleratorAW(uint32_t hWnd, uint32_t hAccTable, uint32_t lpMsg)
{
    if (!lookup_as<wnd_t>(*handles, hWnd))
        return set_last_error(error_invalid_window_handle, 0);
    const live_handle_t<acceltable_t> table = lookup_as<acceltable_t>(*handles, hAccTable);
    if (!table)
        return set_last_error(error_invalid_parameter, 0);
    // The 32-bit MSG is seven values: window, message, wParam, lParam, time and the two
    // coordinates of the point. Only the message and wParam, the virtual key, are used.
    uint32_t msg[7];
    read_guest(lpMsg, msg, sizeof msg);
    const bool active = calling_thread->active_window.handle() == hWnd;
    const uint32_t message = msg[1];
    if (active ? message != wm_keydown && message != wm_syskeydown : message != wm_keyup && message != wm_syskeyup)
        return 0;
    // Each modifier has two bits in modifier_keys, and either one is enough. The result uses the
    // flag values of the table entries, so the two can be compared directly.
    const uint8_t pressed = uint8_t(((modifier_keys & 3) ? fshift : 0) | ((modifier_keys & 0xC) ? fcontrol : 0) |
                                    ((modifier_keys & 0x30) ? falt : 0));
    // The first match in table order wins. An entry that needs Shift and Ctrl (0Ch) with only Ctrl
    // held (8) leaves 0Ch & ~8 = 4 and is passed over. As extra modifiers are allowed, an entry
    // for the bare key hides a later one with Ctrl.
    for (const acceltable_t::accel_t& entry : table->entries)
        if (entry.key == msg[2] && (entry.fvirt & (fshift | fcontrol | falt) & ~pressed) == 0) {
            // The 1 in the high word of wParam marks the command as coming from an accelerator:
            // command 65h is sent as 00010065h. Key messages below WM_SYSKEYDOWN give WM_COMMAND,
            // the Alt forms WM_SYSCOMMAND.
            send_message<false>(hWnd, message < wm_syskeydown ? wm_command : wm_syscommand, 0x10000u | entry.cmd, 0);
            return 1;
        }
    return 0;
}

#define VELMOX_ACCELERATOR_FORMS(W)                                                                                    \
    template uint32_t windows_process_t::LoadAcceleratorsAW<W>(uint32_t, uint32_t);                                   \
    template uint32_t windows_process_t::TranslateAcceleratorAW<W>(uint32_t, uint32_t, uint32_t);
// The templates are defined in a source file, so both forms have to be instantiated here for other
// sources to link to them.
VELMOX_ACCELERATOR_FORMS(false)
VELMOX_ACCELERATOR_FORMS(true)
#undef VELMOX_ACCELERATOR_FORMS

} // namespace windows
