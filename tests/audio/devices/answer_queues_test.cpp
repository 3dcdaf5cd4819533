// A guest that asks the Sound Blaster's DSP and the MPU-401 for answers for
// ever and reads none (programs/answer_flood.asm) runs until the test asks
// it to stop; the queues stop growing at their bound, keep the oldest bytes
// and hand them over in order.

#include "audio/devices/midi.h"
#include "audio/devices/sblaster.h"

#include "tests/machine/devices_fixture.h"

#include "programs/answer_flood.h"

namespace {

class answer_queues_test : public machine_test::devices_fixture_t {
protected:
    answer_queues_test()
    {
        config.audiohw = system_config_t::audio_sb16 | system_config_t::audio_gmidi;
        machine_fixture_t::boot(osenv_t::bios, programs::answer_flood);
        // A tenth of a second is some 50,000 rounds, each of four DSP
        // answers, one E2h byte and one acknowledge.
        const auto stop = machine->timers.add_timer("stop", [this](timers_t::id_t, uint64_t) { machine->request_stop(2); });
        machine->timers.set_timer(stop, host.time + machine_test::fake_host_t::tps / 10, 0);
    }
};

TEST_F(answer_queues_test, a_guest_that_never_reads_fills_each_queue_to_its_bound)
{
    machine->run();
    ASSERT_EQ(host.fatal, "");
    EXPECT_EQ(machine->state.load(), 2u);

    const sblaster_t& sb = *machine->sblaster;
    EXPECT_EQ(sb.output_fifo.size(), answer_queue_t::capacity);
    EXPECT_EQ(sb.dma_write_fifo.size(), answer_queue_t::capacity);
    EXPECT_EQ(machine->midi->replies.size(), answer_queue_t::capacity);

    // The first answers are kept, in the order they were asked for.
    static constexpr uint8_t round[4] = {0x00, 0xA5, 0x04, 0x05};
    for (size_t i = 0; i < answer_queue_t::capacity; ++i) {
        ASSERT_EQ(in(0x22E), 0x80) << i;
        ASSERT_EQ(in(0x22A), round[i % 4]) << i;
    }
    EXPECT_EQ(in(0x22E), 0x00);
    EXPECT_EQ(in(0x22A), 0x00);

    for (size_t i = 0; i < answer_queue_t::capacity; ++i) {
        ASSERT_EQ(in(0x331), 0x00) << i;
        ASSERT_EQ(in(0x330), 0xFE) << i;
    }
    EXPECT_EQ(in(0x331), 0x80);
    // Room again: the next answer is queued behind nothing.
    out(0x22C, 0xE0);
    out(0x22C, 0x5A);
    EXPECT_EQ(in(0x22A), 0xA5);
    EXPECT_EQ(in(0x22E), 0x00);
}

} // namespace
