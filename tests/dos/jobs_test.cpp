// Host jobs: the park on the hook, errors at the pick-up, the waits of the
// launcher and the destructor, and an INT 21h call from an interrupt handler
// while a request waits.

#include "tests/dos/dos_fixture.h"
#include "tests/dos/mz_image.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace dos_test {
namespace {

class jobs_test : public dos_fixture_t {
protected:
    // A file of the RAM tree behind C:, whose reads the test can hold.
    uint16_t open_tree_file()
    {
        layer->add_file("DATA.BIN", 0x20, 0, {'a', 'b', 'c', 'd'});
        return open("DATA.BIN", 0);
    }
    void wait_for_held_read()
    {
        for (int k = 0; k < 5000 && layer->reads_waiting() == 0; ++k)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_EQ(layer->reads_waiting(), 1);
    }
    // Starts a read of 4 bytes to 2000:0100 and leaves it parked.
    void park_a_read(uint16_t handle)
    {
        layer->hold_reads();
        reg(EBX) = handle;
        reg(ECX) = 4;
        reg(EDX) = 0x100;
        seg(i386::DS, 0x2000);
        reg(EAX) = 0x3F00;
        seg(i386::CS, dos().stub_block[0]);
        cpu().eip = after_hook;
        machine->custom_op(0x21);
        ASSERT_EQ(cpu().eip, after_hook - 4u);
        wait_for_held_read();
    }
};

TEST_F(jobs_test, an_error_in_a_job_is_raised_when_its_result_is_taken)
{
    boot_dos();
    layer->add_file("DATA.BIN", 0x20, 0, {1});
    layer->throw_on_open = true;
    name("DATA.BIN");
    reg(EAX) = 0x3D00;
    seg(i386::CS, dos().stub_block[0]);
    cpu().eip = after_hook;
    EXPECT_NO_THROW(machine->custom_op(0x21));
    EXPECT_TRUE(dos().pending_job.valid());
    EXPECT_THROW(
        for (int k = 0; k < 5000 && dos().pending_job.valid(); ++k) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            cpu().eip = after_hook;
            machine->custom_op(0x21);
        },
        std::runtime_error);
    EXPECT_FALSE(dos().pending_job.valid());
}

TEST_F(jobs_test, teardown_waits_for_a_read_in_progress)
{
    boot_dos();
    const uint16_t handle = open_tree_file();
    ASSERT_GE(handle, 6);
    park_a_read(handle);
    std::thread releaser([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        layer->release_reads();
    });
    const auto before = std::chrono::steady_clock::now();
    machine.reset();
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(40));
    releaser.join();
}

TEST_F(jobs_test, a_launch_ends_the_exit_park)
{
    boot_dos();
    const std::vector<uint8_t> program = tiny_mz();
    fs_test::write_host_file(folder / "GAME.EXE", std::string(program.begin(), program.end()));
    dos().launch("GAME.EXE", "", "C:\\", {});
    seg(i386::SS, uint16_t(dos().current_psp + 0x10));
    reg(ESP) = 0xFA;
    EXPECT_TRUE(call21(0x4C00));
    ASSERT_TRUE(dos().pending_job.valid());
    EXPECT_EQ(machine->state.load(), 3u);
    const auto before = std::chrono::steady_clock::now();
    dos().launch("GAME.EXE", "", "C:\\", {});
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(1));
    EXPECT_FALSE(dos().pending_job.valid());
    EXPECT_EQ(dos().stop_waiting.load(), 0);
    EXPECT_NE(dos().current_psp, dos().root_psp);
}

TEST_F(jobs_test, a_call_from_an_interrupt_handler_waits_then_is_served_and_the_request_completes)
{
    boot_dos();
    const uint16_t handle = open_tree_file();
    ASSERT_GE(handle, 6);
    set_word(frame_flags, 0x0203);
    park_a_read(handle);
    const i386::i386_registers_t parked = cpu().registers();

    // The handler's own call, lower on the stack, waits while the read does.
    reg(ESP) = 0xFF00;
    set_word(0x3FF04, 0x0203);
    reg(EAX) = 0x3000;
    cpu().eip = after_hook;
    machine->custom_op(0x21);
    EXPECT_EQ(cpu().eip, after_hook - 4u);
    EXPECT_EQ(reg(EAX), 0x3000u);

    layer->release_reads();
    while (dos().pending_job.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) {
    }
    cpu().eip = after_hook;
    machine->custom_op(0x21);
    EXPECT_EQ(cpu().eip, after_hook);
    EXPECT_EQ(reg(EAX) & 0xFFFF, 0x0005u);
    EXPECT_EQ(word(0x3FF04), 0x0202);
    // The handler's call finished the job: its bytes are in place.
    EXPECT_EQ(text_at(0x20100).substr(0, 4), "abcd");
    put_bytes(0x20100, std::string(4, '\0'));

    // The handler returns; the request's hook gets its own registers back.
    cpu().registers() = parked;
    cpu().eip = after_hook;
    machine->custom_op(0x21);
    EXPECT_EQ(cpu().eip, after_hook);
    EXPECT_EQ(reg(EAX) & 0xFFFF, 4u);
    EXPECT_EQ(reg(ESP), 0xFFF0u);
    EXPECT_EQ(word(frame_flags), 0x0202);
    EXPECT_EQ(text_at(0x20100), "");
}

} // namespace
} // namespace dos_test
