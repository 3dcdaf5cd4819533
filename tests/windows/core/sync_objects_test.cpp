// Mutexes, events and threads as waitable objects, and their waiter lists.

#include "tests/windows/core/thread_fixture.h"

#include "windows/core/event.h"
#include "windows/core/mutex.h"

#include <functional>

namespace windows_test {
namespace {

using windows::event_t;
using windows::mutex_t;

// The rows build most objects on the stack, without a handle, and call them directly with the
// fixture's threads. No guest code runs, so what changes is the object's own state and its list of
// waiters.
struct sync_objects : thread_fixture_t {
    std::vector<uint32_t> waiter_handles(const windows::syncobj_t& object)
    {
        // Handles come out in list order, so a comparison checks the order of the waiters as well
        // as who is there.
        std::vector<uint32_t> handles;
        for (const live_handle_t<thread_t>& waiter : object.waiters)
            handles.push_back(waiter.handle());
        return handles;
    }
};

TEST_F(sync_objects, edge_cases)
{
    windows::handle_table_t& table = *environment().handle_table;
    // The rows share these three threads and run in order, so a row that changes a thread's flag
    // or boost puts it back for those after it.
    const live_handle_t<thread_t> a = make_thread(), b = make_thread(), c = make_thread();
    const uint32_t h = a.handle();
    struct row_t {
        const char* name;
        std::function<void()> check;
    } rows[] = {
        {"a mutex counts its owner's acquisitions",
         [&] {
             // A mutex built with an owner starts held once. A second acquisition by a makes 2, so
             // two releases are needed before the owner becomes 0.
             mutex_t mutex(table, h);
             EXPECT_EQ(mutex.recursion_count, 1u);
             EXPECT_FALSE(mutex.is_signaled());
             EXPECT_TRUE(mutex.try_acquire(a));
             EXPECT_EQ(mutex.recursion_count, 2u);
             EXPECT_EQ(mutex.release(h), 0u);
             EXPECT_EQ(mutex.owner, h);
             EXPECT_EQ(mutex.recursion_count, 1u);
             EXPECT_EQ(mutex.release(h), 0u);  // nobody waited
             EXPECT_EQ(mutex.owner, 0u);
             EXPECT_TRUE(mutex.is_signaled());
         }},
        {"a freed mutex names its first waiter",
         [&] {
             mutex_t mutex(table, h);
             // A failed attempt also registers the thread as a waiter, so b stands before c.
             EXPECT_FALSE(mutex.try_acquire(b));
             EXPECT_FALSE(mutex.try_acquire(c));
             EXPECT_EQ(mutex.release(h), b.handle());
             // Release gives b's handle to wake, and b then acquires for itself; after that c
             // alone is listed.
             EXPECT_TRUE(mutex.try_acquire(b));
             EXPECT_EQ(waiter_handles(mutex), std::vector<uint32_t>{c.handle()});
         }},
        {"only the owner releases",
         [&] {
             mutex_t mutex(table, h);
             // A thread that is not the owner, or a zero handle, gets 0 and changes neither owner
             // nor count. The result alone does not tell this from a release with nobody waiting.
             EXPECT_EQ(mutex.release(b.handle()), 0u);
             EXPECT_EQ(mutex.release(0), 0u);
             EXPECT_EQ(mutex.owner, h);
             EXPECT_EQ(mutex.recursion_count, 1u);
         }},
        {"an auto-reset event lets one poll through and registers the next once",
         [&] {
             // The first flag is the signalled state and the second is manual reset. A successful
             // poll uses up the signal of an auto-reset event.
             event_t event(table, 1, 0);
             EXPECT_TRUE(event.try_acquire(a));
             EXPECT_FALSE(event.is_signaled());
             // Polling repeats while a thread waits, so the list must not grow: three failed polls
             // leave one entry for b.
             for (int poll = 0; poll < 3; ++poll)
                 EXPECT_FALSE(event.try_acquire(b));
             EXPECT_EQ(waiter_handles(event), std::vector<uint32_t>{b.handle()});
             EXPECT_EQ(event.set(), b.handle());
             EXPECT_TRUE(event.try_acquire(b));
             EXPECT_TRUE(event.waiters.empty());
         }},
        {"a manual-reset event lets every poll through until reset",
         [&] {
             event_t event(table, 1, 1);
             EXPECT_TRUE(event.try_acquire(a));
             EXPECT_TRUE(event.try_acquire(b));
             EXPECT_TRUE(event.try_acquire(a));
             event.signalled = 0;
             EXPECT_FALSE(event.try_acquire(c));
         }},
        {"a thread answers with its finished flag",
         [&] {
             // A thread is signalled by its finished flag alone, and acquiring it does not use the
             // flag up.
             EXPECT_FALSE(c->acquire(a));
             c->finished = 1;
             EXPECT_TRUE(c->acquire(a));
             EXPECT_TRUE(c->is_signaled());
             c->finished = 0;
         }},
        {"a wake-up assigns boost 1 to the first waiter only",
         [&] {
             event_t event(table, 0, 0);
             // Nobody waits yet, so this call must cope with an empty list.
             process().wake_first_waiter(event);
             event.try_acquire(a);
             event.try_acquire(b);
             a->boost = 2;
             b->boost = 0;
             // The boost is assigned, not added: a's 2 becomes 1 and not 3. Both threads stay
             // listed, since a waiter leaves when it acquires, not when it is woken.
             process().wake_first_waiter(event);
             EXPECT_EQ(a->boost, 1);
             EXPECT_EQ(b->boost, 0);
             EXPECT_EQ(waiter_handles(event), (std::vector<uint32_t>{a.handle(), b.handle()}));
             a->boost = 0;
             // Clearing the boost does not change the level by itself; this recomputes it for the
             // rows that follow.
             environment().update_thread_priority(a, true);
         }},
        {"waiters are removed by thread, in order",
         [&] {
             event_t event(table, 0, 0);
             EXPECT_FALSE(event.remove_waiter(a));
             for (const live_handle_t<thread_t>* t : {&a, &b, &c})
                 event.add_waiter(*t);
             // Waiters are told apart by thread object, not by handle number. Adding b under
             // 0x1234 and removing it under 0x5678 both mean b, and one removal leaves no entry
             // for it.
             event.add_waiter(live_handle_t<thread_t>(0x1234, b.object()));
             EXPECT_TRUE(event.remove_waiter(live_handle_t<thread_t>(0x5678, b.object())));
             EXPECT_FALSE(event.remove_waiter(b));
             EXPECT_EQ(waiter_handles(event), (std::vector<uint32_t>{a.handle(), c.handle()}));
             EXPECT_EQ(event.first_waiter(), a.handle());
         }},
        {"objects describe themselves",
         [&] {
             // The number given is written in upper-case hexadecimal without leading zeros,
             // followed by the kind of object.
             EXPECT_EQ(mutex_t(table, 0).describe(0xC04), "C04h[Mutex]");
             EXPECT_EQ(event_t(table, 0, 0).describe(0x100C08), "100C08h[Event]");
             EXPECT_EQ(a->describe(0xABC), "ABCh[Thread]");
             EXPECT_EQ(mutex_t(table, 0).category, handle_base_t::kernel);
         }},
        {"a new event stores its flags as 0 or 1",
         [&] {
             // The flags are tested for being non-zero and not just narrowed: 0x100 has a zero low
             // byte and would be lost in a cut to 8 bits.
             const live_handle_t<event_t> event = windows::make_event_handle(table, 7, 0x100);
             ASSERT_TRUE(event);
             EXPECT_EQ(event->signalled, 1);
             EXPECT_EQ(event->manual_reset, 1);
             EXPECT_EQ(table.lookup(event.handle()), event.object());
             EXPECT_EQ(event->ref_count, 1);
             // This event lives in the handle table, unlike those on the stack, so its one open
             // reference is given back here.
             event->release(event.handle());
         }},
    };
    for (const row_t& row : rows) {
        // Names the row in a failure message. A failed ASSERT inside a row leaves just that row's
        // lambda, so the later rows still run.
        SCOPED_TRACE(row.name);
        row.check();
    }
}

} // namespace
} // namespace windows_test
