// The send core: a message to a window of the calling thread runs its
// procedure at once; one to a window of another thread waits in that
// thread's mailbox until the owner next retrieves messages or waits for a
// reply of its own.

#include "board/system.h"
#include "windows/core/messages.h"
#include "windows/core/thread.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/user/hook.h"
#include "windows/user/message_names.h"
#include "windows/user/window.h"

#include <algorithm>

namespace windows {

namespace {

// Mailbox codes besides ordinary messages.
constexpr uint32_t callback_request = 0x1FE;
constexpr uint32_t callback_reply = 0x1FF;
constexpr uint32_t wait_for_result = 0xFFFFFFFF;
constexpr int32_t wh_callwndproc = 4;

std::vector<pending_reply_t>::iterator pending_reply(thread_t& thread, uint32_t serial)
{
    return std::find_if(thread.pending_replies.begin(), thread.pending_replies.end(),
                        [serial](const pending_reply_t& reply) { return reply.serial == serial; });
}

// A sender that gave up waiting (or is gone) has no slot left.
void answer_sender(windows_process_t& process, uint32_t sender_handle, uint32_t serial, uint32_t value,
                   uint8_t text_refused)
{
    const live_handle_t<thread_t> sender = lookup_as<thread_t>(*process.handles, sender_handle);
    if (!sender)
        return;
    const auto reply = pending_reply(*sender.object(), serial);
    if (reply == sender->pending_replies.end())
        return;
    reply->ready = 1;
    reply->value = value;
    reply->text_refused = text_refused;
    process.SetEvent(sender->queue_event.handle());
}

} // namespace

template <bool wide>
uint32_t windows_process_t::send_message(uint32_t hwnd, uint32_t msg, uint32_t wparam, uint32_t lparam,
                                         uint32_t callback, uint32_t data, uint8_t* text_refused)
{
    if (hwnd == 0xFFFF)
        machine->fatal_error("Broadcast messages not supported\n");
    if (msg == 0x4A)
        machine->fatal_error("COPYDATA messages not supported\n");
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hwnd);
    if (!window || window->wndproc() == 0)
        return 0;
    const uint32_t procedure = window->wndproc();
    const bool with_callback = callback != 0 && callback != wait_for_result;

    if (window->thread.base() == calling_thread.base()) {
        if (log_api->level >= 2)
            log(log_api, "Send msg: %Xh, %s, %Xh, %Xh\n", hwnd, message_name(msg), wparam, lparam);
        // A text delivered is marked by the stores of its window while its
        // procedure runs; deliveries nested inside have marks of their own.
        const live_handle_t<thread_t> self = calling_thread;
        const size_t depth = self ? self->text_deliveries.size() : 0;
        if (self && msg == wm_settext)
            self->text_deliveries.push_back({window.base(), 0});
        // A 16-bit procedure gets the message converted, its WH_CALLWNDPROC
        // hooks seeing the 16-bit words.
        const uint32_t result = procedure & 0x80000000
                                    ? call_wndproc16_from_32(procedure, hwnd, msg, wparam, lparam)
                                    : send_to_procedure32(procedure, hwnd, msg, wparam, lparam);
        if (self && msg == wm_settext && self->text_deliveries.size() > depth) {
            if (text_refused)
                *text_refused = self->text_deliveries[depth].refused;
            self->text_deliveries.resize(depth);
        }
        if (with_callback) {
            const uint32_t answer[4] = {hwnd, msg, data, result};
            call_guest32(callback, answer, 4);
        }
        return result;
    }
    // A closed window has no owner left to run it.
    if (!window->thread)
        return 0;

    const live_handle_t<thread_t> receiver = window->thread;
    if (log_api->level >= 2)
        log(log_api, "Send cross-thread(%Xh) msg: %Xh, %s, %Xh, %Xh\n", receiver.handle(), hwnd, message_name(msg),
            wparam, lparam);
    // A thread whose windows go as it ends waits for no reply: the other
    // thread may be waiting for its end, and a terminated one has no call
    // of its own to wait in.
    const live_handle_t<thread_t> self = calling_thread;
    const bool waits = callback == wait_for_result && self && self->exit_stage != thread_t::destroying_windows;
    uint32_t serial = 0;
    if (waits) {
        serial = ++next_send_serial;
        if (serial == 0)
            serial = ++next_send_serial;
    }
    // A request nobody waits on takes its place in the receiver's quota,
    // and past its queue limit is lost; the callback's request rides on
    // its message's place.
    if (!receiver->push_mailbox<wide>(hwnd, msg, wparam, lparam, waits ? self.handle() : 0, int32_t(serial), 0,
                                      !waits))
        return 0;
    if (with_callback)
        receiver->push_mailbox<wide>(hwnd, callback_request, callback, data, self.handle(), 0, 0, false);
    SetEvent(receiver->queue_event.handle());
    if (!waits)
        return 0;

    // Serving its own mailbox while it waits lets two threads that send to
    // each other both finish.
    self->pending_replies.push_back({serial, 0, 0});
    uint32_t result = 0;
    while (!stopping) {
        run_mailbox();
        const auto reply = pending_reply(*self.object(), serial);
        if (reply->ready) {
            result = reply->value;
            if (text_refused)
                *text_refused = reply->text_refused;
            break;
        }
        WaitForSingleObject(self->queue_event.handle(), 0xFFFFFFFF);
    }
    self->pending_replies.erase(pending_reply(*self.object(), serial));
    return result;
}

void windows_process_t::run_mailbox()
{
    const live_handle_t<thread_t> self = calling_thread;
    if (!self)
        return;
    // The last ordinary entry of this run, which a callback request answers.
    uint32_t answered_hwnd = 0;
    uint32_t answered_msg = 0;
    uint32_t answered_result = 0;
    mailbox_entry_t entry;
    while (self->pop_mailbox(entry)) {
        log(log_api, "Mailbox message:\n");
        if (entry.msg == callback_reply) {
            log(log_api, "  CALLBACK2(%Xh, %Xh, %Xh, %Xh, %Xh, %Xh, %Xh)\n", entry.hwnd, entry.msg, entry.wparam,
                entry.lparam, entry.sender, entry.extra1, entry.extra2);
            const uint32_t arguments[4] = {entry.sender, uint32_t(entry.extra1), entry.lparam, uint32_t(entry.extra2)};
            call_guest32(entry.wparam, arguments, 4);
            continue;
        }
        if (entry.msg == callback_request) {
            log(log_api, "  CALLBACK1(%Xh, %Xh, %Xh, %Xh)\n", entry.hwnd, entry.msg, entry.wparam, entry.lparam);
            if (const live_handle_t<thread_t> sender = lookup_as<thread_t>(*handles, entry.sender)) {
                sender->push_mailbox<false>(0, callback_reply, entry.wparam, entry.lparam, answered_hwnd,
                                            int32_t(answered_msg), int32_t(answered_result), true);
                SetEvent(sender->queue_event.handle());
            }
            continue;
        }
        if (entry.msg == position_notice) {
            announce_position(entry.hwnd, entry.wparam, entry.lparam);
            continue;
        }
        answered_hwnd = entry.hwnd;
        answered_msg = entry.msg;
        uint8_t text_refused = 0;
        // Should the procedure never return, the thread's end answers the
        // sender in its place.
        if (entry.sender != 0)
            self->serving.push_back({entry.sender, uint32_t(entry.extra1)});
        // WM_DESTROY from another thread asks the owner to destroy its
        // window: how a parent's destruction takes its children of other
        // threads.
        if (entry.msg == wm_destroy)
            answered_result = DestroyWindow(entry.hwnd);
        else
            answered_result =
                entry.wide
                    ? send_message<true>(entry.hwnd, entry.msg, entry.wparam, entry.lparam, wait_for_result, 0,
                                         &text_refused)
                    : send_message<false>(entry.hwnd, entry.msg, entry.wparam, entry.lparam, wait_for_result, 0,
                                          &text_refused);
        if (entry.sender == 0)
            continue;
        self->serving.pop_back();
        answer_sender(*this, entry.sender, uint32_t(entry.extra1), answered_result, text_refused);
    }
}

// On Windows a send to a window whose thread ends answers 0. The callback
// requests go with the mailbox: a thread that ran no message has no result
// to call back with.
void windows_process_t::answer_waiting_senders(thread_t& ending)
{
    for (const served_send_t& send : ending.serving)
        answer_sender(*this, send.sender, send.serial, 0, 0);
    ending.serving.clear();
    mailbox_entry_t entry;
    while (ending.pop_mailbox(entry))
        if (entry.sender != 0 && entry.msg != callback_request && entry.msg != callback_reply)
            answer_sender(*this, entry.sender, uint32_t(entry.extra1), 0, 0);
}

uint32_t windows_process_t::send_to_procedure32(uint32_t procedure, uint32_t hwnd, uint32_t msg, uint32_t wparam,
                                                uint32_t lparam)
{
    if (calling_thread) {
        if (const std::deque<uint32_t>* chain = calling_thread->hook_chain(wh_callwndproc); !chain->empty()) {
            uint32_t record[4] = {lparam, wparam, msg, hwnd};
            guest_stack_buffer_t block(*cpu, sizeof record, record, sizeof record, false);
            call_hook(wh_callwndproc, 0, 1, block.address());
        }
    }
    const uint32_t arguments[4] = {hwnd, msg, wparam, lparam};
    return call_guest32(procedure, arguments, 4);
}

uint32_t windows_process_t::SENDMESSAGE(uint16_t hwnd, uint16_t msg, uint16_t wparam, uint16_t lparam_high,
                                        uint16_t lparam_low)
{
    if (hwnd < handle_table_t::first_value || hwnd >= handle_table_t::end_value)
        return 0;
    const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, hwnd);
    if (!window || window->wndproc() == 0 || window->thread.base() != calling_thread.base())
        return 0;
    if (log_api->level >= 2)
        log(log_api, "Send msg: %Xh, %s, %Xh, %Xh\n", hwnd, message_name(msg), wparam,
            uint32_t(lparam_high) << 16 | lparam_low);
    const uint16_t words[5] = {hwnd, msg, wparam, lparam_high, lparam_low};
    return call_guest16(window->wndproc(), words, 5);
}

void windows_process_t::notify_parents(const live_handle_t<wnd_t>& child, uint32_t wparam, uint32_t lparam)
{
    live_handle_t<wnd_t> at = child;
    for (uint32_t step = 0; at && step < most_tree_steps; ++step) {
        if (!(at->style() & ws_child) || (at->exstyle() & ws_ex_noparentnotify))
            return;
        const live_handle_t<wnd_t> up = at->parent();
        if (!up)
            return;
        send_message<false>(up.handle(), 0x210, wparam, lparam);
        at = up;
    }
}

bool windows_process_t::is_dialog_window(const live_handle_t<wnd_t>& window) const
{
    return window && dialog_class && window->class_handle == dialog_class.handle();
}

bool windows_process_t::is_push_button(const live_handle_t<wnd_t>& window, bool only_default)
{
    const uint32_t code = send_message<false>(window.handle(), 0x87, 0, 0);
    return code == 0x10 || (!only_default && code == 0x20);
}

bool windows_process_t::is_radio_button(const live_handle_t<wnd_t>& window)
{
    return send_message<false>(window.handle(), 0x87, 0, 0) == 0x40;
}

bool windows_process_t::is_static_control(const live_handle_t<wnd_t>& window)
{
    return send_message<false>(window.handle(), 0x87, 0, 0) == 0x100;
}

uint32_t windows_process_t::call_hook(int32_t type, uint32_t code, uint32_t wparam, uint32_t lparam)
{
    if (!calling_thread)
        return 0;
    const std::deque<uint32_t>* chain = calling_thread->hook_chain(type);
    if (!chain || chain->empty())
        return 0;
    // Only the address is kept across the call: a hook that unhooks itself
    // (a one-shot WH_CBT hook) frees its object while it runs.
    uint32_t procedure = 0;
    if (const live_handle_t<hook_t> hook = lookup_as<hook_t>(*handles, chain->front()); hook && hook->ref_count > 0)
        procedure = hook->proc;
    if (!procedure)
        return 0;
    if (is_16bit)
        return call_hook16(procedure, type, code, wparam, lparam);
    const uint32_t arguments[3] = {code, wparam, lparam};
    return call_guest32(procedure, arguments, 3);
}

template uint32_t windows_process_t::send_message<false>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                         uint8_t*);
template uint32_t windows_process_t::send_message<true>(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                        uint8_t*);

} // namespace windows
