#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace windows {

class handle_base_t;

// The published 28-byte Win32 MSG record.
struct message_t {
    uint32_t hwnd = 0;
    uint32_t message = 0;
    uint32_t wparam = 0;
    uint32_t lparam = 0;
    uint32_t time = 0;
    int32_t pt_x = 0;
    int32_t pt_y = 0;

    friend bool operator==(const message_t&, const message_t&) = default;
};
static_assert(sizeof(message_t) == 28);

// A request from another thread; the window manager gives the fields their
// meaning by `msg` (a cross-thread send, a callback request or delivery, a
// destroy or a repaint). `wide` tells whether the sender was a wide one.
struct mailbox_entry_t {
    uint32_t hwnd = 0;
    uint32_t msg = 0;
    uint32_t wparam = 0;
    uint32_t lparam = 0;
    uint32_t sender = 0;
    int32_t extra1 = 0;
    int32_t extra2 = 0;
    uint8_t wide = 0;
    // Set for a request nobody waits on, which counts toward the quota.
    uint8_t counted = 0;

    friend bool operator==(const mailbox_entry_t&, const mailbox_entry_t&) = default;
};

// A window timer (hwnd set) or thread timer of SetTimer. The period is
// 10 ... 7FFFFFFFh ms; `due` is on the environment's millisecond clock.
struct thread_timer_t {
    uint32_t hwnd = 0;
    uint32_t id = 0;
    uint32_t elapse = 0;
    uint32_t due = 0;
    uint32_t callback = 0;
};

// The answer slot of one synchronous cross-thread send of the thread. A
// sender whose wait runs procedures that send across threads again has
// several at once, so each reply finds its own by the send's serial.
struct pending_reply_t {
    uint32_t serial = 0;
    uint8_t ready = 0;
    uint32_t value = 0;
    // A WM_SETTEXT whose text the window texts refused.
    uint8_t text_refused = 0;
};

// A cross-thread send whose procedure the thread is running for a sender
// that waits: the answer its end owes should the procedure never return.
struct served_send_t {
    uint32_t sender = 0;
    uint32_t serial = 0;
};

// A WM_SETTEXT the thread is delivering: the window it went to, and
// whether a store of a text to that window refused it meanwhile.
struct text_delivery_t {
    const handle_base_t* window = nullptr;
    uint8_t refused = 0;
};

// What the window manager keeps per emulated thread: its posted and input
// queues, the last message it removed, its mailbox of requests from other
// threads with the reply slots of its own cross-thread sends, its timers
// and its hook chains. Senders only append and set the thread's queue
// event; the thread itself takes the entries when it next retrieves
// messages.
class thread_messages_t {
public:
    // WH_MSGFILTER (-1) to WH_MOUSE_LL (14), at index type + 1.
    static constexpr int32_t first_hook_type = -1;
    static constexpr size_t hook_type_count = 16;
    // Windows' quota of a posted queue: PostMessage and PostThreadMessage
    // refuse to post past it. The mailbox's requests that nobody waits on
    // (SendNotifyMessage, SendMessageCallback and their answers, the
    // system's own repaints) are queued messages too and count with the
    // posts.
    static constexpr size_t posted_quota = 10000;
    // The most each queue holds. The system's own posts (WM_QUIT, WM_PAINT,
    // WM_TIMER, wake-ups), which on Windows are flags and take no place in
    // the quota, go in past posted_quota up to here, and are dropped past
    // it; so are the counted requests, up to here with the posts. Input
    // past it drops the oldest input: what the program reads late then
    // agrees with the key and button state it can ask for.
    static constexpr size_t queue_limit = 2 * posted_quota;

    // A non-zero selector names the input queue, 0 the posted one.
    void push_message(const message_t& message, uint32_t input);
    bool posted_quota_reached() const { return posted_queue.size() + counted_requests >= posted_quota; }
    // The oldest record of the queue with first <= message <= last whose
    // window passes the filter: 0 takes every window, FFFFFFFFh only thread
    // messages (hwnd 0 or low word FFFFh), any other value the windows with
    // its low 16 bits, so that a 16-bit handle finds its window. With
    // `remove` the record also leaves the queue and becomes
    // `current_message`.
    bool find_message(message_t& found, uint32_t input, uint32_t filter, uint32_t first, uint32_t last,
                      uint8_t remove);

    // A request that a sender waits on always goes in: each waiting
    // thread has few. One nobody waits on is `counted`, and is dropped
    // (false) when it and the posted queue already hold queue_limit.
    template <bool wide>
    bool push_mailbox(uint32_t hwnd, uint32_t msg, uint32_t wparam, uint32_t lparam, uint32_t sender, int32_t extra1,
                      int32_t extra2, bool counted)
    {
        if (counted) {
            if (posted_queue.size() + counted_requests >= queue_limit)
                return false;
            ++counted_requests;
        }
        mailbox.push_back({hwnd, msg, wparam, lparam, sender, extra1, extra2, uint8_t(wide), uint8_t(counted)});
        return true;
    }
    // The oldest entry, removed; false (nothing written) when empty.
    bool pop_mailbox(mailbox_entry_t& entry);

    // Takes the hook out of its type's chain; false when that chain does
    // not hold it.
    bool remove_hook(int32_t hook_type, uint32_t hook);
    std::deque<uint32_t>* hook_chain(int32_t hook_type);

    std::deque<message_t> posted_queue;
    std::deque<message_t> input_queue;
    message_t current_message;
    std::deque<mailbox_entry_t> mailbox;
    // The mailbox's counted entries.
    size_t counted_requests = 0;
    // Innermost send last.
    std::vector<pending_reply_t> pending_replies;
    // Innermost last; left by a procedure that never returned.
    std::vector<served_send_t> serving;
    // Innermost delivery last.
    std::vector<text_delivery_t> text_deliveries;
    // Creation order: a peek fires the first due timer.
    std::vector<thread_timer_t> timers;
    // The front hook of a chain is the one called.
    std::array<std::deque<uint32_t>, hook_type_count> hook_chains;
};

} // namespace windows
