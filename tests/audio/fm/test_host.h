#pragma once

// A host for chip tests: answers mode writes and interrupt checks at once
// and records every timer, busy, IRQ and memory request. Timers expire only when a
// test calls expire().

#include "audio/fm/vorn_interface.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vorn_test {

struct timer_request {
    uint32_t tnum;
    int32_t duration;
    bool operator==(const timer_request&) const = default;
};

class test_host : public vorn::vorn_interface {
public:
    void sync_mode_write(uint8_t data) override {
        mode_writes.push_back(data);
        engine->engine_mode_write(data);
    }
    void sync_check_interrupts() override { engine->engine_check_interrupts(); }
    void set_timer(uint32_t tnum, int32_t duration) override { timers.push_back({tnum, duration}); }
    void set_busy_end(uint32_t clocks) override { busy.push_back(clocks); }
    bool is_busy() override { return busy_answer; }
    void update_irq(bool asserted) override { irq_changes.push_back(asserted); }
    // Memory per access class; addresses outside it read 0 and drop writes.
    uint8_t external_read(vorn::access_class type, uint32_t address) override {
        reads.push_back({type, address});
        return address < memory[type].size() ? memory[type][address] : 0;
    }
    void external_write(vorn::access_class type, uint32_t address, uint8_t data) override {
        writes.push_back({type, address, data});
        if (address < memory[type].size())
            memory[type][address] = data;
    }

    void expire(uint32_t tnum) { engine->engine_timer_expired(tnum); }

    struct access_t {
        vorn::access_class type;
        uint32_t address;
        uint8_t data = 0;
        bool operator==(const access_t&) const = default;
    };

    std::vector<uint8_t> memory[4];
    std::vector<access_t> reads, writes;
    std::vector<uint8_t> mode_writes;
    std::vector<timer_request> timers;
    std::vector<uint32_t> busy;
    std::vector<bool> irq_changes;
    bool busy_answer = false;
};

// A chip on the recording host, reset.
template <class chip_t>
struct chip_fixture : ::testing::Test {
    chip_fixture() { chip.reset(); }
    test_host host;
    chip_t chip{host};
};

} // namespace vorn_test
