// The 16-bit USER bodies for windows, classes and messages: the words
// widened by the 16-bit rules, the MSG and WNDCLASS converted through
// blocks on the emulated stack, and the 32-bit window manager called.

#include "windows/core/windows_process.h"
#include "windows/thunks/blocks16.h"

namespace windows {

// An instance not seen before is entered with module 0, and 0 is returned for it; a known one
// keeps the module it has. The call therefore may add to instance_map16, even when the caller only
// asks.
uint32_t windows_process_t::module_of_instance_entered(uint16_t instance)
{
    return instance_map16.try_emplace(instance, 0).first->second;
}

uint32_t windows_process_t::CREATEWINDOW(uint16_t class_selector, uint16_t class_offset, uint16_t name_selector,
                                         uint16_t name_offset, uint16_t style_high, uint16_t style_low, uint16_t x,
                                         uint16_t y, uint16_t width, uint16_t height, uint16_t parent, uint16_t menu,
                                         uint16_t instance, uint16_t parameter_high, uint16_t parameter_low)
{
    // The plain form is the extended one with an extended style of 0, so the widening rules live
    // in one place.
    return CREATEWINDOWEX(0, 0, class_selector, class_offset, name_selector, name_offset, style_high, style_low, x, y,
                          width, height, parent, menu, instance, parameter_high, parameter_low);
}

// CW_USEDEFAULT (8000h) is not the 32-bit one: x and y come as -32768,
// width and height as 32768.
uint32_t windows_process_t::CREATEWINDOWEX(uint16_t exstyle_high, uint16_t exstyle_low, uint16_t class_selector,
                                           uint16_t class_offset, uint16_t name_selector, uint16_t name_offset,
                                           uint16_t style_high, uint16_t style_low, uint16_t x, uint16_t y,
                                           uint16_t width, uint16_t height, uint16_t parent, uint16_t menu,
                                           uint16_t instance, uint16_t parameter_high, uint16_t parameter_low)
{
    // Each 32-bit value arrives as two words, the high one first: style words 00CFh and 0000h join
    // to 00CF0000h. The position is signed, so an x of FFF6h means -10, but the size is not, and a
    // width of FFF6h stays 65526. The parent and menu handles are widened with zeros.
    return CreateWindowExAW<false>(joined(exstyle_high, exstyle_low), far_to_linear(class_selector, class_offset),
                                   far_to_linear(name_selector, name_offset), joined(style_high, style_low),
                                   sign_extended(x), sign_extended(y), width, height, parent, menu,
                                   module_of_instance_entered(instance), joined(parameter_high, parameter_low));
}

uint32_t windows_process_t::CALLWINDOWPROC(uint16_t procedure_selector, uint16_t procedure_offset, uint16_t hwnd,
                                           uint16_t msg, uint16_t wparam, uint16_t lparam_high, uint16_t lparam_low)
{
    // The words stand in the order of a 16-bit window procedure's parameters, with the high half
    // of lParam before the low half. Nothing is widened, because the procedure called is itself
    // 16-bit code and expects the message in its 16-bit form.
    const uint16_t words[5] = {hwnd, msg, wparam, lparam_high, lparam_low};
    return call_guest16(joined(procedure_selector, procedure_offset), words, 5);
}

uint32_t windows_process_t::GETMESSAGE(uint16_t msg_selector, uint16_t msg_offset, uint16_t hwnd, uint16_t first,
                                       uint16_t last)
{
    // The message is output only, so the guest's MSG is not widened first. GetMessageAW fills a
    // 32-bit MSG in a temporary block, whose address the lambda receives, and narrow_msg turns
    // that into the 16-bit layout at the guest's address.
    return narrowed_from_block<msg16_t, msg32_t>(far_to_linear(msg_selector, msg_offset), narrow_msg,
                                                 [&](uint32_t msg) { return GetMessageAW<false>(msg, hwnd, first, last); });
}

uint32_t windows_process_t::PEEKMESSAGE(uint16_t msg_selector, uint16_t msg_offset, uint16_t hwnd, uint16_t first,
                                        uint16_t last, uint16_t remove)
{
    // The message takes the same output-only way as in GETMESSAGE, and the remove flags are passed
    // on unchanged.
    return narrowed_from_block<msg16_t, msg32_t>(
        far_to_linear(msg_selector, msg_offset), narrow_msg,
        [&](uint32_t msg) { return PeekMessageAW<false>(msg, hwnd, first, last, remove); });
}

uint32_t windows_process_t::TRANSLATEMESSAGE(uint16_t msg_selector, uint16_t msg_offset)
{
    // The message goes both ways here: widened for the call and narrowed back afterwards, so that
    // the guest's MSG agrees with what TranslateMessage leaves in the block.
    return widened_through_block<msg16_t, msg32_t>(far_to_linear(msg_selector, msg_offset), widen_msg, narrow_msg,
                                                   [&](uint32_t msg) { return TranslateMessage(msg); });
}

uint32_t windows_process_t::DISPATCHMESSAGE(uint16_t msg_selector, uint16_t msg_offset)
{
    // There is no narrowing function, because dispatching only reads the message; the guest's MSG
    // is left as it was. The result is the 32-bit value from DispatchMessageAW.
    return widened_through_block<msg16_t, msg32_t>(far_to_linear(msg_selector, msg_offset), widen_msg, nullptr,
                                                   [&](uint32_t msg) { return DispatchMessageAW<false>(msg); });
}

uint32_t windows_process_t::POSTMESSAGE(uint16_t hwnd, uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                        uint16_t lparam_low)
{
    // Only the widths change: wparam is filled up with zeros and the two halves of lparam are
    // joined. The meaning of the parameters is not converted by message here, so the queue
    // receives them in the form the 16-bit program gave.
    return PostMessageAW<false>(hwnd, msg, wparam, joined(lparam_high, lparam_low));
}

uint32_t windows_process_t::POSTQUITMESSAGE(uint16_t exit_code) { return PostQuitMessage(exit_code); }

uint32_t windows_process_t::WAITMESSAGE() { return WaitMessage(); }

uint32_t windows_process_t::SETMESSAGEQUEUE(uint16_t size) { return SetMessageQueue(size); }

uint32_t windows_process_t::DEFWINDOWPROC(uint16_t hwnd, uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                          uint16_t lparam_low)
{
    // The default procedure is 32-bit code given a 16-bit message, so it is reached through
    // call_wndproc32_from_16 and not called directly with widened words. A direct call would pass
    // parameters that are still packed the 16-bit way.
    return call_wndproc32_from_16(&windows_process_t::DefWindowProcAW<false>, hwnd, msg, wparam,
                                  joined(lparam_high, lparam_low));
}

uint32_t windows_process_t::REGISTERWINDOWMESSAGE(uint16_t name_selector, uint16_t name_offset)
{
    return RegisterWindowMessageAW<false>(far_to_linear(name_selector, name_offset));
}

// The one-line bodies from here on only widen their words with zeros, so a handle of 8024h arrives
// as 00008024h and not as FFFF8024h.
uint32_t windows_process_t::DESTROYWINDOW(uint16_t hwnd) { return DestroyWindow(hwnd); }

uint32_t windows_process_t::SHOWWINDOW(uint16_t hwnd, uint16_t command) { return ShowWindow(hwnd, command); }

uint32_t windows_process_t::ENABLEWINDOW(uint16_t hwnd, uint16_t enable) { return EnableWindow(hwnd, enable); }

uint32_t windows_process_t::ISWINDOWENABLED(uint16_t hwnd) { return IsWindowEnabled(hwnd); }

uint32_t windows_process_t::ISWINDOWVISIBLE(uint16_t hwnd) { return IsWindowVisible(hwnd); }

uint32_t windows_process_t::ISICONIC(uint16_t hwnd) { return IsIconic(hwnd); }

uint32_t windows_process_t::BRINGWINDOWTOTOP(uint16_t hwnd) { return BringWindowToTop(hwnd); }

uint32_t windows_process_t::GETPARENT(uint16_t hwnd) { return GetParent(hwnd); }

uint32_t windows_process_t::GETTOPWINDOW(uint16_t hwnd) { return GetTopWindow(hwnd); }

uint32_t windows_process_t::GETLASTACTIVEPOPUP(uint16_t hwnd) { return GetLastActivePopup(hwnd); }

uint32_t windows_process_t::GETWINDOW(uint16_t hwnd, uint16_t command) { return GetWindow(hwnd, command); }

// This is GETWINDOW under a second name: the command goes through unchecked, not limited to the
// next and previous window.
uint32_t windows_process_t::GETNEXTWINDOW(uint16_t hwnd, uint16_t command) { return GetWindow(hwnd, command); }

uint32_t windows_process_t::SHOWOWNEDPOPUPS(uint16_t hwnd, uint16_t show) { return ShowOwnedPopups(hwnd, show); }

uint32_t windows_process_t::FINDWINDOW(uint16_t class_selector, uint16_t class_offset, uint16_t name_selector,
                                       uint16_t name_offset)
{
    return FindWindowAW<false>(far_to_linear(class_selector, class_offset), far_to_linear(name_selector, name_offset));
}

uint32_t windows_process_t::SETWINDOWPOS(uint16_t hwnd, uint16_t insert_after, uint16_t x, uint16_t y,
                                         uint16_t width, uint16_t height, uint16_t flags)
{
    // insert_after is widened with its sign because its special values are negative: FFFFh has to
    // arrive as -1 (HWND_TOPMOST) and FFFEh as -2 (HWND_NOTOPMOST). Widened with zeros, they would
    // look like ordinary window handles. The position is signed as well, while width and height
    // are not.
    return SetWindowPos(hwnd, sign_extended(insert_after), sign_extended(x), sign_extended(y), width, height, flags);
}

uint32_t windows_process_t::BEGINDEFERWINDOWPOS(uint16_t count) { return BeginDeferWindowPos(count); }

uint32_t windows_process_t::DEFERWINDOWPOS(uint16_t positions, uint16_t hwnd, uint16_t insert_after, uint16_t x,
                                           uint16_t y, uint16_t width, uint16_t height, uint16_t flags)
{
    return DeferWindowPos(positions, hwnd, insert_after, sign_extended(x), sign_extended(y), sign_extended(width),
                          sign_extended(height), flags);
}

uint32_t windows_process_t::ENDDEFERWINDOWPOS(uint16_t positions) { return EndDeferWindowPos(positions); }

uint32_t windows_process_t::GETWINDOWLONG(uint16_t hwnd, uint16_t index)
{
    // Negative indexes name the window's own fields and the others are offsets into its extra
    // bytes. FFFCh must therefore become -4 (GWL_WNDPROC); without the sign it would be offset
    // 65532.
    return GetWindowLongAW<false>(hwnd, sign_extended(index));
}

uint32_t windows_process_t::SETWINDOWLONG(uint16_t hwnd, uint16_t index, uint16_t value_high, uint16_t value_low)
{
    // The index follows the same rule as in GETWINDOWLONG. The new value is joined from its halves
    // without translation, so a window procedure stays a 16:16 far pointer.
    return SetWindowLongAW<false>(hwnd, sign_extended(index), joined(value_high, value_low));
}

uint32_t windows_process_t::GETWINDOWTEXT(uint16_t hwnd, uint16_t text_selector, uint16_t text_offset, uint16_t size)
{
    return GetWindowTextAW<false>(hwnd, far_to_linear(text_selector, text_offset), size);
}

uint32_t windows_process_t::SETWINDOWTEXT(uint16_t hwnd, uint16_t text_selector, uint16_t text_offset)
{
    return SetWindowTextAW<false>(hwnd, far_to_linear(text_selector, text_offset));
}

uint32_t windows_process_t::GETWINDOWTEXTLENGTH(uint16_t hwnd) { return GetWindowTextLengthAW<false>(hwnd); }

uint32_t windows_process_t::GETPROP(uint16_t hwnd, uint16_t name_selector, uint16_t name_offset)
{
    return GetPropAW<false>(hwnd, far_to_linear(name_selector, name_offset));
}

//   WNDCLASS 16-bit (26): style u16, lpfnWndProc 16:16, cbClsExtra, cbWndExtra i16, hInstance, hIcon, hCursor,
//            hbrBackground u16, lpszMenuName, lpszClassName far pointers
//            32-bit (40): the same order, every field 32 bits
uint32_t windows_process_t::REGISTERCLASS(uint16_t class_selector, uint16_t class_offset)
{
    // The fields are picked out by byte offset because the far pointer at offset 2 is not aligned
    // to 4 bytes, and an ordinary C++ struct would put padding in front of it.
    std::array<uint8_t, 26> narrow;
    read_guest(far_to_linear(class_selector, class_offset), narrow.data(), uint32_t(narrow.size()));
    // The order of the ten values is the 32-bit layout itself, so none may be moved. The two name
    // pointers become linear addresses the 32-bit body can read, but lpfnWndProc stays a 16:16
    // pointer, the form in which 16-bit code is called. The extra byte counts keep their sign, so
    // FFFFh arrives as -1.
    uint32_t wide[10] = {field<uint16_t>(narrow, 0),
                         field<uint32_t>(narrow, 2),
                         sign_extended(field<uint16_t>(narrow, 6)),
                         sign_extended(field<uint16_t>(narrow, 8)),
                         module_of_instance(field<uint16_t>(narrow, 10)),
                         field<uint16_t>(narrow, 12),
                         field<uint16_t>(narrow, 14),
                         field<uint16_t>(narrow, 16),
                         far_to_linear(field<uint32_t>(narrow, 18)),
                         far_to_linear(field<uint32_t>(narrow, 22))};
    // RegisterClassAW reads its structure from guest memory, so the host array needs a copy there.
    // The block has to live until the call has returned.
    guest_stack_buffer_t block(*cpu, sizeof wide, wide, sizeof wide, false);
    return RegisterClassAW<false>(block.address());
}

uint32_t windows_process_t::GETCLASSINFO(uint16_t instance, uint16_t name_selector, uint16_t name_offset,
                                         uint16_t class_selector, uint16_t class_offset)
{
    // Room for a WNDCLASSEX; the 32-bit body fills its WNDCLASS part.
    uint32_t wide[12] = {};
    // The result is declared outside the inner scope because the block must be gone before `wide`
    // is read: with true as its last argument, the block brings its contents back into the array
    // when it ends.
    uint32_t result;
    {
        guest_stack_buffer_t block(*cpu, sizeof wide, wide, sizeof wide, true);
        result = GetClassInfoAW<false>(module_of_instance_entered(instance), far_to_linear(name_selector, name_offset),
                                       block.address());
    }
    // On failure the guest's WNDCLASS is not touched.
    if (!result)
        return 0;
    std::array<uint8_t, 26> narrow;
    set_field<uint16_t>(narrow, 0, uint16_t(wide[0]));
    // The procedure keeps all 32 bits, while the style, the extra byte counts and the handles
    // around it are cut to their low words.
    set_field<uint32_t>(narrow, 2, wide[1]);
    set_field<uint16_t>(narrow, 6, uint16_t(wide[2]));
    set_field<uint16_t>(narrow, 8, uint16_t(wide[3]));
    // The instance word is the 32-bit value without its low 12 bits: 00400000h becomes 0400h.
    // Taking the low word, as for the other handles, would give 0.
    set_field<uint16_t>(narrow, 10, uint16_t(wide[4] >> 12));
    // Icon, cursor and background brush lie next to each other in both layouts: values 5, 6 and 7
    // go to offsets 12, 14 and 16.
    for (size_t k = 0; k < 3; ++k)
        set_field<uint16_t>(narrow, 12 + 2 * k, uint16_t(wide[5 + k]));
    set_field<uint32_t>(narrow, 18, wide[8]);
    set_field<uint32_t>(narrow, 22, wide[9]);
    write_guest(far_to_linear(class_selector, class_offset), narrow.data(), uint32_t(narrow.size()));
    return result;
}

// The handle has only 16 bits, which is enough for SetFocus to recognise the window that has the
// focus already, since it compares low words.
uint32_t windows_process_t::SETFOCUS(uint16_t hwnd) { return SetFocus(hwnd); }

uint32_t windows_process_t::GETFOCUS() { return GetFocus(); }

uint32_t windows_process_t::SETCAPTURE(uint16_t hwnd) { return SetCapture(hwnd); }

uint32_t windows_process_t::GETCAPTURE() { return GetCapture(); }

uint32_t windows_process_t::RELEASECAPTURE() { return ReleaseCapture(); }

uint32_t windows_process_t::SETTIMER(uint16_t hwnd, uint16_t id, uint16_t elapse, uint16_t procedure_high,
                                     uint16_t procedure_low)
{
    // The procedure is passed on as a 16:16 far pointer and not made linear, because it is an
    // address to call, not data to read. A null procedure joins to 0, which asks for WM_TIMER
    // messages instead.
    return SetTimer(hwnd, id, elapse, joined(procedure_high, procedure_low));
}

uint32_t windows_process_t::KILLTIMER(uint16_t hwnd, uint16_t id) { return KillTimer(hwnd, id); }

uint32_t windows_process_t::SETWINDOWSHOOKEX(uint16_t type, uint16_t procedure_high, uint16_t procedure_low,
                                             uint16_t instance, uint16_t task)
{
    // Hook types can be negative: FFFFh must arrive as -1 (WH_MSGFILTER), not as 65535. The
    // procedure remains a 16:16 pointer. The instance is looked up with
    // module_of_instance_entered, so an unknown one is passed as module 0 and entered in the map.
    return SetWindowsHookExAW<false>(sign_extended(type), joined(procedure_high, procedure_low),
                                     module_of_instance_entered(instance), task);
}

uint32_t windows_process_t::UNHOOKWINDOWSHOOKEX(uint16_t hook_high, uint16_t hook_low)
{
    // A hook handle has 32 bits even for 16-bit programs and comes as two words, unlike the window
    // handles.
    return UnhookWindowsHookEx(joined(hook_high, hook_low));
}

uint32_t windows_process_t::CALLNEXTHOOKEX(uint16_t, uint16_t hook_low, uint16_t code, uint16_t wparam, uint16_t,
                                           uint16_t lparam_low)
{
    return CallNextHookEx(hook_low, code, wparam, lparam_low);
}

} // namespace windows
