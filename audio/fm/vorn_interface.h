#pragma once

// The host side of a chip. Chips never keep time themselves: mode writes,
// interrupt checks, timers and busy periods are handed to the host, which
// calls the engine back through vorn_engine_callbacks when the event is due.

#include <cstdint>

namespace vorn {

// What an external_read or external_write reaches outside the chip.
enum access_class : uint32_t {
    ACCESS_IO = 0,
    ACCESS_ADPCM_A = 1,
    ACCESS_ADPCM_B = 2,
    ACCESS_PCM = 3,
};

// One chip sample: a signed 32-bit sum per chip output.
template <int count>
struct vorn_output {
    int32_t data[count];

    void clear() {
        for (int32_t& value : data)
            value = 0;
    }
    void clamp(int32_t low, int32_t high) {
        for (int32_t& value : data)
            value = value < low ? low : value > high ? high : value;
    }
};

class vorn_engine_callbacks {
public:
    virtual void engine_timer_expired(uint32_t tnum) = 0;
    virtual void engine_check_interrupts() = 0;
    virtual void engine_mode_write(uint8_t data) = 0;

protected:
    ~vorn_engine_callbacks() = default;
};

class vorn_interface {
public:
    // Set by the engine's constructor to the engine itself.
    vorn_engine_callbacks* engine = nullptr;

    // Call engine->engine_mode_write(data) now or where the write belongs.
    virtual void sync_mode_write(uint8_t data) = 0;
    // Call engine->engine_check_interrupts() now or in order with other events.
    virtual void sync_check_interrupts() = 0;
    // Arm timer tnum for duration input clocks (-1 stops it), then call
    // engine->engine_timer_expired(tnum).
    virtual void set_timer(uint32_t tnum, int32_t duration) = 0;
    virtual void set_busy_end(uint32_t clocks) = 0;
    virtual bool is_busy() = 0;
    virtual void update_irq(bool asserted) = 0;
    virtual uint8_t external_read(access_class type, uint32_t address) = 0;
    virtual void external_write(access_class type, uint32_t address, uint8_t data) = 0;

protected:
    ~vorn_interface() = default;
};

// A host that keeps no time: mode writes and interrupt checks go straight to
// the engine; timers, busy time, interrupts and external memory do not exist.
class vorn_timeless_interface : public vorn_interface {
public:
    void sync_mode_write(uint8_t data) override { engine->engine_mode_write(data); }
    void sync_check_interrupts() override { engine->engine_check_interrupts(); }
    void set_timer(uint32_t, int32_t) override {}
    void set_busy_end(uint32_t) override {}
    bool is_busy() override { return false; }
    void update_irq(bool) override {}
    uint8_t external_read(access_class, uint32_t) override { return 0; }
    void external_write(access_class, uint32_t, uint8_t) override {}

protected:
    ~vorn_timeless_interface() = default;
};

} // namespace vorn
