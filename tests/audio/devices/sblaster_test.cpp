#include "audio/devices/sblaster.h"

#include "audio/audio_system.h"
#include "lib/logger.h"
#include "tests/audio/wave_probe.h"
#include "tests/machine/devices_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace {

using machine_test::devices_fixture_t;

// A started DOS machine with the card, driven through its ports on the fake
// clock: the DMA controller is programmed as a guest would, DSP commands go
// to 22Ch and the "dma" timer fires as the clock moves.
class sblaster_test : public devices_fixture_t {
protected:
    static constexpr uint8_t single_read = 0x48, auto_read = 0x58, single_write = 0x44;

    sblaster_test()
    {
        config.audiohw |= system_config_t::audio_sb16;
        boot();
        sb = machine->sblaster;
    }

    void dsp(std::initializer_list<uint8_t> bytes)
    {
        for (uint8_t b : bytes)
            out(0x22C, b);
    }
    // Masks, programs and unmasks a channel; `units` is the count plus one.
    void program_dma(uint8_t channel, uint8_t mode, uint8_t page, uint16_t address, uint32_t units)
    {
        const bool high = channel >= 4;
        const uint8_t c = channel & 3;
        const uint16_t count = static_cast<uint16_t>(units - 1);
        static constexpr uint8_t page_ports[8] = {0x87, 0x83, 0x81, 0x82, 0x8F, 0x8B, 0x89, 0x8A};
        const uint32_t address_port = high ? 0xC0 + 4 * c : 2 * c;
        const uint32_t count_port = address_port + (high ? 2 : 1);
        out(high ? 0xD4 : 0x0A, 4 | c);
        out(high ? 0xD6 : 0x0B, mode | c);
        out(high ? 0xD8 : 0x0C, 0);
        out(address_port, address & 0xFF);
        out(address_port, address >> 8);
        out(count_port, count & 0xFF);
        out(count_port, count >> 8);
        out(page_ports[channel], page);
        out(high ? 0xD4 : 0x0A, c);
    }
    uint64_t dma_expiry() const { return machine->timers.expiry_of(sb->dma_timer); }
    // Jumps to each expiry of the "dma" timer until it goes off.
    void run_dma(uint32_t limit = 1000)
    {
        while (dma_expiry() != timers_t::never && limit--) {
            host.time = dma_expiry();
            machine->timers.fire(host.time);
        }
    }
    std::deque<audio_event_t>& digital_events() { return sb->generator.digital.events; }
    std::vector<size_t> block_sizes()
    {
        std::vector<size_t> sizes;
        for (const audio_event_t& e : digital_events())
            if ((e.word & 0xFF) == digital_generator_t::ev_block)
                sizes.push_back(e.payload.size());
        return sizes;
    }
    bool irq7() const { return machine->pic->master.line_levels & 0x80; }
    uint8_t mixer_read(uint8_t index)
    {
        out(0x224, index);
        return in(0x225);
    }
    void ramp(uint32_t linear, uint32_t length)
    {
        for (uint32_t i = 0; i < length; ++i)
            machine->cpu->ram[linear + i] = static_cast<uint8_t>(i);
    }

    sblaster_t* sb = nullptr;
};

TEST_F(sblaster_test, blocks_go_out_in_quarter_chunks_of_at_most_256_units)
{
    struct row_t {
        uint32_t block;
        std::vector<size_t> chunks;
    };
    const std::vector<row_t> rows = {
        {3, {1, 1, 1}},
        {1000, {250, 250, 250, 250}},
        {1100, {256, 256, 256, 332}},
        {4096, std::vector<size_t>(16, 256)},
        {65536, std::vector<size_t>(256, 256)},  // 14h FFFFh
    };
    dsp({0x40, 0xA5});
    EXPECT_EQ(sb->sample_rate, 10989u);
    for (const row_t& row : rows) {
        digital_events().clear();
        program_dma(1, single_read, 0, 0, 0x10000);
        const uint32_t length = row.block - 1;
        dsp({0x14, uint8_t(length), uint8_t(length >> 8)});
        run_dma();
        EXPECT_EQ(block_sizes(), row.chunks) << row.block;
        EXPECT_EQ(digital_events().back().word, digital_generator_t::ev_end_of_stream) << row.block;
        EXPECT_FALSE(sb->dma_active);
        out(0x22E, 0);
    }
}

// The pace: each chunk is due one chunk's playing time after the one
// before; a stereo stream moves twice the units per second.
TEST_F(sblaster_test, the_timer_paces_chunks_at_the_sample_rate)
{
    dsp({0x41, 0xAC, 0x44});  // 44,100 Hz
    EXPECT_EQ(sb->sample_rate, 44100u);
    program_dma(1, single_read, 0, 0, 0x10000);
    const uint64_t start = host.time;
    dsp({0x14, 0xFF, 0x03});  // 1,024 units: chunks of 256
    EXPECT_EQ(dma_expiry(), start + 256ull * machine_test::fake_host_t::tps / 44100);
    EXPECT_EQ(machine->timers.period_of(sb->dma_timer), 256ull * machine_test::fake_host_t::tps / 44100);
    EXPECT_EQ(machine->dma->channels[1].ticks_per_unit, machine_test::fake_host_t::tps / 44100);
    run_dma();
    EXPECT_EQ(host.time, start + 4 * (256ull * machine_test::fake_host_t::tps / 44100));

    // A guest polling the count mid-chunk sees it run down with the timer:
    // 767 units not yet handed out plus half of the 256 in play.
    program_dma(1, single_read, 0, 0, 1024);
    const uint64_t polled = host.time;
    dsp({0x14, 0xFF, 0x03});
    host.time = polled + (dma_expiry() - polled) / 2;
    out(0x0C, 0);
    const uint8_t low = in(0x03);
    const uint8_t high = in(0x03);
    EXPECT_EQ(low | high << 8, 767 + 128);
    run_dma();

    out(0x224, 0x0E);
    out(0x225, 0x02);  // the stereo bit
    digital_events().clear();
    program_dma(1, single_read, 0, 0, 0x10000);
    const uint64_t stereo_start = host.time;
    dsp({0x14, 0xFF, 0x03});
    EXPECT_EQ(dma_expiry(), stereo_start + 256ull * machine_test::fake_host_t::tps / 88200);
    EXPECT_EQ(digital_events().front().word, digital_generator_t::block_word(1, 44100));
}

TEST_F(sblaster_test, the_interrupt_rises_with_the_last_chunk_and_each_width_has_its_acknowledge)
{
    program_dma(1, single_read, 0, 0, 0x10000);
    dsp({0x14, 0xE7, 0x03});  // 1,000 units
    for (int chunk = 0; chunk < 3; ++chunk) {
        EXPECT_FALSE(irq7()) << chunk;
        host.time = dma_expiry();
        machine->timers.fire(host.time);
    }
    EXPECT_TRUE(irq7());
    EXPECT_EQ(block_sizes().size(), 4u);
    EXPECT_EQ(mixer_read(0x82), sblaster_t::irq_8bit);
    in(0x22F);  // the other width's acknowledge
    EXPECT_TRUE(irq7());
    in(0x22E);
    EXPECT_FALSE(irq7());
    EXPECT_EQ(mixer_read(0x82), 0);

    program_dma(5, single_read, 0, 0, 0x10000);
    dsp({0xB6, 0x10, 0x03, 0x00});  // 16-bit signed, 4 units
    run_dma(4);
    EXPECT_TRUE(irq7());
    EXPECT_EQ(mixer_read(0x82), sblaster_t::irq_16bit);
    in(0x22E);
    EXPECT_TRUE(irq7());
    in(0x22F);
    EXPECT_FALSE(irq7());

    dsp({0xF2});
    EXPECT_TRUE(irq7());
    in(0x22E);
    EXPECT_FALSE(irq7());
}

// A count smaller than the block stalls the block at terminal count until
// the guest gives the channel more; auto-initialise reloads instead.
TEST_F(sblaster_test, terminal_count_masks_a_single_channel_and_reloads_an_auto_one)
{
    program_dma(1, single_read, 0, 0x100, 300);
    dsp({0x14, 0xE7, 0x03});  // 1,000 units: chunks of 250, cut at the count
    EXPECT_EQ(block_sizes(), std::vector<size_t>{300});
    dma_t::channel_t& channel = machine->dma->channels[1];
    EXPECT_EQ(channel.masked, 1);
    EXPECT_EQ(channel.count, 0);
    run_dma();
    EXPECT_EQ(dma_expiry(), timers_t::never);
    EXPECT_EQ(block_sizes().size(), 1u);
    EXPECT_FALSE(irq7());
    EXPECT_TRUE(sb->dma_active);
    EXPECT_EQ(sb->block_remaining, 700u);

    program_dma(1, single_read, 0, 0x100, 0x10000);  // the unmask resumes
    run_dma();
    EXPECT_EQ(block_sizes(), (std::vector<size_t>{300, 250, 250, 200}));
    EXPECT_TRUE(irq7());
    in(0x22E);

    digital_events().clear();
    program_dma(1, auto_read, 0, 0x100, 250);
    dsp({0x14, 0xE7, 0x03});
    run_dma();
    EXPECT_EQ(block_sizes(), (std::vector<size_t>{250, 250, 250, 250}));
    EXPECT_EQ(channel.masked, 0);
    EXPECT_EQ(channel.address, 0x100);
    EXPECT_EQ(channel.count, 249);
}

// The "sb" channel at level 2 names each transfer as it starts.
TEST_F(sblaster_test, transfers_are_logged_at_level_two)
{
    std::string text;
    sb->log->output = [&text](const zul::string_t<char>& line) { text.append(line.data(), line.size()); };
    dsp({0x14, 0x0F, 0x00});
    EXPECT_EQ(text, "");
    sb->log->level = 2;
    dsp({0x48, 0xFF, 0x00, 0xC6, 0x30, 0xFF, 0x00});
    EXPECT_EQ(text, "SB: auto-initialise 8-bit stereo signed output of 256 units at 22050 Hz\n");
}

TEST_F(sblaster_test, channel_five_counts_words_and_ignores_page_bit_zero)
{
    uint8_t* ram = machine->cpu->ram;
    ram[0x30000] = 0x11;
    ram[0x30001] = 0x22;
    ram[0x20000] = ram[0x38000] = 0xEE;
    program_dma(5, single_read, 0x03, 0x8000, 0x10000);
    dsp({0xB6, 0x30, 0x07, 0x00});  // 16-bit signed stereo, 8 units
    ASSERT_FALSE(digital_events().empty());
    const audio_event_t& first = digital_events().front();
    EXPECT_EQ(first.word, digital_generator_t::block_word(7, 22050));
    ASSERT_EQ(first.payload.size(), 4u);  // two units of two bytes
    EXPECT_EQ(first.payload[0], 0x11);
    EXPECT_EQ(first.payload[1], 0x22);
    EXPECT_EQ(machine->dma->channels[5].address, 0x8002);
}

// Auto-initialise output played through the mixer: after the pre-buffer the
// ramp comes out nearest-lower at rate x 2^24 / 44,100, across every chunk
// and block boundary, with no gap.
TEST_F(sblaster_test, pull_plays_the_ramp_sample_for_sample_after_the_prebuffer)
{
    ramp(0x10000, 1024);
    program_dma(1, auto_read, 1, 0, 1024);
    dsp({0x40, 0xA5, 0x48, 0xFF, 0x03, 0x1C});  // 10,989 Hz, blocks of 1,024
    constexpr uint32_t frames = 1024, buffers = 24;
    std::vector<float> played;
    std::vector<float> buffer(2 * frames);
    for (uint32_t n = 0; n < buffers; ++n) {
        advance(uint64_t{frames} * machine_test::fake_host_t::tps / 44100);
        machine->audio->pull(buffer.data(), frames);
        played.insert(played.end(), buffer.begin(), buffer.end());
    }
    size_t start = 0;
    while (start < played.size() && played[start] == 0.0f)
        start += 2;
    // The first two pulls find one and two chunks (1,027 and 2,054 frames),
    // less than the pre-buffer; the third finds three.
    ASSERT_EQ(start / 2, 2 * frames);
    const uint64_t step = (uint64_t{10989} << 24) / 44100;
    const size_t count = played.size() / 2 - start / 2;
    for (size_t k = 0; k < count; ++k) {
        const uint8_t byte = static_cast<uint8_t>((k * step) >> 24);
        const float expected = static_cast<float>(static_cast<int16_t>((byte ^ 0x80) << 8)) / 32768.0f;
        ASSERT_EQ(played[start + 2 * k], expected) << k;
        ASSERT_EQ(played[start + 2 * k + 1], expected) << k;
    }
}

TEST_F(sblaster_test, dsp_answers)
{
    struct row_t {
        std::vector<uint8_t> command;
        std::vector<uint8_t> answer;
    };
    const std::vector<row_t> rows = {
        {{0xE1}, {0x04, 0x05}},
        {{0xE0, 0x5A}, {0xA5}},
        {{0xE4, 0x37, 0xE8}, {0x37}},
    };
    for (const row_t& row : rows) {
        for (uint8_t b : row.command)
            out(0x22C, b);
        EXPECT_EQ(in(0x22E), 0x80);
        for (uint8_t expected : row.answer)
            EXPECT_EQ(in(0x22A), expected);
        EXPECT_EQ(in(0x22E), 0x00);
        EXPECT_EQ(in(0x22A), 0x00);
    }

    out(0x226, 0x00);
    out(0x226, 0x00);
    out(0x226, 0x01);
    EXPECT_EQ(in(0x22A), 0x00);
    out(0x226, 0x00);
    EXPECT_EQ(in(0x22A), 0xAA);
    EXPECT_EQ(in(0x22A), 0x00);
    EXPECT_EQ(in(0x226), 0x00);

    // A wide read takes several bytes; an empty queue gives 0.
    dsp({0xE1, 0xE0, 0x00});
    EXPECT_EQ(machine->cpu->port_read<32>(0x22A), 0x00FF0504u);

    digital_events().clear();
    dsp({0xD1, 0xD3});
    ASSERT_EQ(digital_events().size(), 2u);
    EXPECT_EQ(digital_events()[0].word, 0x0080000080000006u);
    EXPECT_EQ(digital_events()[1].word, 0x6u);
}

TEST_F(sblaster_test, e2_identification_is_written_by_dma)
{
    program_dma(1, single_write, 0, 0x4000, 0x10000);
    const uint8_t arguments[] = {0x00, 0x00, 0x12, 0xFF, 0x80};
    uint8_t accumulator = 0xAA;
    const uint8_t keys[4] = {0x96, 0xA5, 0x69, 0x5A};
    for (uint32_t i = 0; i < sizeof arguments; ++i) {
        dsp({0xE2, arguments[i]});
        accumulator = static_cast<uint8_t>((arguments[i] ^ keys[i % 4]) + accumulator);
        EXPECT_EQ(machine->cpu->ram[0x4000 + i], accumulator) << i;
    }
    EXPECT_EQ(machine->cpu->ram[0x4000], 0x40);
    EXPECT_EQ(in(0x22C), 0x00);
    EXPECT_FALSE(sb->dma_active);
    EXPECT_EQ(dma_expiry(), timers_t::never);

    // A masked channel keeps the byte waiting until the guest unmasks it.
    out(0x0A, 0x05);
    dsp({0xE2, 0x00});
    EXPECT_EQ(in(0x22C), 0x80);
    EXPECT_EQ(machine->cpu->ram[0x4005], 0x00);
    out(0x0A, 0x01);
    EXPECT_EQ(in(0x22C), 0x00);
    EXPECT_EQ(machine->cpu->ram[0x4005], static_cast<uint8_t>((0x00 ^ keys[1]) + accumulator));
}

TEST_F(sblaster_test, pause_resume_reset_and_an_empty_auto_block)
{
    program_dma(1, auto_read, 0, 0, 0x10000);
    dsp({0x48, 0xFF, 0x0F, 0x1C});  // auto blocks of 4,096
    ASSERT_NE(dma_expiry(), timers_t::never);
    out(0x226, 0x01);
    out(0x226, 0x00);
    EXPECT_TRUE(sb->dma_active);
    EXPECT_NE(dma_expiry(), timers_t::never);

    dsp({0xD9});
    EXPECT_EQ(digital_events().back().word, digital_generator_t::ev_pause);
    const size_t chunks = block_sizes().size();
    run_dma();
    EXPECT_EQ(block_sizes().size(), chunks);
    dsp({0xD4});
    EXPECT_EQ(digital_events()[digital_events().size() - 2].word, digital_generator_t::ev_resume);
    EXPECT_EQ(block_sizes().size(), chunks + 1);
    EXPECT_NE(dma_expiry(), timers_t::never);

    // A transfer started while paused cuts what is queued.
    dsp({0xD0});
    dsp({0x14, 0x00, 0x01});
    EXPECT_EQ(digital_events().back().word, digital_generator_t::ev_resume_shorten);
    run_dma();
    in(0x22E);

    // After 14h and no 48h, 1Ch starts a block of no units.
    digital_events().clear();
    program_dma(1, single_read, 0, 0, 0x10000);
    dsp({0x1C});
    EXPECT_EQ(block_sizes(), std::vector<size_t>{0});
    EXPECT_EQ(digital_events().back().word, digital_generator_t::ev_end_of_stream);
    EXPECT_TRUE(irq7());
    EXPECT_FALSE(sb->dma_active);
}

TEST_F(sblaster_test, mixer_registers)
{
    EXPECT_EQ(mixer_read(0x22), 0xCC);
    out(0x224, 0x80);
    out(0x225, 0x02);
    EXPECT_EQ(in(0x225), 0x04);
    EXPECT_EQ(mixer_read(0x81), 0x22);
    out(0x224, 0x30);
    out(0x225, 0x9D);
    EXPECT_EQ(mixer_read(0x30), 0x9D);
    EXPECT_EQ(sb->mixer[0x80], 0x02);
}

TEST_F(sblaster_test, fm_ports_and_the_faked_status)
{
    std::deque<audio_event_t>& fm = sb->generator.events;
    const auto last_word = [&fm] { return fm.empty() ? ~uint64_t{0} : fm.back().word; };
    out(0x38A, 0x05);
    out(0x38B, 0x01);
    EXPECT_EQ(last_word(), 0x10501u);
    out(0x222, 0x05);
    out(0x223, 0x01);
    EXPECT_EQ(last_word(), 0x0501u);
    fm.clear();
    out(0x220, 0x20);
    out16(0x221, 0x1234);
    ASSERT_EQ(fm.size(), 2u);
    EXPECT_EQ(fm[0].word, 0x2034u);
    EXPECT_EQ(fm[1].word, 0x2012u);

    const auto write = [this](uint8_t reg, uint8_t value) {
        out(0x388, reg);
        out(0x389, value);
    };
    write(0x04, 0x60);
    write(0x04, 0x80);
    EXPECT_EQ(in(0x388), 0x06);
    write(0x02, 0xFF);
    write(0x04, 0x21);
    for (uint32_t port : {0x388u, 0x220u, 0x228u, 0x222u})
        EXPECT_EQ(in(port), 0xC6) << std::hex << port;
    write(0x04, 0x60);
    EXPECT_EQ(in(0x388), 0x06);
    for (uint32_t port : {0x38Au, 0x389u, 0x221u, 0x2A2u, 0x227u, 0x233u})
        EXPECT_EQ(in(port), 0xFF) << std::hex << port;
    EXPECT_EQ(in16(0x2A2), 0xFFFF);
}

// A note keyed in the second register bank only sounds if bank-1 events
// reach the chip's second bank.
TEST_F(sblaster_test, bank_one_writes_reach_the_second_register_array)
{
    const auto write2 = [this](uint8_t reg, uint8_t value) {
        out(0x38A, reg);
        out(0x38B, value);
    };
    write2(0x05, 0x01);  // OPL3 mode
    write2(0x20, 0x01);
    write2(0x23, 0x01);
    write2(0x40, 0x3F);  // modulator silent
    write2(0x43, 0x00);
    write2(0x60, 0xF0);
    write2(0x63, 0xF0);
    write2(0x80, 0x0F);
    write2(0x83, 0x0F);
    write2(0xC0, 0x30);  // both speakers
    write2(0xA0, 0x44);
    write2(0xB0, 0x32);  // key on, block 4
    // Were these bank-0 writes, this would mute the note.
    out(0x220, 0x43);
    out(0x221, 0x3F);
    std::vector<float> out(2 * 4096, 0.0f);
    sb->generator.render(out.data(), 4096, ~uint64_t{0} >> 1, 1, 1.0f);
    float peak = 0;
    for (float v : out)
        peak = std::max(peak, std::abs(v));
    EXPECT_GT(peak, 0.01f);
}

// Every byte the DSP does not serve ends the game, whether the length table
// lists it or not.
TEST_F(sblaster_test, unserved_commands_are_fatal)
{
    const std::set<uint8_t> served = {0x14, 0x1C, 0x40, 0x41, 0x48, 0x90, 0xB6, 0xC6, 0xD0, 0xD1,
                                      0xD3, 0xD4, 0xD9, 0xDA, 0xE0, 0xE1, 0xE2, 0xE4, 0xE8, 0xF2};
    host.time = 12345678901;  // 12,345 ms
    for (uint32_t command = 0; command < 256; ++command) {
        const size_t reports = host.reports.size();
        const uint8_t length = sblaster_t::command_length(uint8_t(command));
        out(0x22C, uint8_t(command));
        for (uint8_t i = 1; i < length; ++i)
            out(0x22C, 0x00);
        if (served.count(uint8_t(command))) {
            EXPECT_EQ(host.reports.size(), reports) << std::hex << command;
            continue;
        }
        ASSERT_EQ(host.reports.size(), reports + 1) << std::hex << command;
        char expected[64];
        std::snprintf(expected, sizeof expected, "[    12345] Unhandled SoundBlaster DSP command: %Xh\n", command);
        EXPECT_EQ(host.reports.back(), expected);
        EXPECT_TRUE(sb->command_queue.empty());
    }
}

// Rate 0 would be the divisor of the chunk timing.
TEST_F(sblaster_test, rate_zero_plays_at_the_slowest_rate)
{
    dsp({0x41, 0x00, 0x00});
    EXPECT_EQ(sb->sample_rate, 5000u);
    program_dma(1, single_read, 0, 0, 0x10000);
    dsp({0x14, 0x0F, 0x00});
    ASSERT_FALSE(digital_events().empty());
    EXPECT_EQ(digital_events().front().word, digital_generator_t::block_word(0, 5000));
    EXPECT_EQ(dma_expiry() - host.time, 4 * machine_test::fake_host_t::tps / 5000);
}

// Two sources in the mix, Digital first; both leave with the card.
TEST(sblaster_generator, registers_digital_then_the_opl3_and_removes_both)
{
    wave_probe::still_clock_t clock;
    audio_system_t mixer(clock);
    {
        sblaster_generator_t card(mixer);
        EXPECT_EQ(mixer.generator_at(0), &card.digital);
        EXPECT_EQ(mixer.generator_at(1), &card);
        EXPECT_EQ(card.name, "SB16");
        EXPECT_EQ(card.native_rate, 49722u);
    }
    EXPECT_EQ(mixer.generator_at(0), nullptr);
}

TEST(sblaster_format, names)
{
    EXPECT_EQ(sblaster_t::format_name(0), "8-bit mono unsigned");
    EXPECT_EQ(sblaster_t::format_name(7), "16-bit stereo signed");
}

} // namespace
