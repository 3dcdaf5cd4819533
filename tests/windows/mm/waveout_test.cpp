// The waveOut device: what reaches its generator, the device clock that
// finishes headers on the audio tick, pause, reset and the position.

#include "tests/windows/mm/mm_fixture.h"

#include "audio/audio_system.h"
#include "cpu/i386.h"
#include "windows/core/ldt.h"
#include "windows/core/thread.h"
#include "windows/mm/waveout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace windows_test {
namespace {

using windows::waveout_t;

// Open flag that makes the callback argument an event handle, to be set when a header is done.
constexpr uint32_t callback_event = 0x50000;
constexpr uint64_t tps = machine_test::fake_host_t::tps;
// The first word a newly opened device puts in its generator: 32768 at bit 40 and again at bit 16,
// with 6 in the low byte. The mix tests find samples at half scale accordingly.
constexpr uint64_t half_gains = uint64_t(32768) << 40 | uint64_t(32768) << 16 | 6;

// Calls the process's waveOut methods directly, on structures kept in guest memory. A test moves
// the clock, runs audio_tick so that the device finishes what has passed, then serve_waveouts so
// that the callbacks go out. The three steps are separate, so a test can look at the state between
// them.
class waveout_test : public mm_fixture_t {
protected:
    windows_process_t& p() { return process(); }

    // Note the order of the last two parameters: flags come before the callback here, after it in
    // waveOutOpen. The handle is read back from guest memory, where the call stores it.
    uint32_t open(uint16_t channels, uint32_t rate, uint16_t bits, uint32_t flags = 0, uint32_t callback = 0)
    {
        put_format(format_at, channels, rate, bits);
        EXPECT_EQ(p().waveOutOpen(handle_at, 0, format_at, callback, 0x1234, flags), 0u);
        return read32(handle_at);
    }
    // For open devices only: the pointer returned by waveout_of is a temporary, so the reference
    // stays good only as long as the process itself holds the device.
    waveout_t& device(uint32_t handle) { return *p().waveout_of(handle).object(); }

    // Header `index` over `length` bytes of `fill`, written to the device.
    uint32_t write(uint32_t handle, uint32_t index, uint32_t length, uint8_t fill = 0x40)
    {
        // Headers lie 32 bytes apart and their data 0x400 apart, so data longer than 1,024 bytes
        // runs into the next slot. Tests that do so with several headers must use one fill value.
        const uint32_t header = at(0x100 + 32 * index);
        const uint32_t data = at(0x1000 + 0x400 * index);
        std::memset(host(header), 0, 32);
        std::memset(host(data), fill, length);
        write32(header, data);
        write32(header + 4, length);
        EXPECT_EQ(p().waveOutWrite(handle, header, 32), 0u);
        return header;
    }
    // The flags word of a header is at offset 16.
    bool done(uint32_t header) { return read32(header + 16) & waveout_t::whdr_done; }
    uint32_t position(uint32_t handle, uint32_t type)
    {
        // The type asked for goes in at offset 0 and the answer comes back at offset 4. The tests
        // use type 4 for bytes and type 2 for samples.
        write32(time_at, type);
        EXPECT_EQ(p().waveOutGetPosition(handle, time_at, 12), 0u);
        return read32(time_at + 4);
    }
    // Multiplies before dividing, so that no ticks are lost when the rate is not a multiple of
    // 1,000.
    void advance_ms(uint64_t ms) { advance_ticks(ms * tps / 1000); }

    // Plays 2000h mono 8-bit samples, `sample(index)` each, at `rate` and
    // pulls the mixer `pulls` times 1,024 frames 23 ms apart: the left
    // channel from the first sound on.
    template <typename SAMPLE>
    std::vector<float> play_and_pull(uint32_t rate, int pulls, SAMPLE sample)
    {
        // Does not use write, because each sample has its own value. The 0x2000 bytes fill guest
        // offsets 0x1000 to 0x2FFF.
        const uint32_t handle = open(1, rate, 8);
        const uint32_t header = at(0x100);
        const uint32_t data = at(0x1000);
        std::memset(host(header), 0, 32);
        for (uint32_t index = 0; index < 0x2000; ++index)
            *host(data + index) = sample(index);
        write32(header, data);
        write32(header + 4, 0x2000);
        EXPECT_EQ(p().waveOutWrite(handle, header, 32), 0u);
        audio_system_t& mixer = *machine->audio;
        std::vector<float> frames;
        std::vector<float> out(2 * 1024);
        for (int pull = 0; pull < pulls; ++pull) {
            // The mixer runs at 44,100 Hz, where 1,024 frames last about 23.2 ms, so the clock
            // keeps close to what is pulled.
            advance_ms(23);
            mixer.pull(out.data(), 1024);
            // The output interleaves two channels, so the left one is at the even places.
            for (size_t frame = 0; frame < 1024; ++frame)
                frames.push_back(out[2 * frame]);
        }
        // Drops the leading silence so that frame 0 is the first one heard. Samples can be matched
        // by index only if the source starts with a value other than 0x80, as the ramp from 0x81
        // does; the sine starts at 0x80 and loses its first sample here.
        frames.erase(frames.begin(), std::find_if(frames.begin(), frames.end(), [](float v) { return v != 0; }));
        return frames;
    }

    void SetUp() override
    {
        mm_fixture_t::SetUp();
        // These blocks stay below the first header slot at 0x100; the 12 bytes of the time block
        // end at 0x4C.
        handle_at = at(0x10);
        format_at = at(0x20);
        time_at = at(0x40);
    }

    uint32_t handle_at = 0;
    uint32_t format_at = 0;
    uint32_t time_at = 0;
};

TEST_F(waveout_test, blocks_carry_rate_and_format)
{
    // Bit 0 of the code marks two channels and 16-bit sound adds 6, so 16-bit stereo is 7. 24-bit
    // sound gets the codes of 8-bit sound, 0 and 1.
    const struct {
        uint16_t channels;
        uint16_t bits;
        uint8_t code;
    } cases[] = {{2, 16, 7}, {1, 8, 0}, {1, 24, 0}, {2, 24, 1}, {1, 16, 6}};
    for (const auto& row : cases) {
        SCOPED_TRACE(row.bits * 10 + row.channels);
        const uint32_t handle = open(row.channels, 11025, row.bits);
        // Opening queues two words. Taking them here leaves the block as the only event after the
        // write.
        EXPECT_EQ(words(take(*device(handle).generator)), (std::vector<uint64_t>{half_gains, 3}));
        write(handle, 0, 96, 0x5A);
        const std::vector<queued_t> events = take(*device(handle).generator);
        ASSERT_EQ(events.size(), 1u);
        // The rate starts at bit 16, the format code is in bits 8 up, and the low byte of a
        // block's word is 0.
        EXPECT_EQ(events[0].word, uint64_t(11025) << 16 | uint64_t(row.code) << 8);
        EXPECT_EQ(events[0].payload, std::vector<uint8_t>(96, 0x5A));
        EXPECT_EQ(p().waveOutClose(handle), 0u);
    }
    EXPECT_TRUE(p().waveouts.empty());
}

TEST_F(waveout_test, refuses_unknown_devices_handles_and_formats)
{
    EXPECT_EQ(p().waveOutGetNumDevs(), 1u);
    put_format(format_at, 2, 44100, 16);
    // There is one device, number 0, so number 1 is refused with 2. The number 0xFFFFFFFF is
    // accepted further down, as the wave mapper.
    EXPECT_EQ(p().waveOutOpen(handle_at, 1, format_at, 0, 0, 0), 2u);
    EXPECT_EQ(p().waveOutGetDevCapsA(1, at(0x200), 52), 2u);
    // Query and open alike: a format the clock would divide by zero with.
    const struct {
        // The 4-bit row has a rate and a channel, but 1 * 4 / 8 gives no whole byte per frame.
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
    } bad[] = {{0, 44100, 16}, {2, 0, 16}, {1, 44100, 4}, {1, 44100, 0}};
    for (const auto& row : bad)
        for (const uint32_t flags : {0u, 1u}) {
            SCOPED_TRACE(row.channels * 100 + row.bits * 10 + flags);
            put_format(format_at, row.channels, row.rate, row.bits);
            EXPECT_EQ(p().waveOutOpen(handle_at, 0, format_at, 0, 0, flags), 32u);
        }
    put_format(format_at, 2, 44100, 16);
    write32(handle_at, 0);
    // Flag 1 only asks whether the format would do: the call succeeds, but no handle is stored and
    // no device is opened.
    EXPECT_EQ(p().waveOutOpen(handle_at, 0xFFFFFFFF, format_at, 0, 0, 1), 0u);
    EXPECT_EQ(read32(handle_at), 0u);
    EXPECT_TRUE(p().waveouts.empty());
    // A live handle of another kind of object has to be refused just like zero and a number that
    // was not handed out.
    const uint32_t stranger = make_event();
    for (const uint32_t handle : {stranger, 0u, 0x1234u}) {
        SCOPED_TRACE(handle);
        EXPECT_EQ(p().waveOutClose(handle), 5u);
        EXPECT_EQ(p().waveOutWrite(handle, at(0x100), 32), 5u);
        EXPECT_EQ(p().waveOutPause(handle), 5u);
        EXPECT_EQ(p().waveOutRestart(handle), 5u);
        EXPECT_EQ(p().waveOutReset(handle), 5u);
        EXPECT_EQ(p().waveOutPrepareHeader(handle, at(0x100), 32), 5u);
        EXPECT_EQ(p().waveOutGetPosition(handle, time_at, 12), 5u);
    }
}

TEST_F(waveout_test, caps_fit_the_given_size)
{
    const uint32_t caps = at(0x200);
    // With room for 8 bytes only the first 8 are written, and the guard byte at offset 8 survives.
    EXPECT_EQ(p().waveOutGetDevCapsA(0xFFFFFFFF, caps, 8), 0u);
    EXPECT_EQ(read32(caps), 0x56781234u);
    EXPECT_EQ(*host(caps + 8), guard);
    // A size above the structure's own does not widen the copy: it stops after 52 bytes. The name
    // takes offsets 8 to 39, so the next field is at 40.
    EXPECT_EQ(p().waveOutGetDevCapsA(0, caps, 100), 0u);
    EXPECT_STREQ(reinterpret_cast<const char*>(host(caps + 8)), "VELMOX Driver");
    EXPECT_EQ(read32(caps + 40), 0xFFFu);
    EXPECT_EQ(read32(caps + 44), 2u);
    EXPECT_EQ(read32(caps + 48), 0xFu);
    EXPECT_EQ(*host(caps + 52), guard);
}

TEST_F(waveout_test, late_tick_keeps_the_device_clock)
{
    // 176,400 bytes a second: 17,640 bytes are 100 ms.
    const uint32_t handle = open(2, 44100, 16);
    const uint32_t first = write(handle, 0, 0x3E8 * 4);
    const uint32_t second = write(handle, 1, 0x3E8 * 4);
    const uint64_t start = now();
    // Ticks that one header lasts: 4,000 bytes at 176,400 a second, about 22.7 ms.
    const uint64_t each = uint64_t(0x3E8 * 4) * tps / 176400;
    // The first tick comes half a header late. The second header must still end at 2 * each; timed
    // from the late tick it would end at 2.5 * each.
    advance_ticks(each + each / 2);
    audio_tick();
    EXPECT_TRUE(done(first));
    EXPECT_FALSE(done(second));
    // Sets the clock directly, to the last tick before the second header's end, to pin the limit
    // to a single tick.
    space_host.time = start + 2 * each - 1;
    audio_tick();
    EXPECT_FALSE(done(second));
    space_host.time = start + 2 * each;
    audio_tick();
    EXPECT_TRUE(done(second));
    // An end time of 0 means that nothing is playing.
    EXPECT_EQ(device(handle).end_time, 0u);
    EXPECT_EQ(position(handle, 4), 0x3E8u * 8);
    // Type 2 counts the 16-bit values of both channels: 8,000 bytes give 4,000, not the 2,000
    // stereo frames.
    EXPECT_EQ(position(handle, 2), 0x3E8u * 4);
}

TEST_F(waveout_test, every_passed_header_finishes_in_one_tick)
{
    // 5 ms headers would starve at one a tick.
    const uint32_t event = make_event();
    const uint32_t handle = open(1, 22050, 8, callback_event, event);
    std::vector<uint32_t> headers;
    for (uint32_t index = 0; index < 8; ++index)
        headers.push_back(write(handle, index, 110));
    // Eight headers of 110 bytes at 22,050 a second end after about 39.9 ms, so one tick at 45 ms
    // finds them all passed.
    advance_ms(45);
    audio_tick();
    for (const uint32_t header : headers)
        EXPECT_TRUE(done(header));
    // The headers are marked done in the tick, but their callbacks wait in done_headers, and each
    // pass of serve_waveouts delivers one.
    EXPECT_EQ(device(handle).done_headers.size(), 8u);
    for (uint32_t pass = 0; pass < 8; ++pass) {
        EXPECT_TRUE(p().serve_waveouts());
        EXPECT_TRUE(was_set(event));
    }
    EXPECT_FALSE(p().serve_waveouts());
    EXPECT_FALSE(was_set(event));
}

TEST_F(waveout_test, pause_write_restart)
{
    const uint32_t handle = open(1, 22050, 8);
    EXPECT_EQ(p().waveOutPause(handle), 0u);
    // Pausing an idle device stores a remainder of 1 tick instead of 0.
    EXPECT_EQ(device(handle).paused_remainder, 1u);
    const uint32_t header = write(handle, 0, 2205);
    advance_ms(500);
    audio_tick();
    EXPECT_FALSE(done(header));
    EXPECT_EQ(p().waveOutRestart(handle), 0u);
    // Restart counts from the stored remainder, so the header written during the pause is due one
    // tick later and not after its own 100 ms.
    EXPECT_EQ(device(handle).end_time, now() + 1);
    advance_ticks(1);
    audio_tick();
    EXPECT_TRUE(done(header));
    // In order: the two words of the open, 1 for the pause, the block, 2 for the restart. The
    // block reaches the generator even while the device is paused.
    EXPECT_EQ(words(take(*device(handle).generator)), (std::vector<uint64_t>{half_gains, 3, 1, uint64_t(22050) << 16, 2}));
}

TEST_F(waveout_test, paused_position_runs_to_the_old_end)
{
    const uint32_t handle = open(1, 8000, 8);
    write(handle, 0, 800);
    advance_ms(25);
    // The header lasts 100 ms. Paused at 25 ms, the position is 200 bytes; it goes on to 600 at 75
    // ms and then stops at 800, the end the header had before the pause.
    EXPECT_EQ(p().waveOutPause(handle), 0u);
    EXPECT_EQ(position(handle, 4), 200u);
    advance_ms(50);
    EXPECT_EQ(position(handle, 4), 600u);
    advance_ms(500);
    EXPECT_EQ(position(handle, 4), 800u);
}

TEST_F(waveout_test, reset_returns_three_headers_and_plays_on)
{
    const uint32_t event = make_event();
    const uint32_t handle = open(1, 8000, 8, callback_event, event);
    std::vector<uint32_t> headers;
    for (uint32_t index = 0; index < 3; ++index)
        headers.push_back(write(handle, index, 800));
    advance_ms(50);
    // Empties the generator so that the words found after the reset are the reset's own.
    take(*device(handle).generator);
    EXPECT_EQ(p().waveOutReset(handle), 0u);
    for (const uint32_t header : headers)
        EXPECT_TRUE(done(header));
    // Reset finishes the headers and sets the event by itself: neither audio_tick nor
    // serve_waveouts has run here.
    EXPECT_TRUE(was_set(event));
    EXPECT_TRUE(device(handle).done_headers.empty());
    EXPECT_EQ(words(take(*device(handle).generator)), (std::vector<uint64_t>{5, 3}));
    const uint32_t after = write(handle, 3, 80);
    // The reset does not take the position back to 0. It stands at 800 before the new header
    // plays, and the 80 bytes of that header bring it to 880.
    EXPECT_EQ(position(handle, 4), 800u);
    advance_ms(10);
    audio_tick();
    EXPECT_TRUE(done(after));
    EXPECT_EQ(position(handle, 4), 880u);
}

// CALLBACK_THREAD: WOM_OPEN inside the open, WOM_DONE from the timer
// thread's pass with the header, WOM_CLOSE inside the close; wParam the
// device.
TEST_F(waveout_test, thread_callback_gets_every_message_in_order)
{
    thread_t& me = *p().calling_thread.object();
    // Flag 0x20000 makes the callback argument a thread id, here that of the calling thread, so
    // the messages land in a queue the test can read.
    const uint32_t handle = open(1, 8000, 8, 0x20000, me.thread_id);
    const uint32_t header = write(handle, 0, 80);
    advance_ms(10);
    audio_tick();
    EXPECT_TRUE(p().serve_waveouts());
    EXPECT_EQ(p().waveOutClose(handle), 0u);
    std::vector<std::vector<uint32_t>> posted;
    for (const windows::message_t& message : me.posted_queue)
        posted.push_back({message.hwnd, message.message, message.wparam, message.lparam});
    // The messages are posted to the thread and not to a window, so the first field is 0. Only the
    // middle one carries a header.
    EXPECT_EQ(posted, (std::vector<std::vector<uint32_t>>{
                          {0, 0x3BB, handle, 0}, {0, 0x3BD, handle, header}, {0, 0x3BC, handle, 0}}));
}

TEST_F(waveout_test, unprepare_clears_done_and_prepared)
{
    const uint32_t handle = open(1, 8000, 8);
    const uint32_t header = write(handle, 0, 8);
    EXPECT_EQ(p().waveOutPrepareHeader(handle, header, 32), 0u);
    // No tick has finished the header, so the test sets the done bit itself, beside the one from
    // the prepare call. The flags word must then come back as 0.
    write32(header + 16, read32(header + 16) | waveout_t::whdr_done);
    EXPECT_EQ(p().waveOutUnprepareHeader(handle, header, 32), 0u);
    EXPECT_EQ(read32(header + 16), 0u);
}

TEST_F(waveout_test, close_drops_the_queue_without_done)
{
    const uint32_t event = make_event();
    const uint32_t handle = open(1, 8000, 8, callback_event, event);
    const uint32_t header = write(handle, 0, 80);
    EXPECT_EQ(p().waveOutClose(handle), 0u);
    // Far past the header's 10 ms: a device still on the clock would have marked it done by now.
    advance_ms(100);
    audio_tick();
    EXPECT_FALSE(done(header));
    EXPECT_FALSE(was_set(event));
    EXPECT_TRUE(p().waveouts.empty());
    EXPECT_EQ(p().waveOutClose(handle), 5u);
}

// Shutdown closes a device for good, however many opens the game holds,
// and its generator leaves the mixer with it.
TEST_F(waveout_test, shutdown_closes_open_devices)
{
    const uint32_t handle = open(1, 8000, 8);
    // Two more references, which a close that merely released one would leave holding the device.
    device(handle).add_ref();
    device(handle).add_ref();
    const size_t generators = machine->audio->generators.size();
    p().shutdown();
    EXPECT_TRUE(p().waveouts.empty());
    // The handle must be gone from the table too, not just from the list of open devices.
    EXPECT_EQ(table().lookup(handle), nullptr);
    EXPECT_EQ(machine->audio->generators.size(), generators - 1);
}

TEST_F(waveout_test, unserved_time_type_is_fatal)
{
    const uint32_t handle = open(1, 8000, 8);
    write32(time_at, 1);
    // Goes through export_call, which lets the test go on after the fatal stop and find its text
    // in report.
    export_call("winmm.dll", "waveOutGetPosition", {handle, time_at, 12});
    EXPECT_NE(report.find("waveOutGetPosition: unsupported type=1"),
              std::string::npos);
}

TEST_F(waveout_test, rows_reach_the_bodies)
{
    // Calls by DLL and export name with a list of arguments, and so checks the table entries that
    // lead to the methods the other tests call directly. An empty report means that none of the
    // calls stopped.
    EXPECT_EQ(export_call("winmm.dll", "waveOutGetNumDevs", {}), 1u);
    put_format(format_at, 1, 8000, 8);
    EXPECT_EQ(export_call("winmm.dll", "waveOutOpen", {handle_at, 0, format_at, 0, 0, 0}), 0u);
    EXPECT_EQ(export_call("winmm.dll", "waveOutClose", {read32(handle_at)}), 0u);
    EXPECT_EQ(report, "");
}

// A 16-bit program's device: a 16-bit handle, far header pointers read
// through their selectors and handed back as they came, MMTIME at +2.
TEST_F(waveout_test, sixteen_bit_process)
{
    test_process_t& sixteen = paged_process(true);
    std::vector<uint8_t> tables(0x10900);
    // The process gets a bare pointer into the vector, which must therefore stay alive and
    // unresized while the process is in use.
    sixteen.descriptor_tables = tables.data();
    const uint16_t selector = windows::ldt_t(tables.data()).allocate(0x20000, 0x1000, false);
    ASSERT_NE(selector, 0);
    i386::i386_t& c = *sixteen.cpu;
    const auto put = [&c](uint32_t address, uint32_t value) { c.memory_write<0, 32>(address, value); };
    const auto get = [&c](uint32_t address) { return c.memory_read<0, 32>(address); };
    // The selector's base is 0x20000, so these far pointers mean the linear addresses 0x20010 and
    // 0x20100, which the test fills and reads directly.
    const uint32_t far_header = uint32_t(selector) << 16 | 0x10;
    const uint32_t far_data = uint32_t(selector) << 16 | 0x100;
    // 8,000 Hz 8-bit mono; the handle's high word stays as it was.
    put(0x10000, 0x10001);
    put(0x10004, 8000);
    put(0x10008, 8000);
    // Two 16-bit fields in one write, the lower half first: 1 byte per frame and 8 bits per
    // sample.
    put(0x1000C, 0x80001);
    // Filled with ones beforehand, so that a handle stored as 32 bits would show in the upper
    // half.
    put(0x10100, 0xFFFFFFFF);
    const uint32_t event = make_event();
    ASSERT_EQ(sixteen.waveOutOpen(0x10100, 0, 0x10000, event, 0, callback_event), 0u);
    const uint32_t stored = get(0x10100);
    EXPECT_EQ(stored >> 16, 0xFFFFu);
    const uint32_t handle = stored & 0xFFFF;
    ASSERT_TRUE(sixteen.waveout_of(handle));
    for (uint32_t offset = 0; offset < 32; offset += 4)
        put(0x20010 + offset, 0);
    put(0x20010, far_data);
    put(0x20014, 80);
    put(0x20100, 0x5A5A5A5A);
    EXPECT_EQ(sixteen.waveOutPrepareHeader(handle, far_header, 32), 0u);
    EXPECT_EQ(sixteen.waveOutWrite(handle, far_header, 32), 0u);
    waveout_t& device = *sixteen.waveout_of(handle).object();
    const std::vector<queued_t> events = take(*device.generator);
    // The open's two words are still in the queue, so the block is the third event.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[2].payload[0], 0x5A);
    EXPECT_EQ(events[2].payload.size(), 80u);
    advance_ms(10);
    // Ticks this process directly, since it is not the fixture's own.
    sixteen.update_sound(now());
    EXPECT_EQ(get(0x20020), waveout_t::whdr_done | waveout_t::whdr_prepared);
    ASSERT_EQ(device.done_headers.size(), 1u);
    // The queue keeps the far pointer as the program passed it, not the linear address 0x20010.
    EXPECT_EQ(device.done_headers.front(), far_header);
    // The 16-bit type is 4, for bytes. The ones above it are where the answer begins, at offset 2,
    // and have to be overwritten.
    put(0x10200, 0xFFFF0004);
    EXPECT_EQ(sixteen.waveOutGetPosition(handle, 0x10200, 6), 0u);
    EXPECT_EQ(get(0x10202), 80u);
    EXPECT_EQ(get(0x10200) & 0xFFFF, 4u);
    EXPECT_EQ(sixteen.waveOutClose(handle), 0u);
}

// A header longer than the generator may hold goes to it in pieces as the
// mixer plays: every sample once, in order.
TEST_F(waveout_test, a_long_header_plays_whole_in_pieces)
{
    // 196,608 samples, about 4.46 s at 44,100 Hz. The 200 pulls below take 204,800 frames over 4.6
    // s, enough to hear the whole header and see it finish.
    constexpr uint32_t length = 0x30000;
    const windows::windows_process_t::reservation_t samples = p().reserve_virtual(length, 0);
    ASSERT_NE(samples.host, nullptr);
    for (uint32_t index = 0; index < length; ++index)
        samples.host[index] = uint8_t(0x81 + index % 100);
    const uint32_t handle = open(1, 44100, 8);
    const uint32_t header = at(0x100);
    std::memset(host(header), 0, 32);
    write32(header, samples.address);
    write32(header + 4, length);
    EXPECT_EQ(p().waveOutWrite(handle, header, 32), 0u);
    digital_generator_t& generator = *device(handle).generator;
    audio_system_t& mixer = *machine->audio;
    std::vector<float> frames;
    std::vector<float> out(2 * 1024);
    for (int pull = 0; pull < 200; ++pull) {
        // Checked before every pull: however long the header is, the generator must not hold more
        // than its limit.
        EXPECT_LE(generator.held_bytes, digital_generator_t::hold_limit);
        advance_ms(23);
        // The tick comes before the pull so that the generator is topped up from the rest of the
        // header before the mixer takes more.
        audio_tick();
        mixer.pull(out.data(), 1024);
        for (size_t frame = 0; frame < 1024; ++frame)
            frames.push_back(out[2 * frame]);
    }
    frames.erase(frames.begin(), std::find_if(frames.begin(), frames.end(), [](float v) { return v != 0; }));
    ASSERT_LE(length, frames.size());
    for (size_t frame = 0; frame < length; ++frame) {
        // The scale is a power of two, so the values are exact in a float and can be compared
        // without a tolerance: 0x81 gives 256 * 0.5 / 32768 = 0.00390625.
        const float expected = float((0x81 + int(frame) % 100 - 0x80) * 256) * (0.5f / 32768.0f);
        ASSERT_EQ(frames[frame], expected) << frame;
    }
    EXPECT_TRUE(done(header));
}

// A mixer that takes nothing: the device hands the generator what it has
// room for, and what is left of a header at its end is skipped, so the
// next header is heard from its start.
TEST_F(waveout_test, what_finds_no_room_by_its_end_is_skipped)
{
    constexpr uint32_t long_length = 100000;
    const windows::windows_process_t::reservation_t samples = p().reserve_virtual(long_length, 0);
    ASSERT_NE(samples.host, nullptr);
    std::memset(samples.host, 0x11, long_length);
    const uint32_t handle = open(1, 44100, 8);
    // Takes the open's words away, so that the events examined later are pieces of sound only.
    take(*device(handle).generator);
    const uint32_t first = at(0x100);
    std::memset(host(first), 0, 32);
    write32(first, samples.address);
    write32(first + 4, long_length);
    EXPECT_EQ(p().waveOutWrite(handle, first, 32), 0u);
    // A different fill tells the second header's bytes from the first's 0x11.
    const uint32_t second = write(handle, 1, 1000, 0x22);
    // The first ends 2,267.6 ms in, the second 22.7 ms later.
    advance_ms(2280);
    audio_tick();
    EXPECT_TRUE(done(first));
    EXPECT_FALSE(done(second));
    size_t handed = 0;
    // Taking the pieces also makes room, which the next tick needs to hand over the second header.
    for (const queued_t& piece : take(*device(handle).generator)) {
        EXPECT_EQ(piece.payload, std::vector<uint8_t>(piece.payload.size(), 0x11));
        handed += piece.payload.size();
    }
    EXPECT_GT(handed, 0u);
    // Some of the first header was handed over, but not all: the rest was dropped when its time
    // ran out.
    EXPECT_LT(handed, long_length);
    audio_tick();
    const std::vector<queued_t> next = take(*device(handle).generator);
    ASSERT_EQ(next.size(), 1u);
    EXPECT_EQ(next[0].payload, std::vector<uint8_t>(1000, 0x22));
    // Brings the clock to 2,310 ms, past the second header's end at about 2,290 ms.
    advance_ms(30);
    audio_tick();
    EXPECT_TRUE(done(second));
}

// Headers written and not yet handed back are bounded: past the limit the
// write is refused with MMSYSERR_NOMEM and the header is left as it was; a
// finished header makes room again.
TEST_F(waveout_test, writes_past_the_held_headers_are_refused)
{
    const uint32_t handle = open(1, 44100, 8, callback_event, make_event());
    const uint32_t header = write(handle, 0, 441);
    // Starts at 1 because the helper has already written the header once. The same header is
    // queued again and again, and each write counts towards the limit.
    for (size_t count = 1; count < waveout_t::header_limit; ++count)
        ASSERT_EQ(p().waveOutWrite(handle, header, 32), 0u);
    // Gives the flags a known value, so that any change made by the refused write would show.
    write32(header + 16, waveout_t::whdr_done);
    EXPECT_EQ(p().waveOutWrite(handle, header, 32), 7u);
    EXPECT_EQ(read32(header + 16), waveout_t::whdr_done);
    advance_ms(10);
    audio_tick();
    // The first 441 bytes, 10 ms, are over, but the header still counts as held while its callback
    // waits. Only the pass of serve_waveouts makes room.
    EXPECT_EQ(p().waveOutWrite(handle, header, 32), 7u);
    EXPECT_TRUE(p().serve_waveouts());
    EXPECT_EQ(p().waveOutWrite(handle, header, 32), 0u);
}

// At 22,050 Hz each sample plays for exactly two frames, at half scale.
TEST_F(waveout_test, mix_plays_each_sample_for_two_frames)
{
    const std::vector<float> frames =
        play_and_pull(22050, 8, [](uint32_t index) { return uint8_t(0x81 + index % 100); });
    ASSERT_LT(4000u, frames.size());
    for (size_t frame = 0; frame < 4000; ++frame) {
        // Halving the frame number gives the sample: frames 0 and 1 both play sample 0, frames 2
        // and 3 sample 1.
        const float expected = float((0x81 + int(frame / 2) % 100 - 0x80) * 256) * (0.5f / 32768.0f);
        ASSERT_EQ(frames[frame], expected) << frame;
    }
}

// A 1 kHz sine at 8,000 Hz: its frequency within 1 % and its peak, half
// scale, within 2 %.
TEST_F(waveout_test, mix_keeps_a_sine_in_tune)
{
    // Eight samples to a period make 8,000 / 8 = 1,000 Hz. The swing of 127 around 128 keeps the
    // bytes within 1 to 255.
    const std::vector<float> frames = play_and_pull(
        8000, 40, [](uint32_t index) { return uint8_t(128 + std::lround(127 * std::sin(index * 2 * M_PI / 8))); });
    // Half a second from the first sound on: rising zero crossings and the
    // peak.
    ASSERT_LT(22050u, frames.size());
    uint32_t crossings = 0;
    float peak = 0;
    for (size_t frame = 1; frame < 22050; ++frame) {
        // Counts a rise from below zero to zero or above, once per period: 500 in half a second.
        crossings += frames[frame - 1] < 0 && frames[frame] >= 0;
        peak = std::max(peak, frames[frame]);
    }
    EXPECT_NEAR(crossings, 500, 5);
    // The highest byte, 255, gives 127 * 256 / 65536, about 0.496, well inside the tolerance.
    EXPECT_NEAR(peak, 0.5f, 0.01f);
}

// A reset in mid-wave leaves the mix at exactly zero: the generator's held
// sample would otherwise stay as a constant level.
TEST_F(waveout_test, mix_is_silent_after_a_reset)
{
    const uint32_t handle = open(1, 22050, 8);
    // 8,192 bytes last about 371 ms, and the loop covers only 184, so the reset falls while the
    // wave still plays. The level is 96 * 256 / 65536 = 0.375.
    write(handle, 0, 0x3000 - 0x1000, 0xE0);
    audio_system_t& mixer = *machine->audio;
    std::vector<float> out(2 * 1024);
    float loudest = 0;
    for (int pull = 0; pull < 8; ++pull) {
        advance_ms(23);
        mixer.pull(out.data(), 1024);
        for (const float sample : out)
            loudest = std::max(loudest, std::fabs(sample));
    }
    EXPECT_GT(loudest, 0.1f);
    EXPECT_EQ(p().waveOutReset(handle), 0u);
    for (int pull = 0; pull < 4; ++pull) {
        advance_ms(23);
        mixer.pull(out.data(), 1024);
    }
    // Each pull overwrites the buffer, so only the last of the four is checked, which leaves the
    // mixer the earlier ones to settle.
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float sample) { return sample == 0.0f; }));
}

} // namespace
} // namespace windows_test
