// What a machine is built of, per environment and configuration, and what
// `start` installs.

#include "tests/machine/machine_fixture.h"

#include "audio/devices/adlib.h"
#include "audio/devices/cms.h"
#include "audio/devices/midi.h"
#include "audio/devices/sblaster.h"
#include "audio/devices/speaker.h"
#include "audio/devices/tandy_sound.h"
#include "dos/dos.h"
#include "machine/fmtowns.h"
#include "video/cga.h"
#include "video/hercules.h"
#include "video/tandy.h"
#include "video/vga.h"
#include "video/video_system.h"
#include "windows/core/windows.h"

#include <cstring>

namespace machine_test {
namespace {

using cfg = system_config_t;

class system_test : public machine_fixture_t {};

TEST_F(system_test, members_follow_environment_and_hardware_sets)
{
    // card: h hercules, c cga, t tandy, 0/1/3 vga with that mode, - none.
    struct row_t {
        osenv_t osenv;
        uint32_t videohw, audiohw;
        bool tandy;
        char card;
        bool dos, windows, fmtowns, speaker, sblaster, midi, mt32;
    };
    const row_t rows[] = {
        {osenv_t::dos, cfg::video_ega, 0, false, '0', true, false, false, true, false, false, false},
        {osenv_t::dos, cfg::video_svga, 0, false, '3', true, false, false, true, false, false, false},
        {osenv_t::dos, cfg::video_mcga, 0, false, '1', true, false, false, true, false, false, false},
        {osenv_t::dos, 0, 0, false, '1', true, false, false, true, false, false, false},
        {osenv_t::dos, cfg::video_vga | cfg::video_hercules, 0, false, 'h', true, false, false, true, false, false, false},
        {osenv_t::dos, cfg::video_cga, cfg::audio_sb16, false, 'c', true, false, false, true, true, false, false},
        {osenv_t::dos, cfg::video_cga, cfg::audio_mt32, true, 't', true, false, false, true, false, true, true},
        {osenv_t::bios, cfg::video_ega | cfg::video_cga, cfg::audio_gmidi, false, 'c', false, false, false, true, false, true, false},
        {osenv_t::win32, cfg::video_vga, cfg::audio_mt32 | cfg::audio_sb16 | cfg::audio_speaker, false, '-', false, true, false, false, false, true, true},
        {osenv_t::win32, cfg::video_vga, 0, false, '-', false, true, false, false, false, false, false},
        {osenv_t::fmtowns, cfg::video_vga, cfg::audio_sb16 | cfg::audio_speaker, false, '-', true, false, true, false, false, false, false},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(std::string(osenv_name(row.osenv)) + " video " + std::to_string(row.videohw) + " audio " +
                     std::to_string(row.audiohw) + (row.tandy ? " tandy" : ""));
        config.videohw = row.videohw;
        config.audiohw = row.audiohw;
        config.tandy = row.tandy;
        system_t& m = make(row.osenv);
        char card = '-';
        if (m.hercules)
            card = 'h';
        if (m.cga)
            card = 'c';
        if (m.tandy)
            card = 't';
        if (m.vga)
            card = static_cast<char>('0' + m.vga->mode);
        EXPECT_EQ(card, row.card);
        EXPECT_EQ(!!m.dos, row.dos);
        EXPECT_EQ(!!m.cdrom, row.dos || row.windows);
        EXPECT_EQ(!!m.windows, row.windows);
        EXPECT_EQ(!!m.fmtowns, row.fmtowns);
        EXPECT_EQ(!!m.speaker, row.speaker);
        EXPECT_EQ(!!m.sblaster, row.sblaster);
        // The Tandy sound comes with the machine, whatever the audio set says.
        EXPECT_EQ(!!m.tandy_sound, row.tandy && row.speaker);
        ASSERT_EQ(!!m.midi, row.midi);
        if (m.midi)
            EXPECT_EQ(m.midi->mt32, row.mt32);
        EXPECT_NE(m.video, nullptr);
        EXPECT_NE(m.audio, nullptr);
        EXPECT_EQ(m.cpu->flat, row.osenv == osenv_t::win32);
        if (m.vga || m.cga || m.tandy || m.hercules)
            EXPECT_NE(m.video->current, nullptr);
    }
}

TEST_F(system_test, ram_size_comes_from_the_options_else_the_definition)
{
    desc.ramkb = 640;
    config.ramkb = 0;
    EXPECT_EQ(make().cpu->ram_size, 640u * 1024);
    config.ramkb = 2048;
    EXPECT_EQ(make().cpu->ram_size, 2048u * 1024);
    // The flat space has no RAM block of its own.
    EXPECT_EQ(make(osenv_t::win32).cpu->ram_size, 0u);
}

// The RAM sizes that run, from the options or the definition (where
// 99999999999 reads as 1215752191): at least the 640 KiB the BIOS reports
// (1 MiB for the FM Towns machine, whose RAM also lies over A0000h-FFFFFh),
// and at most what whole pages can hold in the 32-bit space, 4194300 KiB.
// The rest is refused before the CPU and its RAM are made; the flat space of
// a Windows program has no RAM of its own and takes any size.
TEST_F(system_test, a_ram_size_that_cannot_run_refuses_the_launch)
{
    config.definition.name = "Big";
    const struct {
        osenv_t osenv;
        uint32_t options, definition;
        const char* text;  // null: the machine starts
    } rows[] = {
        {osenv_t::dos, 4194304, 640, "Cannot launch 'Big': a RAM size of 4194304 KiB is above 4194300 KiB"},
        {osenv_t::dos, 0, 1215752191, "Cannot launch 'Big': a RAM size of 1215752191 KiB is above 4194300 KiB"},
        {osenv_t::dos, 4194303, 640, "Cannot launch 'Big': a RAM size of 4194303 KiB is above 4194300 KiB"},
        {osenv_t::bios, 4194301, 640, "Cannot launch 'Big': a RAM size of 4194301 KiB is above 4194300 KiB"},
        {osenv_t::dos, 1, 640, "Cannot launch 'Big': a RAM size of 1 KiB is below 640 KiB"},
        {osenv_t::bios, 0, 639, "Cannot launch 'Big': a RAM size of 639 KiB is below 640 KiB"},
        {osenv_t::fmtowns, 1023, 640, "Cannot launch 'Big': a RAM size of 1023 KiB is below 1024 KiB"},
        {osenv_t::dos, 640, 1, nullptr},
        {osenv_t::bios, 0, 640, nullptr},
        {osenv_t::fmtowns, 1024, 640, nullptr},
        {osenv_t::win32, 1, 640, nullptr},
        {osenv_t::win32, 4194303, 640, nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(osenv_name(row.osenv)) + " " + std::to_string(row.options) + " " +
                     std::to_string(row.definition));
        config.ramkb = row.options;
        desc.ramkb = row.definition;
        machine.reset();
        host.memory_interfaces_made = 0;
        try {
            start(row.osenv);
            EXPECT_EQ(row.text, nullptr);
            EXPECT_TRUE(host.reports.empty());
        } catch (const zul::string_exception_t& error) {
            EXPECT_STREQ(error.what(), row.text ? row.text : "");
            EXPECT_EQ(host.memory_interfaces_made, 0u);
        }
    }
}

TEST_F(system_test, start_installs_ports_exit_timer_and_idle_records)
{
    config.videohw = cfg::video_vga;
    config.audiohw = cfg::audio_sb16 | cfg::audio_gmidi | cfg::audio_cms | cfg::audio_adlib;
    desc.idle = {{"EB.FE", 0, false}, {"7G", 0, false}, {"(2)|75F9", idle_desc_t::no_patch_offset, true}};
    system_t& m = make();
    EXPECT_EQ(m.exit_timer, timers_t::none);
    m.start();
    ASSERT_NE(m.exit_timer, timers_t::none);
    EXPECT_STREQ(m.timers.name_of(m.exit_timer), "Exit");
    EXPECT_EQ(m.timers.expiry_of(m.exit_timer), timers_t::never);
    EXPECT_EQ(host.status, (std::vector<std::string>{"-1 0 (clear)", "0 0 (clear)", "1 0 (clear)"}));
    // The bad pattern is reported and skipped; the others are kept in order.
    ASSERT_EQ(m.idle_records.size(), 2u);
    EXPECT_TRUE(m.idle_records[1].minimal);
    EXPECT_EQ(host.warnings, std::vector<std::string>{"Invalid character in idle match string: (7G)\n"});

    // The ports without a device read FFh; the game port answers, and so
    // does each device (what it answers is its own tests' business).
    EXPECT_EQ(m.cpu->port_read<8>(0x92), 0xFFu);
    EXPECT_EQ(m.cpu->port_read<8>(0x201), 0xF0u);
    EXPECT_NE(m.cpu->port_read<8>(0x3DA), 0xFFu) << "VGA input status 1";
    EXPECT_NE(m.cpu->port_read<8>(0x22E), 0xFFu) << "Sound Blaster read status";
    EXPECT_NE(m.cpu->port_read<8>(0x388), 0xFFu) << "AdLib status";
    EXPECT_EQ(m.cpu->port_read<8>(0x331), 0x80u) << "MPU-401 status, nothing to read";
}

TEST_F(system_test, every_environment_runs_and_stops)
{
    config.mips = 8;
    for (osenv_t osenv : {osenv_t::bios, osenv_t::dos, osenv_t::fmtowns, osenv_t::win32}) {
        SCOPED_TRACE(osenv_name(osenv));
        system_t& m = start(osenv);
        if (m.cpu->flat) {
            uint8_t* code = m.cpu->allocate_linear_memory(0x400000, 0x1000);
            code[0] = 0xEB;  // JMP $
            code[1] = 0xFE;
            m.cpu->eip = 0x400000;
            m.cpu->select_handler_table();
        } else {
            fill_with_nops();
        }
        const uint64_t counter = m.cpu->instruction_count;
        m.request_stop(1);
        m.run();
        EXPECT_EQ(m.state.load(), 2u);
        // The stop came one second later, by the "Exit" timer.
        EXPECT_NEAR(static_cast<double>(m.cpu->instruction_count - counter), 8e6, 2000);
        machine.reset();
    }
}

TEST_F(system_test, exit_timer_stops_the_machine)
{
    system_t& m = start();
    m.timers.set_timer(m.exit_timer, host.time + 10, 0);
    m.timers.fire(host.time + 10);
    EXPECT_EQ(m.state.load(), 2u);
}

TEST_F(system_test, a_stop_posted_before_start_is_armed_when_the_timer_exists)
{
    system_t& m = make();
    m.request_stop(1);
    EXPECT_EQ(m.state.load(), 1u);
    m.start();
    // The emulation thread arms it on its next pass: here through a hook.
    m.state = 0;
    m.custom_op(0x0200);
    EXPECT_EQ(m.timers.expiry_of(m.exit_timer), 1000 + fake_host_t::tps);
}

} // namespace
} // namespace machine_test
