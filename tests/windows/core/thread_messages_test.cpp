// A thread's message queues, its mailbox and its hook chains.

#include "windows/core/thread_messages.h"

#include <gtest/gtest.h>

#include <vector>

namespace windows_test {
namespace {

using windows::mailbox_entry_t;
using windows::message_t;
using windows::thread_messages_t;

// Feeds records, requests and hooks into a thread's message state and checks what comes out and
// what stays behind. Records enter through push_message into one of two queues and are looked up
// with find_message. Requests pass through push_mailbox and pop_mailbox, and share the posted
// queue's quota. Hooks sit in one deque per kind. Each test builds its own thread_messages_t, so
// nothing carries over from one to the next, and the sizes of the queues are read from the class's
// constants.
TEST(thread_messages, find_message_filters_and_removes)
{
    // The wparams 1 to 5 number the records, so a row can name the one it expects. Records 1 and 2
    // share the low word 0C04h: filter 0x990C04 fits both, and with the full range the older one,
    // record 1, is found.
    const std::vector<message_t> queued = {
        {0x10C04, 0x101, 1}, {0x20C04, 0x100, 2}, {0, 0x100, 3}, {0x1FFFF, 0x200, 4}, {0x0C08, 0x100, 5},
    };
    struct row_t {
        const char* name;
        uint32_t filter, first, last;
        uint8_t remove;
        uint32_t found;  // wparam of the record found, 0 for none
    } rows[] = {
        {"any window, every message", 0, 0, 0xFFFFFFFF, 0, 1},
        {"thread messages only", 0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 3},
        {"thread messages, low word FFFFh", 0xFFFFFFFF, 0x200, 0x200, 1, 4},
        {"low 16 bits of the window", 0x990C04, 0, 0xFFFFFFFF, 1, 1},
        {"100h..100h skips 101h", 0, 0x100, 0x100, 1, 2},
        {"100h..100h of another window", 0x0C08, 0x100, 0x100, 0, 5},
        {"nothing in range", 0, 0x300, 0x3FF, 1, 0},
        {"no such window", 0x0C0C, 0, 0xFFFFFFFF, 1, 0},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        thread_messages_t thread;
        // No queued record has this value, so a search without removal that wrote to
        // current_message would be noticed.
        const message_t before_current{7, 7, 7};
        thread.current_message = before_current;
        for (const message_t& message : queued)
            thread.push_message(message, 0);
        // The marker shows that a failed search leaves the caller's record untouched.
        message_t found{0xDEAD};
        const bool matched = thread.find_message(found, 0, row.filter, row.first, row.last, row.remove);
        ASSERT_EQ(matched, row.found != 0);
        if (!matched) {
            EXPECT_EQ(found.hwnd, 0xDEADu);
            EXPECT_EQ(thread.posted_queue.size(), queued.size());
            continue;
        }
        EXPECT_EQ(found.wparam, row.found);
        // The expected queue is built from the input: all the records but the removed one, still
        // in order. It works because no two records share a wparam.
        std::vector<message_t> left;
        for (const message_t& message : queued)
            if (!row.remove || message.wparam != row.found)
                left.push_back(message);
        EXPECT_EQ(std::vector<message_t>(thread.posted_queue.begin(), thread.posted_queue.end()), left);
        EXPECT_EQ(thread.current_message, row.remove ? found : before_current);
    }
}

TEST(thread_messages, the_selector_picks_the_queue)
{
    thread_messages_t thread;
    thread.push_message({1, 0x100}, 1);
    thread.push_message({2, 0x200}, 0);
    message_t found;
    // Selector 7 reaches the input queue just as 1 does. The range would fit both records, so the
    // window found tells which queue was searched.
    ASSERT_TRUE(thread.find_message(found, 7, 0, 0, 0xFFFFFFFF, 1));
    EXPECT_EQ(found.hwnd, 1u);
    EXPECT_TRUE(thread.input_queue.empty());
    // The input queue is empty by now, and the search does not go on to the posted queue, which
    // still holds a record.
    EXPECT_FALSE(thread.find_message(found, 1, 0, 0, 0xFFFFFFFF, 1));
    ASSERT_TRUE(thread.find_message(found, 0, 0, 0, 0xFFFFFFFF, 0));
    EXPECT_EQ(found.hwnd, 2u);
}

// The posted queue takes the system's own posts past the program's quota
// up to its limit, and drops the newest past that; the input queue drops
// its oldest record instead.
TEST(thread_messages, queues_stop_at_their_limit)
{
    thread_messages_t thread;
    for (uint32_t k = 0; k < thread_messages_t::posted_quota; ++k)
        thread.push_message({0, 0x400, k}, 0);
    EXPECT_TRUE(thread.posted_quota_reached());
    // The posted queue starts this loop with posted_quota records, so it has room for queue_limit
    // - posted_quota more. With a limit of 10 and a quota of 4, say, k 0 to 5 would go in and 6 to
    // 9 would be dropped, which gives the last k expected below.
    for (uint32_t k = 0; k < thread_messages_t::queue_limit; ++k) {
        thread.push_message({0, 0x12, k}, 0);
        thread.push_message({1, 0x100, k}, 1);
    }
    ASSERT_EQ(thread.posted_queue.size(), thread_messages_t::queue_limit);
    EXPECT_EQ(thread.posted_queue.back(),
              (message_t{0, 0x12, thread_messages_t::queue_limit - thread_messages_t::posted_quota - 1}));
    // The loop has filled the input queue exactly, so this push drops the record with k 0 and
    // leaves k 1 in front.
    thread.push_message({1, 0x101, 0xAB}, 1);
    ASSERT_EQ(thread.input_queue.size(), thread_messages_t::queue_limit);
    EXPECT_EQ(thread.input_queue.front(), (message_t{1, 0x100, 1}));
    EXPECT_EQ(thread.input_queue.back(), (message_t{1, 0x101, 0xAB}));
}

// The requests nobody waits on take places in the posted quota and stop
// at the queue limit with the posts; a request a sender waits on always
// goes in, and a request read gives its place back.
TEST(thread_messages, unanswered_requests_count_with_the_posts)
{
    thread_messages_t thread;
    for (uint32_t k = 0; k + 1 < thread_messages_t::posted_quota; ++k)
        thread.push_message({0, 0x400, k}, 0);
    EXPECT_FALSE(thread.posted_quota_reached());
    // The posts stop one short of the quota, so this request takes the last place in it.
    EXPECT_TRUE(thread.push_mailbox<false>(1, 0x400, 0, 0, 0, 0, 0, true));
    EXPECT_TRUE(thread.posted_quota_reached());
    // The count starts at posted_quota because the posts and the first request together hold that
    // many places.
    for (size_t k = thread_messages_t::posted_quota; k < thread_messages_t::queue_limit; ++k)
        ASSERT_TRUE(thread.push_mailbox<false>(1, 0x401, 0, 0, 0, 0, 0, true));
    EXPECT_FALSE(thread.push_mailbox<false>(1, 0x402, 0, 0, 0, 0, 0, true));
    // The last argument, false, marks a request with a waiting sender, which is accepted although
    // the one before it was refused for lack of room.
    EXPECT_TRUE(thread.push_mailbox<false>(1, 0x403, 0, 0, 0xC08, 1, 0, false));
    mailbox_entry_t entry;
    // The failing call that ends the loop does not write to entry, so afterwards it still holds
    // the last request read.
    while (thread.pop_mailbox(entry))
        EXPECT_NE(entry.msg, 0x402u);
    EXPECT_EQ(entry.msg, 0x403u);
    EXPECT_FALSE(thread.posted_quota_reached());
}

TEST(thread_messages, the_mailbox_is_first_in_first_out_with_its_wide_flags)
{
    thread_messages_t thread;
    mailbox_entry_t entry{9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(thread.pop_mailbox(entry));
    EXPECT_EQ(entry.hwnd, 9u);
    // The template argument ends up as the last field of the entry, 1 for true and 0 for false;
    // the first seven arguments fill the fields before it in order.
    thread.push_mailbox<true>(0xC04, 0x10, 1, 2, 0xC08, 0, 0, false);
    thread.push_mailbox<false>(0xC04, 0x1FE, 0x401000, 5, 0xC08, 0, 0, false);
    thread.push_mailbox<true>(0, 0x1FF, 0x401000, 5, 0xC04, 0x10, -1, false);
    const mailbox_entry_t expected[] = {
        {0xC04, 0x10, 1, 2, 0xC08, 0, 0, 1},
        {0xC04, 0x1FE, 0x401000, 5, 0xC08, 0, 0, 0},
        {0, 0x1FF, 0x401000, 5, 0xC04, 0x10, -1, 1},
    };
    for (const mailbox_entry_t& want : expected) {
        ASSERT_TRUE(thread.pop_mailbox(entry));
        EXPECT_EQ(entry, want);
    }
    EXPECT_FALSE(thread.pop_mailbox(entry));
}

TEST(thread_messages, remove_hook_looks_only_in_its_chain)
{
    thread_messages_t thread;
    constexpr int32_t wh_keyboard = 2, wh_mouse = 7, wh_msgfilter = -1;
    thread.hook_chain(wh_keyboard)->assign({0x30, 0x20, 0x10});
    thread.hook_chain(wh_msgfilter)->push_front(0x40);
    EXPECT_FALSE(thread.remove_hook(wh_mouse, 0x20));
    EXPECT_FALSE(thread.remove_hook(wh_keyboard, 0x40));
    // 15 is one past the highest hook kind of Windows, WH_MOUSE_LL (14), and gives a plain false.
    EXPECT_FALSE(thread.remove_hook(15, 0x20));
    EXPECT_TRUE(thread.remove_hook(wh_keyboard, 0x20));
    EXPECT_EQ(*thread.hook_chain(wh_keyboard), (std::deque<uint32_t>{0x30, 0x10}));
    EXPECT_TRUE(thread.remove_hook(wh_msgfilter, 0x40));
    // Kind -1 has its chain at index 0, so a kind is not itself an index into hook_chains.
    EXPECT_TRUE(thread.hook_chains[0].empty());
}

} // namespace
} // namespace windows_test
