// Every video choice of a started machine: its adapter is the current
// display and answers on its own window and ports.

#include "tests/machine/machine_fixture.h"
#include "tests/video/video_bios_fixture.h"

#include "cpu/i386.h"
#include "game/system_config.h"
#include "board/bios.h"
#include "video/cga.h"
#include "video/hercules.h"
#include "video/tandy.h"
#include "video/vga.h"
#include "video/video_system.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

using cfg = system_config_t;

class video_adapters_test : public machine_test::machine_fixture_t {};

// Starts a machine for each choice, finds the one adapter it holds and follows a single byte from
// the cpu into that adapter's own memory.
TEST_F(video_adapters_test, each_video_choice_starts_its_own_adapter)
{
    using namespace video_bios_test;
    struct {
        const adapter_kind_t& adapter;
        uint32_t window;
    } rows[] = {
        {hercules, 0xB0000}, {cga, 0xB8000}, {tandy, 0xB8000}, {ega, 0xB8000},
        {vga, 0xB8000},      {mcga, 0xB8000}, {svga, 0xB8000},
    };
    // Both settings are written in every round because config outlives the machine; a Tandy flag
    // left from an earlier row would otherwise carry over. The references to the machine and its
    // cpu are taken anew after each start.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.adapter.name);
        config.videohw = row.adapter.videohw;
        config.tandy = row.adapter.tandy;
        system_t& m = start();
        i386::i386_t& cpu = *m.cpu;
        video_device_t* adapter = nullptr;
        const std::vector<uint8_t>* memory = nullptr;
        // Takes the first adapter present, together with the vector that holds its memory.
        if (m.hercules)
            adapter = m.hercules, memory = &m.hercules->memory;
        else if (m.tandy)
            adapter = m.tandy, memory = &m.tandy->memory;
        else if (m.cga)
            adapter = m.cga, memory = &m.cga->memory;
        else if (m.vga)
            adapter = m.vga, memory = &m.vga->hardware.memory.video_memory;
        ASSERT_NE(adapter, nullptr);
        EXPECT_EQ(m.video->current, adapter);
        EXPECT_EQ(!!m.tandy, row.adapter.tandy);

        if (m.vga)
            cpu.port_write<16>(0x3C4, 0x0F02);  // all planes in the map mask
        // Cleared after the start, so a request made while the machine came up cannot pass for the
        // one this write must cause.
        m.video->frame.redraw_requested = false;
        cpu.memory_write<0u, 8>(row.window, 0x5A);
        EXPECT_EQ((cpu.memory_read<0u, 8>(row.window)), 0x5Au);
        // The read above could also be met by ordinary RAM. The search covers the whole vector
        // because the adapters place the byte at different offsets.
        EXPECT_NE(std::find(memory->begin(), memory->end(), 0x5A), memory->end()) << "stored in the card";
        EXPECT_TRUE(m.video->frame.redraw_requested.load());
    }
}

// The MCGA choice gives the same adapter type, memory size and BIOS bytes as the VGA.
TEST_F(video_adapters_test, vga_types_and_their_bios_bytes)
{
    struct {
        uint32_t videohw, type, memory;
        uint8_t flags;  // BIOS data byte 89h
    } rows[] = {
        {cfg::video_ega, 0, 0x40000, 0x00},
        {cfg::video_vga, 1, 0x40000, 0x01},
        {cfg::video_mcga, 1, 0x40000, 0x01},
        {cfg::video_svga, 3, 0x400000, 0x01},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("video " + std::to_string(row.videohw));
        config.videohw = row.videohw;
        system_t& m = start();
        ASSERT_NE(m.vga, nullptr);
        // The device and the hardware inside it each hold the type, and the two have to agree.
        EXPECT_EQ(m.vga->mode, row.type);
        EXPECT_EQ(m.vga->hardware.type, row.type);
        EXPECT_EQ(m.vga->hardware.memory.video_memory.size(), row.memory);
        EXPECT_EQ(m.bios->bda_read8(0x87), 0x60);
        EXPECT_EQ(m.bios->bda_read8(0x88), 0x00);
        EXPECT_EQ(m.bios->bda_read8(0x89), row.flags);

        // Entry 1 of a DAC, where there is one.
        i386::i386_t& cpu = *m.cpu;
        // Port 3C8h sets the entry for writing and 3C7h the entry for reading, so the index is
        // given again before the read. That one read returns the red component.
        cpu.port_write<8>(0x3C8, 0x01);
        for (int i = 0; i < 3; i++)
            cpu.port_write<8>(0x3C9, 0x3F);
        cpu.port_write<8>(0x3C7, 0x01);
        // The EGA has no DAC, and its port reads as FFh; a DAC returns the six bits written, 3Fh.
        EXPECT_EQ(cpu.port_read<8>(0x3C9), row.type == 0 ? 0xFFu : 0x3Fu);
    }
}

} // namespace
