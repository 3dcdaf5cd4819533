// Several emulated threads on one file: each stream serves one operation at
// a time, the emulation thread never blocks on a host file, and a job's
// reference keeps a closed file alive. Reads are held on latches.

#include "tests/windows/kernel/files_fixture.h"

#include <thread>

namespace windows_test {
namespace {

constexpr uint32_t R = 0x80000000;
constexpr uint32_t piece = 0x10000;

struct file_concurrency : files_fixture_t {
    void SetUp() override
    {
        files_fixture_t::SetUp();
        layer = fs_test::mount_fake_layer(drives, "F:\\");
        std::unique_ptr<zul::file_interface_t> file = drives.open("F:\\DATA.BIN", 2);
        data.resize(2 * piece);
        for (size_t k = 0; k < data.size(); ++k)
            data[k] = char(k * 31 + k / 977);
        ASSERT_EQ(file->write(reinterpret_cast<const uint8_t*>(data.data()), uint32_t(data.size())), data.size());
        handle = call("CreateFileA", {put(at(0), "F:\\DATA.BIN"), R, 0, 0, 3, 0, 0}).eax;
        ASSERT_NE(handle, 0xFFFFFFFFu);
    }

    // The thread runs and starts the call, which stays suspended.
    void start(const live_handle_t<thread_t>& thread, const char* name, std::vector<uint32_t> arguments)
    {
        environment().switch_thread(thread.handle());
        ASSERT_EQ(running(), thread.object());
        start_call(thread, row(name), std::move(arguments));
    }
    // Runs the threads, each one with a call that can go on, until no call
    // is left.
    void finish_all(std::initializer_list<live_handle_t<thread_t>> callers)
    {
        for (int slice = 0; suspended() && slice < 10'000'000; ++slice) {
            for (const live_handle_t<thread_t>& thread : callers)
                if (!thread->call_stack.empty() && thread->wait_word.load() == 0 && running() != thread.object())
                    environment().switch_thread(thread.handle());
            run(10);
        }
        ASSERT_FALSE(suspended());
    }
    void wait_for_held_reads(int count)
    {
        while (layer->reads_waiting() < count)
            std::this_thread::yield();
    }
    std::string received(uint32_t address) const { return bytes(address, piece); }

    fs_test::fake_layer_t* layer = nullptr;
    std::string data;
    uint32_t handle = 0;
};

TEST_F(file_concurrency, two_threads_reads_get_consecutive_pieces)
{
    const live_handle_t<thread_t> other = make_thread();
    layer->hold_reads();
    start(caller, "ReadFile", {handle, at(0x10000), piece, at(0x100), 0});
    wait_for_held_reads(1);
    start(other, "ReadFile", {handle, at(0x20000), piece, at(0x104), 0});
    // The second job waits for the stream, not in a read of its own.
    run(100);
    EXPECT_EQ(layer->reads_waiting(), 1);
    layer->release_reads();
    finish_all({caller, other});
    EXPECT_EQ(get32(at(0x100)), piece);
    EXPECT_EQ(get32(at(0x104)), piece);
    const std::string first = data.substr(0, piece), second = data.substr(piece);
    EXPECT_TRUE((received(at(0x10000)) == first && received(at(0x20000)) == second) ||
                (received(at(0x10000)) == second && received(at(0x20000)) == first));
}

TEST_F(file_concurrency, a_seek_waits_for_the_stream_while_other_threads_run)
{
    const live_handle_t<thread_t> seeker = make_thread();
    const live_handle_t<thread_t> spinner = make_thread();
    layer->hold_reads();
    start(caller, "ReadFile", {handle, at(0x10000), piece, at(0x100), 0});
    wait_for_held_reads(1);
    start(seeker, "SetFilePointer", {handle, 0x10, 0, 1});
    EXPECT_FALSE(seeker->call_stack.empty());
    environment().switch_thread(spinner.handle());
    for (int t = 0; t < 5; ++t) {
        run();
        tick();
    }
    EXPECT_FALSE(seeker->call_stack.empty());
    layer->release_reads();
    finish_all({caller, seeker});
    EXPECT_EQ(seeker->last_error, 0u);
    EXPECT_EQ(call("SetFilePointer", {handle, 0, 0, 1}).eax, piece + 0x10);
}

TEST_F(file_concurrency, a_file_closed_during_a_transfer_lives_until_it_ends)
{
    layer->hold_reads();
    start(caller, "ReadFile", {handle, at(0x10000), piece, at(0x100), 0});
    wait_for_held_reads(1);
    EXPECT_EQ(environment_handles().close(handle, 4), 1u);
    EXPECT_NE(environment_handles().lookup(handle), nullptr);
    layer->release_reads();
    finish_all({caller});
    EXPECT_EQ(received(at(0x10000)), data.substr(0, piece));
    EXPECT_EQ(environment_handles().lookup(handle), nullptr);
    const result_t closed = call("SetFilePointer", {handle, 0, 0, 0});
    EXPECT_EQ(closed.error, 6u);
}

// The ended thread's read never returns: what its frames held (the file's
// live reference, the job with its own) goes when the call is dropped.
TEST_F(file_concurrency, a_thread_ended_during_a_transfer_lets_go_of_the_file)
{
    layer->hold_reads();
    start(caller, "ReadFile", {handle, at(0x10000), piece, at(0x100), 0});
    wait_for_held_reads(1);
    // The end waits for the job; a host thread lets the read go.
    std::thread releaser([this] { layer->release_reads(); });
    EXPECT_EQ(process().TerminateThread(caller.handle(), 0), 1u);
    releaser.join();
    EXPECT_FALSE(caller->host_job);
    EXPECT_EQ(environment_handles().close(handle, 4), 1u);
    EXPECT_EQ(environment_handles().lookup(handle), nullptr);
    EXPECT_TRUE(environment().active_calls.empty());
    caller = make_running_thread();
}

// The job reports; the body sets the last error on its own thread, not on
// the one that runs when the job ends. The open is held until the other
// thread runs, so the job cannot end before.
TEST_F(file_concurrency, last_errors_reach_the_calling_thread)
{
    const live_handle_t<thread_t> other = make_thread();
    layer->hold_reads();
    start(caller, "ReadFile", {handle, at(0x10000), piece, at(0x100), 0});
    wait_for_held_reads(1);
    layer->hold_opens();
    // OPEN_ALWAYS of a file that is there: ERROR_ALREADY_EXISTS.
    start(other, "CreateFileA", {put(at(0), "F:\\DATA.BIN"), R, 0, 0, 4, 0, 0});
    while (layer->opens_waiting() < 1)
        std::this_thread::yield();
    environment().switch_thread(caller.handle());
    caller->last_error = 0x77;
    layer->release_opens();
    while (other->wait_word.load() != 0)
        std::this_thread::yield();
    run(100);
    layer->release_reads();
    finish_all({caller, other});
    EXPECT_EQ(other->last_error, 183u);
    EXPECT_EQ(caller->last_error, 0x77u);
}

// The job reads into the region in place: freeing it meanwhile waits.
TEST_F(file_concurrency, a_region_in_use_by_a_transfer_is_freed_after_it)
{
    const windows_process_t::reservation_t region = process().reserve_virtual(0x10000, 0);
    ASSERT_NE(region.host, nullptr);
    const live_handle_t<thread_t> other = make_thread();
    layer->hold_reads();
    start(caller, "ReadFile", {handle, region.address, piece, at(0x100), 0});
    wait_for_held_reads(1);
    uint32_t freed = 0;
    process().body = [&] { return freed = process().free_virtual(region.address); };
    environment().switch_thread(other.handle());
    call_row(test_row("Free", &thread_process_t::running_body));
    for (int t = 0; t < 5; ++t) {
        run();
        tick();
    }
    EXPECT_EQ(freed, 0u);
    EXPECT_NE(process().guest_span(region.address, 1).host, nullptr);
    layer->release_reads();
    finish_all({caller, other});
    EXPECT_EQ(freed, 1u);
    EXPECT_EQ(get32(at(0x100)), piece);
}

TEST_F(file_concurrency, an_exception_of_the_drives_reaches_the_body)
{
    layer->throw_on_open = true;
    const std::string failure = failure_of("CreateFileA", {put(at(0), "F:\\DATA.BIN"), R, 0, 0, 3, 0, 0});
    EXPECT_NE(failure.find("damaged"), std::string::npos) << failure;
}

TEST_F(file_concurrency, a_thousand_reads_leave_at_most_four_idle_workers)
{
    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ(call("ReadFile", {handle, at(0x10000), 4, at(0x100), 0}).eax, 1u);
    EXPECT_EQ(call("SetFilePointer", {handle, 0, 0, 1}).eax, 4000u);
    EXPECT_LE(environment().job_workers.idle_count(), windows::host_worker_pool_t::idle_limit);
}

} // namespace
} // namespace windows_test
