#pragma once

#include "lib/audio_clock.h"
#include "host_port/os_interface.h"

#include <cstdint>

// The mixer's time base: the host clock, which also stamps every device
// event, so that events and frames share one time line.
class host_audio_clock_t final : public audio_clock_t {
public:
    explicit host_audio_clock_t(os_interface_t* source) : host(source) {}
    uint64_t now() override { return host->now(); }
    uint64_t ticks_per_second() override { return host->ticks_per_second(); }

private:
    os_interface_t* host;
};
