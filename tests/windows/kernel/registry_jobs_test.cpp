// A registry store from an emulated thread: the value is stored and the
// file written on a host thread while the caller stays parked.

#include "tests/windows/core/thread_fixture.h"

#include "tests/fs/fake_layer.h"
#include "windows/kernel/registry.h"

#include <thread>

namespace windows_test {
namespace {

// Stores a value through a running guest thread's RegSetValueExA while the drive holds every
// write, so the state between store and save can be examined. The fixture supplies the drive, the
// caller and guest memory. The writes must be released before the job's result is awaited, or the
// wait would not end.
struct registry_jobs_test : thread_fixture_t {
    void SetUp() override
    {
        // C: whose writes the test holds.
        drives.clear();
        layer = fs_test::mount_fake_layer(drives, "C:\\");
        thread_fixture_t::SetUp();
        caller = make_running_thread();
        memory = process().reserve_virtual(0x1000, 0);
        ASSERT_NE(memory.host, nullptr);
    }

    fs_test::fake_layer_t* layer = nullptr;
    live_handle_t<thread_t> caller;
    windows_process_t::reservation_t memory;
};

TEST_F(registry_jobs_test, the_caller_is_parked_while_the_file_is_written)
{
    // Seven bytes of name with its terminator, then the four data bytes of 7; hence data starts at
    // +7.
    std::memcpy(memory.host, "Volume\0\x07\0\0\0", 11);
    const uint32_t name = memory.address, data = memory.address + 7;
    thread_process_t& p = process();
    p.body = [&p, name, data] { return p.RegSetValueExAW<false>(0x80000001, name, 0, 4, data, 4); };
    layer->hold_writes();
    call_row(test_row("RegSetValueExA", &thread_process_t::running_body));
    ASSERT_TRUE(suspended());
    EXPECT_EQ(caller->wait_word.load(), 0xFFFFFFFFu);
    while (layer->writes_waiting() == 0)
        std::this_thread::yield();
    // A write is already waiting here, so the value reaches the tree before the file is finished.
    EXPECT_EQ(environment().registry.get_value(u"HKEY_CURRENT_USER", u"Volume").type, 4u);
    layer->release_writes();
    caller->host_job->result.wait();
    ASSERT_NO_FATAL_FAILURE(finish_call(caller));
    EXPECT_EQ(cpu().regs[i386::EAX], 0u);
    // A separate registry sees just what reached the drive, and finds it under lower-case names.
    windows::registry_t saved;
    saved.load(drives);
    EXPECT_EQ(saved.get_value(u"hkey_current_user", u"volume"), windows::registry_t::value_t(4, {7, 0, 0, 0}));
}

} // namespace
} // namespace windows_test
