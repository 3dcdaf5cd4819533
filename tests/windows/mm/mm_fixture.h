#pragma once

// The COM fixture's process with the multimedia bodies called in-process on
// a stepped host clock: a test moves the clock, runs the audio tick or the
// machine's due timers itself, and reads what reached a generator as its
// queued event words and payloads.

#include "tests/windows/directx/com_fixture.h"

#include "audio/digital_generator.h"
#include "windows/core/event.h"
#include "windows/core/windows_process.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace windows_test {

class mm_fixture_t : public com_fixture_t {
protected:
    struct queued_t {
        uint64_t word;
        std::vector<uint8_t> payload;
    };

    // A row of an emulated DLL called through its stub; `report` holds the
    // error that ended the run.
    uint32_t export_call(const char* module, const char* name, const std::vector<uint32_t>& arguments)
    {
        const uint32_t stub_address = process().get_proc_address(module, name);
        EXPECT_NE(stub_address, 0u) << name;
        return stub_address ? call_at(stub_address, arguments) : 0;
    }

    uint64_t now() const { return space_host.time; }
    void advance_ticks(uint64_t ticks) { space_host.time += ticks; }
    // The "audio" tick's share of the process.
    void audio_tick() { process().update_sound(now()); }
    // What the machine does between slices: every timer due by now fires.
    void fire_timers() { machine->timers.fire(now()); }

    // Every event queued to the generator since the last take, oldest first;
    // the generator no longer holds them.
    static std::vector<queued_t> take(digital_generator_t& generator)
    {
        const std::lock_guard<std::recursive_mutex> held(generator.lock);
        std::vector<queued_t> taken;
        for (audio_event_t& event : generator.events) {
            generator.held_bytes -= audio_generator_t::charge(event);
            taken.push_back({event.word, std::move(event.payload)});
        }
        generator.events.clear();
        return taken;
    }
    static std::vector<uint64_t> words(const std::vector<queued_t>& events)
    {
        std::vector<uint64_t> result;
        for (const queued_t& event : events)
            result.push_back(event.word);
        return result;
    }

    // A guest event object, not signalled, auto-reset.
    uint32_t make_event()
    {
        return process().CreateEventAW<false>(0, 0, 0, 0);
    }
    // Whether the event was set since the last look; the look resets it.
    bool was_set(uint32_t event)
    {
        auto* const object = static_cast<windows::event_t*>(table().lookup(event));
        return std::exchange(object->signalled, uint8_t(0)) != 0;
    }

    // Any mapped guest address, through the CPU.
    uint32_t read32(uint32_t address)
    {
        uint32_t value;
        cpu().memory_read_block(reinterpret_cast<uint8_t*>(&value), address, 4, false);
        return value;
    }
    void write32(uint32_t address, uint32_t value)
    {
        cpu().memory_write_block(address, reinterpret_cast<const uint8_t*>(&value), 4, false);
    }
    void write16(uint32_t address, uint16_t value) { std::memcpy(host(address), &value, 2); }
    // A WAVEFORMATEX at `at`.
    void put_format(uint32_t at, uint16_t channels, uint32_t rate, uint16_t bits)
    {
        std::memset(host(at), 0, 20);
        write16(at, 1);
        write16(at + 2, channels);
        write32(at + 4, rate);
        write16(at + 12, uint16_t(channels * bits / 8));
        write32(at + 8, rate * channels * bits / 8);
        write16(at + 14, bits);
    }
};

} // namespace windows_test
