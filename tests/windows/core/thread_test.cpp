// Thread objects: the information block, clean-up, TerminateThread, the
// process's shutdown, the last close, and the calling thread's last error.

#include "tests/windows/core/heap_handle.h"
#include "tests/windows/core/thread_fixture.h"

#include <cstring>

namespace windows_test {
namespace {

// Takes emulated threads through creation, switching, suspended calls, termination and the
// process's shutdown, and checks the records that the environment, the process and the thread
// object keep of them. The helpers read the guest's information block and search the ready lists,
// and yield_row is a call that leaves its thread suspended. A thread has to be switched to before
// call_row, because the suspended call is put on the running thread's call stack. The last test
// follows error codes into whichever thread is calling.
struct threads_test : thread_fixture_t {
    uint32_t dword(const thread_t& thread, uint32_t offset)
    {
        uint32_t value;
        std::memcpy(&value, thread.info_block.host + offset, 4);
        return value;
    }
    bool listed(const thread_t* thread)
    {
        // The objects are compared, not the handles, and each list is searched, so the thread's
        // present level does not matter.
        for (const auto& list : environment().ready_lists)
            for (const live_handle_t<thread_t>& entry : list)
                if (entry.object() == thread)
                    return true;
        return false;
    }
    const api_table_entry_t yield_row = test_row("Yield", &thread_process_t::yielding);
};

TEST_F(threads_test, the_information_block)
{
    const live_handle_t<thread_t> thread = make_thread();
    const uint32_t s = thread->stack.guest_address, b = thread->info_address();
    ASSERT_NE(s, 0u);
    ASSERT_EQ(thread->info_block.size, 4096u);
    // 0xFFFFFFFF marks the end of the chain of exception handlers, so a new thread starts with
    // none.
    EXPECT_EQ(dword(*thread.object(), 0x00), 0xFFFFFFFFu);
    // The stack grows down: 04h holds its upper end, 64 KB above the lowest address, which is at
    // 08h.
    EXPECT_EQ(dword(*thread.object(), 0x04), s + 0x10000);
    EXPECT_EQ(dword(*thread.object(), 0x08), s);
    // The block holds its own address, so that guest code reading through FS can get an ordinary
    // pointer to it.
    EXPECT_EQ(dword(*thread.object(), 0x18), b);
    EXPECT_EQ(dword(*thread.object(), 0x20), holder->id);
    EXPECT_EQ(dword(*thread.object(), 0x24), thread->thread_id);
    EXPECT_EQ(thread->thread_id, 0x1005u);
    // The pointers at 2Ch and 30h lead back into the same block, to 48h and 44h, so moving either
    // area means changing its pointer too.
    EXPECT_EQ(dword(*thread.object(), 0x2C), b + 0x48);
    EXPECT_EQ(dword(*thread.object(), 0x30), b + 0x44);
    EXPECT_EQ(dword(*thread.object(), 0x44), 0u);
    EXPECT_EQ(thread->quantum, 6);
    EXPECT_EQ(thread->level, 8);
    // After thread_cleanup one of these references is left, and the close of the guest's handle
    // gives that one up, as a later test shows.
    EXPECT_EQ(thread->ref_count, 2);
    // Its own auto-reset queue event, held once.
    ASSERT_TRUE(thread->queue_event.object());
    EXPECT_EQ(thread->queue_event.object()->manual_reset, 0);
    EXPECT_EQ(thread->queue_event.object()->ref_count, 1);
}

TEST_F(threads_test, clean_up_discards_suspended_calls_and_terminate_restores_the_caller)
{
    windows::windows_t& w = environment();
    const live_handle_t<thread_t> caller = make_thread(), victim = make_thread();
    w.switch_thread(victim.handle());
    call_row(yield_row);
    call_row(yield_row);  // resumed by nothing: two suspended calls
    // A suspended call is recorded twice, in the environment and on its thread's call stack.
    // Ending the thread has to clear both, or one would refer to a call that is gone.
    ASSERT_EQ(w.active_calls.size(), 2u);
    ASSERT_EQ(victim->call_stack.size(), 2u);
    // The victim must not be the calling thread here, so that the test can tell whether the caller
    // is still in place after the termination.
    w.switch_thread(caller.handle());
    ASSERT_EQ(process().calling_thread.object(), caller.object());

    EXPECT_EQ(process().TerminateThread(victim.handle(), 42), 1u);
    EXPECT_TRUE(w.active_calls.empty());
    EXPECT_TRUE(w.call_pool.empty());
    EXPECT_TRUE(victim->call_stack.empty());
    EXPECT_TRUE(victim->finished);
    EXPECT_EQ(victim->exit_code, 42u);
    EXPECT_FALSE(listed(victim.object()));
    EXPECT_EQ(process().threads.size(), 1u);
    EXPECT_EQ(process().calling_thread.object(), caller.object());
    // A handle value that names no thread and the handle of an object of another kind both give 0.
    EXPECT_EQ(process().TerminateThread(0x4BFC, 0), 0u);
    EXPECT_EQ(process().TerminateThread(holder.handle(), 0), 0u);

    // Ending itself leaves no calling thread.
    EXPECT_EQ(process().TerminateThread(caller.handle(), 1), 1u);
    EXPECT_FALSE(process().calling_thread);
}

TEST_F(threads_test, the_slot_goes_at_the_last_close)
{
    windows::handle_table_t& table = *environment().handle_table;
    live_handle_t<thread_t> thread = make_thread();
    const uint32_t handle = thread.handle();
    // The address is kept to compare with what the table returns; it is not followed after the
    // last close.
    thread_t* const object = thread.object();
    threads.clear();
    environment().switch_thread(handle);
    process().thread_cleanup();
    EXPECT_EQ(table.lookup(handle), object);  // the guest's handle is open
    EXPECT_TRUE(object->finished);
    EXPECT_EQ(object->ref_count, 1);
    // A switch still pending to it is dropped.
    EXPECT_FALSE(events());
    EXPECT_FALSE(environment().pending_thread);
    // The environment's handle and the local one are let go before the close that ends the object,
    // so that neither still points to it afterwards.
    environment().running_thread.reset();
    thread.reset();
    EXPECT_EQ(table.close(handle), 1u);
    EXPECT_EQ(table.lookup(handle), nullptr);
}

TEST_F(threads_test, shutdown_ends_every_thread)
{
    // One thread will be running with a suspended call and the other is never switched to;
    // shutdown has to end both. The local handles still reach the objects once the process's list
    // is empty.
    const live_handle_t<thread_t> a = make_thread(), b = make_thread({}, true);
    environment().switch_thread(a.handle());
    call_row(yield_row);
    ASSERT_FALSE(environment().active_calls.empty());
    process().shutdown();
    EXPECT_TRUE(process().threads.empty());
    EXPECT_TRUE(a->finished);
    EXPECT_TRUE(b->finished);
    EXPECT_TRUE(environment().active_calls.empty());
    EXPECT_FALSE(process().calling_thread);
    EXPECT_FALSE(listed(a.object()));
    EXPECT_FALSE(listed(b.object()));
}

TEST_F(threads_test, last_errors_go_to_the_calling_thread)
{
    thread_process_t& p = process();
    EXPECT_EQ(p.set_last_error(5, 9), 9u);  // no calling thread: nothing stored
    const live_handle_t<thread_t> thread = make_running_thread();
    // The second argument comes straight back, so a caller can store an error and return its own
    // failure value in one expression.
    EXPECT_EQ(p.set_last_error(5, 9), 9u);
    EXPECT_EQ(thread->last_error, 5u);

    p.process_heap = make_heap_handle(environment(), holder.handle(), 0x10000);
    const windows_process_t::reservation_t buffer = p.reserve_virtual(0x1000, 0);
    const uint32_t block = p.heap_alloc(p.process_heap.handle(), 0, 16);
    struct row_t {
        const char* name;
        // The calls are kept as functions so that each runs after last_error has been cleared in
        // the loop, not while the table is built.
        std::function<uint32_t()> call;
        // A text that does not fit returns the size it needs: "hello" takes 5 units and a NUL, so
        // 6, with ERROR_INSUFFICIENT_BUFFER (122). The heap rows return 0 with
        // ERROR_INVALID_HANDLE (6) or ERROR_INVALID_PARAMETER (87).
        uint32_t result, error;
    } rows[] = {
        {"a buffer too small", [&] { return p.put_ustring<false>(buffer.address, 4, u"hello"); }, 6, 122},
        {"alloc from a handle that is no heap", [&] { return p.heap_alloc(thread.handle(), 0, 16); }, 0, 6},
        {"free through a handle that is no heap", [&] { return p.heap_free(0x4BFC, 0, block); }, 0, 6},
        {"free of an address that is no block", [&] { return p.heap_free(p.process_heap.handle(), 0, block + 4); }, 0,
         87},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        thread->last_error = 0;
        EXPECT_EQ(row.call(), row.result);
        EXPECT_EQ(thread->last_error, row.error);
    }
    thread->last_error = 0;
    // The refused frees above must have left the block allocated, or this one would fail. A
    // successful free returns the address, and a text that fits returns its length without the
    // NUL; neither touches last_error.
    EXPECT_EQ(p.heap_free(p.process_heap.handle(), 0, block), block);
    EXPECT_EQ(p.put_ustring<false>(buffer.address, 6, u"hello"), 5u);
    EXPECT_EQ(thread->last_error, 0u);
}

} // namespace
} // namespace windows_test
