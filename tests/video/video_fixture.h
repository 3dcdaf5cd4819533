#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "lib/logger.h"
#include "tests/cpu/test_machine.h"
#include "video/video_system.h"

namespace video_test {

// A video system beside a CPU of 1 MiB, in which register files and
// adapters bind their ports and windows, and a channel for their loggers.
struct video_fixture_t : ::testing::Test {
    i386::testing::test_machine_t machine;
    i386::testing::cpu_ptr_t cpu = i386::testing::make_paged_cpu(machine, 1u << 20);
    zul::logger_t channel;
    video_system_t video;
    video_frame_t& frame = video.frame;

    // Whether a redraw was asked for since the last look; takes it down.
    bool redraw() { return frame.redraw_requested.exchange(false); }
    // Picture element (x, y) of an indexed frame.
    uint8_t pixel(unsigned x, unsigned y) const { return frame.pixels[(y + 8) * frame.pitch + x + 8]; }
};

} // namespace video_test
