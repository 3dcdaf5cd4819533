// Handles, named events and mutexes, critical sections, waits that end at
// once, priorities, suspension and TLS, each through its kernel32 stub.

#include "tests/windows/kernel/kernel_fixture.h"

#include "windows/core/event.h"
#include "windows/core/file.h"
#include "windows/core/mutex.h"

#include <gmock/gmock.h>

namespace windows_test {
namespace {

using testing::HasSubstr;

// Calls kernel32 stubs by name through the fixture and judges them by the returned value, the
// thread's last error and the host object behind a handle. Strings and other guest data are first
// put into the fixture's buffers, whose addresses then serve as arguments. Last error is often
// preset to a marker, so that a call which leaves it alone can be told from one that writes 0.
// Some tests skip the stubs and call the process's methods directly, or set an object's fields by
// hand to reach a state that guest calls would take long to build.
struct kernel_objects_test : kernel_fixture_t {
    // Gives null for a handle the table does not hold, which is how the tests see that an object
    // is gone. The pointer is borrowed and its type unchecked, so cast it only where the handle's
    // origin is known.
    windows::handle_base_t* object(uint32_t handle) { return environment().handle_table->lookup(handle); }
};

TEST_F(kernel_objects_test, close_handle)
{
    for (uint32_t bad : {0u, 0x100u, 0x4C00u}) {
        // Reset on each pass, so that the 6 (ERROR_INVALID_HANDLE) of one bad handle cannot pass
        // for the next one's.
        thread->last_error = 0;
        EXPECT_EQ(call("CloseHandle", {bad}), 0u) << bad;
        EXPECT_EQ(last_error(), 6u);
    }
    const uint32_t event = call("CreateEventA", {0, 0, 0, 0});
    // This is the event's one handle, so closing it destroys the object as well.
    EXPECT_EQ(call("CloseHandle", {event}), 1u);
    EXPECT_EQ(object(event), nullptr);
    // A heap is no kernel object.
    EXPECT_THAT(fails("CloseHandle", {process().process_heap.handle()}),
                HasSubstr("CloseHandle on unknown handle type 10"));
}

TEST_F(kernel_objects_test, named_objects_share_one_case_sensitive_namespace)
{
    // 55 is a marker: creating an unnamed event leaves last error alone, while a named create
    // writes 0 for a new object and 183 (ERROR_ALREADY_EXISTS) for one it finds.
    thread->last_error = 55;
    const uint32_t unnamed = call("CreateEventA", {0, 1, 1, 0});
    EXPECT_EQ(last_error(), 55u);
    const uint32_t first = call("CreateEventA", {0, 0, 0, put(at(0), std::string("Lock"))});
    EXPECT_EQ(last_error(), 0u);
    const uint32_t wide = call("CreateEventW", {0, 0, 0, put(at(0x40), std::u16string(u"Lock"))});
    EXPECT_EQ(last_error(), 183u);
    // Two handles of different value lead to one object, so sharing is checked on the object
    // pointers and not on the handles.
    EXPECT_NE(wide, first);
    EXPECT_EQ(object(wide), object(first));
    EXPECT_NE(object(call("CreateEventA", {0, 0, 0, put(at(0), std::string("LOCK"))})), object(first));
    // A mutex create under an event's name gives that event.
    const uint32_t mutex = call("CreateMutexA", {0, 1, put(at(0), std::string("Lock"))});
    EXPECT_EQ(last_error(), 183u);
    EXPECT_EQ(object(mutex), object(first));
    // The handle opened here is not kept in a variable and stays open to the end of the test. It
    // is what keeps the event alive after the three closes below.
    EXPECT_EQ(object(call("OpenEventA", {0, 0, put(at(0), std::string("Lock"))})), object(first));
    EXPECT_EQ(call("OpenEventW", {0, 0, put(at(0x40), std::u16string(u"None"))}), 0u);
    // Set through one handle and read through the other: the signal belongs to the object.
    EXPECT_EQ(call("SetEvent", {wide}), 1u);
    EXPECT_TRUE(static_cast<windows::event_t*>(object(first))->signalled);
    EXPECT_EQ(call("ResetEvent", {first}), 1u);
    EXPECT_FALSE(static_cast<windows::event_t*>(object(first))->signalled);
    // A handle of the wrong type is refused with 0: first an event given as a mutex, then a thread
    // given as an event.
    EXPECT_EQ(call("ReleaseMutex", {unnamed}), 0u);
    EXPECT_EQ(call("SetEvent", {thread.handle()}), 0u);

    // The name lives while any handle does.
    for (uint32_t handle : {first, wide, mutex})
        EXPECT_EQ(call("CloseHandle", {handle}), 1u);
    EXPECT_NE(object(call("OpenEventA", {0, 0, put(at(0), std::string("Lock"))})), nullptr);
}

TEST_F(kernel_objects_test, a_store_clients_lock_ends_the_process)
{
    // Capture has to start before the call, since the message is printed while the stub runs.
    testing::internal::CaptureStderr();
    EXPECT_EQ(call("OpenEventA", {0, 0, put(at(0), std::string("Global\\SteamStart_SharedMemLock"))}), 0u);
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("Steam Not Supported: This game is attempting to talk to the Steam client."));
    // The running process ends once another runs.
    EXPECT_EQ(environment().exit_queue.size(), 1u);
}

TEST_F(kernel_objects_test, names_go_with_their_object)
{
    const uint32_t name = put(at(0), std::string("Gone"));
    const uint32_t event = call("CreateEventA", {0, 0, 0, name});
    EXPECT_EQ(call("CloseHandle", {event}), 1u);
    // The sole handle is closed, so the name is free again. Last error 0 instead of 183 and the
    // signalled state asked for here show a new event, since the old one was made unsignalled.
    const uint32_t again = call("CreateEventA", {0, 1, 1, name});
    EXPECT_EQ(last_error(), 0u);
    EXPECT_TRUE(static_cast<windows::event_t*>(object(again))->signalled);
}

// A name has at most MAX_PATH characters, for every call that makes or
// opens a named object: one longer is refused with
// ERROR_FILENAME_EXCED_RANGE, read no further than one character past the
// bound (the names here run into the unmapped page after them).
TEST_F(kernel_objects_test, object_names_have_at_most_260_characters)
{
    // One call that takes an object name. The name is the last parameter of each of them, so a row
    // holds just the arguments before it.
    struct row_t {
        const char* name;
        bool wide;
        std::vector<uint32_t> arguments;
    };
    const row_t rows[] = {
        {"CreateEventA", false, {0, 0, 0}},
        {"CreateEventW", true, {0, 0, 0}},
        {"CreateMutexA", false, {0, 0}},
        {"CreateMutexW", true, {0, 0}},
        {"OpenEventA", false, {0, 0}},
        {"OpenEventW", true, {0, 0}},
        {"CreateFileMappingA", false, {0xFFFFFFFF, 0, 4, 0, 0x1000}},
        {"CreateFileMappingW", true, {0xFFFFFFFF, 0, 4, 0, 0x1000}},
        {"OpenFileMappingA", false, {4, 0}},
        {"OpenFileMappingW", true, {4, 0}},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.name);
        const uint32_t unit = row.wide ? 2 : 1;
        // Places 261 units so that the last one ends exactly at the hole: 261 bytes for a narrow
        // name, 522 for a wide one. Reading a 262nd unit would touch unmapped memory.
        const uint32_t name = hole() - 261 * unit;
        // Clears the high bytes of wide units; the loop then sets the first byte of each unit,
        // leaving no NUL among the 261.
        std::memset(host(name), 0, 261 * unit);
        for (uint32_t k = 0; k < 261; ++k)
            host(name)[k * unit] = 'n';
        std::vector<uint32_t> arguments = row.arguments;
        arguments.push_back(name);
        thread->last_error = 0;
        EXPECT_EQ(call(row.name, arguments), 0u);
        // The refusal has to be an ordinary return with nothing reported, which a read into the
        // hole would not give.
        EXPECT_EQ(report, "");
        EXPECT_EQ(last_error(), 206u);
        // The longest name, made by the first row and found by the others.
        std::memset(host(name + 260 * unit), 0, unit);
        // 260 characters and their NUL now fill the 261 units, so the terminator is the last
        // readable one. The row order matters here: an open succeeds because an earlier row has
        // made the name.
        EXPECT_NE(call(row.name, arguments), 0u);
        EXPECT_EQ(report, "");
    }
}

TEST_F(kernel_objects_test, duplicate_handle)
{
    // 0xFFFFFFFF and 0xFFFFFFFE are the pseudo handles of the current process and thread. The copy
    // written to at(0) is a real table handle that leads to the same thread object.
    EXPECT_EQ(call("DuplicateHandle", {0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFF, at(0), 0, 0, 2}), 1u);
    EXPECT_EQ(object(get32(at(0))), thread.object());
    put32(at(0), 0);
    thread->last_error = 9;
    // An unknown source handle returns 0 and touches nothing else: the output keeps its 0 and last
    // error its marker 9.
    EXPECT_EQ(call("DuplicateHandle", {0xFFFFFFFF, 0x100, 0xFFFFFFFF, at(0), 0, 0, 0}), 0u);
    EXPECT_EQ(get32(at(0)), 0u);
    EXPECT_EQ(last_error(), 9u);
}

TEST_F(kernel_objects_test, critical_sections_and_mutexes)
{
    const uint32_t section = at(0x100);
    // Filled with a pattern first, so that the zero read back at offset 0 must come from the
    // initialization.
    std::memset(host(section), 0xAA, 24);
    EXPECT_EQ(call("InitializeCriticalSection", {section}), 0u);
    // Offset 16 of the 24-byte structure holds the handle of the mutex that does the locking. The
    // stubs for Enter and Leave work on that mutex.
    const uint32_t lock = get32(section + 16);
    ASSERT_NE(object(lock), nullptr);
    EXPECT_EQ(get32(section), 0u);
    // The value returned by Enter is that of a wait: 0 when the mutex is taken, 80h for an
    // abandoned mutex or a handle that cannot be waited on.
    EXPECT_EQ(call("EnterCriticalSection", {section}), 0u);
    EXPECT_EQ(call("EnterCriticalSection", {section}), 0u);
    auto* mutex = static_cast<windows::mutex_t*>(object(lock));
    EXPECT_EQ(mutex->owner, thread.handle());
    EXPECT_EQ(mutex->recursion_count, 2u);
    EXPECT_EQ(call("LeaveCriticalSection", {section}), 0u);
    // Two enters need two leaves; the owner is cleared when the count gets back to 0.
    EXPECT_EQ(call("LeaveCriticalSection", {section}), 0u);
    EXPECT_EQ(mutex->owner, 0u);
    // Delete closes the mutex handle and zeroes its field. The pointer held in mutex must not be
    // read from here on.
    EXPECT_EQ(call("DeleteCriticalSection", {section}), 0u);
    EXPECT_EQ(get32(section + 16), 0u);
    EXPECT_EQ(object(lock), nullptr);
    // Enter after Delete returns at once.
    EXPECT_EQ(call("EnterCriticalSection", {section}), 128u);

    // Created as owned, the mutex starts with a count of 1. The owner's own wait does not block
    // but raises it to 2.
    const uint32_t owned = call("CreateMutexA", {0, 1, 0});
    EXPECT_EQ(call("WaitForSingleObject", {owned, 0}), 0u);
    EXPECT_EQ(static_cast<windows::mutex_t*>(object(owned))->recursion_count, 2u);
    EXPECT_EQ(call("ReleaseMutex", {owned}), 1u);
}

// A finished owner's mutex goes to the next acquirer with 80h + its index;
// a critical section over it is entered all the same.
TEST_F(kernel_objects_test, the_next_owner_of_an_abandoned_mutex)
{
    auto& table = *environment().handle_table;
    auto made = std::make_unique<thread_t>(table, holder);
    // The raw pointer has to be taken before the move gives the thread to the table, which owns it
    // from then on.
    thread_t* ending = made.get();
    const live_handle_t<thread_t> owner(table.allocate(std::move(made)), ending);

    const uint32_t section = at(0x100);
    call("InitializeCriticalSection", {section});
    const uint32_t mutex = call("CreateMutexA", {0, 0, 0});
    const uint32_t event = call("CreateEventA", {0, 0, 0, 0});
    // The ending thread runs no guest code, so its ownership of both mutexes is written straight
    // into them.
    for (uint32_t handle : {mutex, get32(section + 16)}) {
        auto* held = static_cast<windows::mutex_t*>(object(handle));
        held->owner = owner.handle();
        held->recursion_count = 1;
    }
    // Comes after the ownership is set and before the waits, which then find a finished thread as
    // the owner.
    owner->finish();
    put32(at(0), event);
    put32(at(4), mutex);
    // The event at index 0 is unsignalled and the mutex is at index 1, hence 80h + 1 = 81h.
    EXPECT_EQ(call("WaitForMultipleObjects", {2, at(0), 0, 0}), 0x81u);
    EXPECT_EQ(static_cast<windows::mutex_t*>(object(mutex))->owner, thread.handle());
    // 80h is also what Enter gives after Delete, so the owner has to be checked to know that the
    // section was entered.
    EXPECT_EQ(call("EnterCriticalSection", {section}), 0x80u);
    EXPECT_EQ(static_cast<windows::mutex_t*>(object(get32(section + 16)))->owner, thread.handle());
    // A single Leave frees it, so the count started anew at 1 and did not grow from the finished
    // owner's 1 to 2.
    EXPECT_EQ(call("LeaveCriticalSection", {section}), 0u);
    EXPECT_EQ(static_cast<windows::mutex_t*>(object(get32(section + 16)))->owner, 0u);
}

TEST_F(kernel_objects_test, waits_that_end_at_once)
{
    const uint32_t unsignalled = call("CreateEventA", {0, 0, 0, 0});
    const uint32_t signalled = call("CreateEventA", {0, 0, 1, 0});
    // The event resets itself: the first wait takes the signal, and the second gets 258
    // (WAIT_TIMEOUT).
    EXPECT_EQ(call("WaitForSingleObject", {signalled, 0}), 0u);
    EXPECT_EQ(call("WaitForSingleObject", {signalled, 0}), 258u);
    // A heap handle is in the table but cannot be waited on, which gives 128 and not 0xFFFFFFFF.
    EXPECT_EQ(call("WaitForSingleObject", {process().process_heap.handle(), 0}), 128u);
    struct row_t {
        std::vector<uint32_t> handles;
        uint32_t result;
    };
    const uint32_t set_again = signalled;
    // The array is scanned in order. A signalled event at index 1 gives 1; one at index 0 ends the
    // scan before the bad handle is reached; a bad handle met at index 1 gives 128 + 1 = 129.
    for (const row_t& row : {row_t{{unsignalled, set_again}, 1}, {{set_again, 0x100}, 0}, {{unsignalled, 0x100}, 129}}) {
        // A wait that succeeds uses up the signal, so each row has to set it again.
        call("SetEvent", {set_again});
        for (size_t i = 0; i < row.handles.size(); ++i)
            put32(at(uint32_t(4 * i)), row.handles[i]);
        EXPECT_EQ(call("WaitForMultipleObjects", {uint32_t(row.handles.size()), at(0), 0, 0}), row.result);
    }
    // One handle more than the 64 that Windows allows in a wait.
    EXPECT_EQ(call("WaitForMultipleObjects", {65, at(0), 0, 0}), 0xFFFFFFFFu);
    EXPECT_EQ(last_error(), 87u);
    // The timeout result of the wait beneath shows through as the return value.
    EXPECT_EQ(call("Sleep", {0}), 258u);
    EXPECT_THAT(fails("WaitForMultipleObjects", {1, at(0), 1, 0}),
                HasSubstr("Unimplemented WaitForMultipleObjects with all objects"));
}

TEST_F(kernel_objects_test, std_handles_and_counters)
{
    process().create_standard_handles();
    // The standard handles are counted down from -10: 0xFFFFFFF6 is input, 0xFFFFFFF5 output and
    // 0xFFFFFFF4 error.
    const uint32_t output = call("GetStdHandle", {0xFFFFFFF5});
    EXPECT_NE(output, 0u);
    EXPECT_EQ(call("GetStdHandle", {0xFFFFFFF5}), output);
    EXPECT_NE(call("GetStdHandle", {0xFFFFFFF6}), 0u);
    EXPECT_NE(call("GetStdHandle", {0xFFFFFFF4}), output);
    // Every byte written to the console is taken; nothing is read.
    const uint8_t bytes[5] = {};
    EXPECT_EQ(process().std_output->stream->write(bytes, 5), 5u);
    uint8_t read[5];
    EXPECT_EQ(process().std_input->stream->read(read, 5), 0u);
    EXPECT_EQ(call("GetStdHandle", {7}), 0xFFFFFFFFu);
    EXPECT_EQ(last_error(), 6u);
    EXPECT_EQ(call("SetHandleCount", {40}), 40u);
    put32(at(0), 0xFFFFFFFF);
    // Both calls return the new value: 0xFFFFFFFF wraps to 0, and the decrement wraps back.
    EXPECT_EQ(call("InterlockedIncrement", {at(0)}), 0u);
    EXPECT_EQ(call("InterlockedDecrement", {at(0)}), 0xFFFFFFFFu);
}

// Called directly: a raised priority asks for a thread switch at the end of
// a stub's call.
TEST_F(kernel_objects_test, priorities_and_suspension)
{
    test_process_t& p = process();
    // Priorities are held within -3 to 3 here: time critical, 15, reads back as 3, and idle, -15,
    // as -3.
    EXPECT_EQ(p.SetThreadPriority(0xFFFFFFFE, 15), 1u);
    EXPECT_EQ(p.GetThreadPriority(0xFFFFFFFE), 3u);
    EXPECT_EQ(p.SetThreadPriority(thread.handle(), uint32_t(-15)), 1u);
    EXPECT_EQ(p.GetThreadPriority(thread.handle()), uint32_t(-3));
    // 0x7FFFFFFF is the error value of this call, since 0 and small negative numbers are real
    // priorities.
    EXPECT_EQ(p.GetThreadPriority(0x100), 0x7FFFFFFFu);
    EXPECT_EQ(p.SetThreadPriority(0x100, 0), 0u);
    EXPECT_EQ(p.SetThreadAffinityMask(0xFFFFFFFE, 1), 1u);
    EXPECT_EQ(p.SetThreadAffinityMask(0x100, 1), 0u);
    EXPECT_EQ(p.SetPriorityClass(0xFFFFFFFF, 0x80), 1u);
    EXPECT_EQ(holder->priority_class, windows::process_t::high);
    // Two class bits at once, 0x4000 for below normal and 0x20 for normal: below normal wins.
    EXPECT_EQ(p.SetPriorityClass(holder.handle(), 0x4020), 1u);
    EXPECT_EQ(holder->priority_class, windows::process_t::below_normal);
    EXPECT_EQ(p.SetPriorityClass(0xFFFFFFFF, 0x20), 1u);
    EXPECT_EQ(holder->priority_class, windows::process_t::normal);
    EXPECT_EQ(p.SetPriorityClass(0x100, 0x20), 0u);
    EXPECT_EQ(last_error(), 87u);

    const uint32_t event = call("CreateEventA", {0, 0, 0, 0});
    EXPECT_EQ(p.SuspendThread(event), 0xFFFFFFFFu);
    EXPECT_EQ(last_error(), 6u);
    const uint32_t h = thread.handle();
    // The fixture's thread may already be suspended, so the counts are compared relative to this
    // one.
    const uint32_t base = thread->suspend_count;
    // Each call returns the count before its change: 0, 1, then 2, 1, with no net effect. A braced
    // list is evaluated left to right, which fixes the order of the calls.
    std::vector<uint32_t> counts = {p.SuspendThread(h), p.SuspendThread(h), p.ResumeThread(h), p.ResumeThread(h)};
    for (uint32_t& count : counts)
        count -= base;
    EXPECT_EQ(counts, (std::vector<uint32_t>{0, 1, 2, 1}));
    thread->suspend_count = 0;
    EXPECT_EQ(p.ResumeThread(h), 0u);
    EXPECT_EQ(p.ResumeThread(0x100), 0xFFFFFFFFu);
}

// Counts a program raises by repeating a call: suspensions stop at
// Windows' 127, and a mutex's owner keeps it past 2^32 waits.
TEST_F(kernel_objects_test, counts_a_program_raises_without_end_do_not_wrap)
{
    auto& p = process();
    const uint32_t h = thread.handle();
    const uint32_t before = thread->suspend_count;
    thread->suspend_count = 0;
    // The calls return 0 to 126 and leave the count at 127.
    for (uint32_t k = 0; k < 127; ++k)
        ASSERT_EQ(p.SuspendThread(h), k);
    EXPECT_EQ(p.SuspendThread(h), 0xFFFFFFFFu);
    EXPECT_EQ(last_error(), 156u);
    // Still 127, so the refused suspension (156, ERROR_SIGNAL_REFUSED) added nothing.
    EXPECT_EQ(p.ResumeThread(h), 127u);
    thread->suspend_count = before;

    const uint32_t mutex = call("CreateMutexA", {0, 1, 0});
    auto* held = static_cast<windows::mutex_t*>(object(mutex));
    // Set by hand, as 2^32 waits would take too long. The wait goes to 2^32 and the release back
    // to UINT32_MAX; a 32-bit count would wrap to 0 in between.
    held->recursion_count = UINT32_MAX;
    EXPECT_EQ(call("WaitForSingleObject", {mutex, 0}), 0u);
    EXPECT_EQ(call("ReleaseMutex", {mutex}), 1u);
    EXPECT_EQ(held->owner, h);
    EXPECT_EQ(held->recursion_count, uint64_t(UINT32_MAX));
}

// On a thread whose information block is guest memory.
TEST_F(kernel_objects_test, tls_indices_start_at_12_and_end_with_the_block)
{
    auto& table = *machine->windows->handle_table;
    guest_block_t block(&environment(), holder.handle());
    block.resize(0x4000, true);
    // The block moves into the thread and the thread into the table, so both locals are empty
    // afterwards.
    auto made = std::make_unique<thread_t>(table, holder, std::move(block));
    thread_t* object = made.get();
    const live_handle_t<thread_t> tls_thread(table.allocate(std::move(made)), object);
    test_process_t& p = process();
    // The TLS calls act on the calling thread, so it is swapped for the one with a guest block and
    // put back at the end.
    p.calling_thread = tls_thread;
    // Index 12 is valid only once allocated; until then a read gives 0 with error 87.
    EXPECT_EQ(p.TlsGetValue(12), 0u);
    EXPECT_EQ(tls_thread->last_error, 87u);
    EXPECT_EQ(p.TlsAlloc(), 12u);
    EXPECT_EQ(p.TlsAlloc(), 13u);
    EXPECT_EQ(p.TlsSetValue(13, 0xBEEF), 1u);
    // A successful read clears last error, which lets a program tell a stored 0 from a failure.
    tls_thread->last_error = 5;
    EXPECT_EQ(p.TlsGetValue(13), 0xBEEFu);
    EXPECT_EQ(tls_thread->last_error, 0u);
    EXPECT_EQ(p.TlsFree(13), 1u);
    // A freed index is not handed out again: the counter moves on to 14.
    EXPECT_EQ(p.TlsAlloc(), 14u);
    // Jumps to the last index that fits, 1005. The next allocation fails with 8, and index 1006
    // can be neither set nor read.
    p.next_tls_index = 1005;
    EXPECT_EQ(p.TlsAlloc(), 1005u);
    EXPECT_EQ(p.TlsSetValue(1005, 7), 1u);
    EXPECT_EQ(p.TlsGetValue(1005), 7u);
    EXPECT_EQ(p.TlsAlloc(), 0xFFFFFFFFu);
    EXPECT_EQ(tls_thread->last_error, 8u);
    EXPECT_EQ(p.TlsSetValue(1006, 7), 0u);
    EXPECT_EQ(p.TlsGetValue(1006), 0u);
    EXPECT_EQ(tls_thread->last_error, 87u);
    p.calling_thread = thread;
}

TEST_F(kernel_objects_test, bad_pointers_raise_the_guest_fault)
{
    for (const char* name : {"InterlockedIncrement", "EnterCriticalSection", "CreateEventA"}) {
        // At hole() - 2 a dword has two mapped and two unmapped bytes. The mapped ones must keep
        // the guard value, so a faulting call writes no part of it.
        const std::vector<uint32_t> arguments =
            std::string(name) == "CreateEventA" ? std::vector<uint32_t>{0, 0, 0, hole()} : std::vector<uint32_t>{hole() - 2};
        EXPECT_NE(fails(name, arguments), "") << name;
        EXPECT_EQ(host(hole() - 2)[0], guard) << name;
    }
}

} // namespace
} // namespace windows_test
