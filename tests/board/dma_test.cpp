#include "tests/machine/devices_fixture.h"

#include "audio/devices/sblaster.h"

namespace machine_test {
namespace {

class dma_test : public devices_fixture_t {
protected:
    system_t& boot_with_sblaster()
    {
        config.audiohw |= system_config_t::audio_sb16;
        return boot();
    }
};

TEST_F(dma_test, AddressBytesFollowTheFlipFlop)
{
    system_t& m = boot();
    out(0x0C, 0x99);
    out(0x02, 0x00);
    out(0x02, 0x12);
    EXPECT_EQ(m.dma->channels[1].address, 0x1200);
    EXPECT_EQ(m.dma->channels[1].base_address, 0x1200);
    EXPECT_EQ(in(0x02), 0x00);
    EXPECT_EQ(in(0x02), 0x12);

    out(0xC6, 0x34);  // channel 5's count
    out(0xC6, 0x12);
    EXPECT_EQ(m.dma->channels[5].base_count, 0x1234);
}

TEST_F(dma_test, ModeMaskAndPageRegisters)
{
    system_t& m = boot();
    out(0x0B, 0x58);
    EXPECT_EQ(m.dma->channels[0].mode, 0x58);
    out(0xD6, 0x59);
    EXPECT_EQ(m.dma->channels[5].mode, 0x59);
    out(0x0A, 0x05);
    EXPECT_EQ(m.dma->channels[1].masked, 1);
    out(0x83, 0x12);
    EXPECT_EQ(m.dma->channels[1].page, 2);

    out(0x8B, 0x03);
    out(0xC4, 0x00);
    out(0xC4, 0x80);
    EXPECT_EQ(m.dma->guest_address(5), 0x30000u);
    EXPECT_EQ(m.dma->guest_address(1), 0x20000u);
}

TEST_F(dma_test, AbsentRegistersReadFFAndIgnoreWrites)
{
    system_t& m = boot();
    for (uint32_t port : {0x08u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x0Fu, 0x83u, 0xD0u, 0xC1u})
        EXPECT_EQ(in(port), 0xFF) << port;
    out(0x0F, 0x00);
    out(0x0D, 0x00);
    EXPECT_EQ(m.dma->channels[1].masked, 0);
    EXPECT_EQ(in16(0x08), 0xFFFF);
}

TEST_F(dma_test, CountIsZeroWithoutASoundBlaster)
{
    system_t& m = boot();
    m.dma->channels[1].count = 0x1234;
    EXPECT_EQ(in(0x03), 0);
    EXPECT_EQ(m.dma->flip_flop, 0);
}

TEST_F(dma_test, CountRunsDownWithTheSoundBlastersTimer)
{
    system_t& m = boot_with_sblaster();
    dma_t::channel_t& channel = m.dma->channels[1];
    channel.ticks_per_unit = 100;
    channel.base_count = 0x1000;
    channel.count = 0x0100;
    m.timers.set_timer(m.sblaster->dma_timer, host.time + 0x2000 * 100 + 50, 0);
    EXPECT_EQ(in(0x03), 0x00);
    EXPECT_EQ(in(0x03), 0x21);

    channel.count = channel.base_count;  // just reloaded: only the block in progress
    advance(0x1000 * 100);
    EXPECT_EQ(in(0x03), 0x00);
    EXPECT_EQ(in(0x03), 0x10);

    m.timers.set_timer(m.sblaster->dma_timer, timers_t::never, 0);
    EXPECT_EQ(in(0x03), 0x00);

    // One flip-flop for every port: a lone address byte leaves the high
    // byte of the count next.
    m.dma->flip_flop = 0;
    channel.count = 0x1234;
    out(0x02, 0x00);
    EXPECT_EQ(in(0x03), 0x12);
}

// The card's identification byte waits in its write queue while channel 1
// is masked; unmasking channel 1, and only that, lets the card deliver it.
TEST_F(dma_test, UnmaskingChannelOneServesTheSoundBlaster)
{
    system_t& m = boot_with_sblaster();
    out(0x0A, 0x05);  // mask channel 1
    out(0x0B, 0x45);  // single, write to memory, channel 1
    out(0x0C, 0x00);
    out(0x02, 0x00);
    out(0x02, 0x20);  // address 2000h
    out(0x03, 0x00);
    out(0x03, 0x00);  // one byte
    out(0x22C, 0xE2);
    out(0x22C, 0x00);
    EXPECT_EQ(in(0x22C), 0x80);

    out(0xD4, 0x05);  // channel 5 starts nothing
    out(0xD4, 0x01);
    out(0x0A, 0x05);  // still masked
    EXPECT_EQ(in(0x22C), 0x80);

    out(0x0A, 0x01);
    EXPECT_EQ(in(0x22C), 0x00);
    EXPECT_EQ(m.cpu->ram[0x2000], 0x40);
    EXPECT_EQ(m.dma->channels[1].masked, 1);  // terminal count, single mode
}

} // namespace
} // namespace machine_test
