/*
 * Connects a Hercules card to the emulated machine: it claims memory and ports, keeps the state
 * written there and asks for a redraw when the picture may change. Guest writes only update that
 * state; render later turns it into pixels, and vsync requests a video update when called with 0.
 * The monitor choice is atomic because the host's menu can change it while the game runs.
 */
#include "video/hercules.h"

#include "cpu/handler.h"
#include "cpu/i386.h"
#include "game/system_config.h"
#include "host_port/os_interface.h"
#include "lib/config_file.h"
#include "board/system.h"

#include <cstring>
#include <optional>

namespace {

// Indexed by `hercules_t::monitor`: the values stored under "hercmonitor".
const char* const monitor_names[3] = {"green", "amber", "cyan"};

// The running game's section of the launch's settings, when the machine
// has settings. The section holds the document's lock while it lives.
std::optional<config_section_t> game_settings(const system_t* machine)
{
    // Tests each link in turn, so a card built without a machine or settings keeps its default
    // monitor.
    if (!machine || !machine->config || !machine->config->settings)
        return std::nullopt;
    return std::optional<config_section_t>(std::in_place, *machine->config->settings,
                                           machine->config->definition.configid.c_str());
}

} // namespace

hercules_t::hercules_t(video_system_t& video_system, uint32_t)
    : video_device_t(video_system),
      timing(video_system.system ? video_system.system->ticks_per_second : 0),
      crtc(video_system, video_system.logger("crtc")), memory(0x10000)
{
    // Sets no mode at start-up: the card comes up showing text.
    bios = make_adapter_bios(video_system, video_bios_kind::hercules);
    if (const auto section = game_settings(video_system.system))
        monitor = read_monitor_setting(*section);
}

uint8_t hercules_t::read_monitor_setting(const config_section_t& section)
{
    // Green is both the default passed here and the fallback below, so the loop tests only 1 and
    // 2.
    const char* name = section.get_string("hercmonitor", monitor_names[0]);
    for (uint8_t index = 1; index < 3; ++index)
        if (std::strcmp(name, monitor_names[index]) == 0)
            return index;
    return 0;
}

void hercules_t::set_monitor(uint32_t index)
{
    if (index >= 3 || index == monitor.load())
        return;
    // Stored before the redraw request, so that the frame it prompts can show the new shade.
    monitor = static_cast<uint8_t>(index);
    // The section, and with it the lock, ends with this statement, before the redraw is requested.
    if (auto section = game_settings(video.system))
        section->set_string("hercmonitor", monitor_names[index]);
    video.frame.redraw_requested.exchange(true);
}

void hercules_t::install_io(i386::i386_t& target)
{
    cpu = &target;
    i386::i386_handler_t* window = target.alloc_handler();
    window->owner = this;
    window->set_read8_all<hercules_t, &hercules_t::mmio_read>()->set_write8_all<hercules_t, &hercules_t::mmio_write>();
    target.map_mmio(0xB0000, 0x10000, window, 1);

    crtc.install_io(target, 0x3B4, 0x3B5);
    i386::i386_handler_t* mode = target.alloc_handler();
    mode->owner = this;
    mode->set_write8_all<hercules_t, &hercules_t::write_display_mode>();
    target.map_io(0x3B8, 1, mode);
    i386::i386_handler_t* status = target.alloc_handler();
    status->owner = this;
    status->set_read8_all<hercules_t, &hercules_t::read_display_status>();
    target.map_io(0x3BA, 1, status);
    i386::i386_handler_t* config = target.alloc_handler();
    config->owner = this;
    config->set_write8_all<hercules_t, &hercules_t::write_configuration_switch>();
    target.map_io(0x3BF, 1, config);
    // No colour CRTC on this card. Its light-pen strobe at 3B9h does nothing
    // here either; the BIOS's mode set writes the colour select there.
    target.map_io(0x3D4, 2, &target.handlers[i386::record_open_bus]);
    target.map_io(0x3B9, 1, &target.handlers[i386::record_open_bus]);
    // Bit 3 enables video; without it the renderer would blank the screen until the guest wrote a
    // mode.
    display_mode = 0x08;
}

void hercules_t::mmio_write(uint32_t address, uint8_t value)
{
    // Requested even when the value is unchanged or the byte is not on screen. With switch bit 1
    // clear, a write to B8000h lands in byte 0.
    video.frame.request_redraw();
    memory[address & window_mask()] = value;
}

void hercules_t::write_display_mode(uint32_t, uint8_t value)
{
    if (value != display_mode)
        video.frame.request_redraw();
    display_mode = value;
}

void hercules_t::write_configuration_switch(uint32_t, uint8_t value)
{
    // Only bit 0, which permits graphics, alters the picture; bit 1 changes just the CPU's window,
    // so going from 1 to 3 requests nothing.
    if ((value ^ configuration_switch) & 1)
        video.frame.request_redraw();
    configuration_switch = value;
}

uint8_t hercules_t::read_display_status(uint32_t)
{
    const uint8_t status = timing.status(video.system->host->now());
    // `cpu` stays null until install_io has run; after that each poll is charged 25 extra
    // instructions.
    if (cpu) {
        cpu->instruction_count += 25;
        cpu->budget = 0;
    }
    return status;
}

bool hercules_t::render(video_frame_t& frame)
{
    // Relaxed order is enough, as the choice is a single value that guards no other data.
    render_hercules(frame, crtc, display_mode, configuration_switch, monitor.load(std::memory_order_relaxed),
                    memory.data());
    return true;
}

void hercules_t::vsync(int on)
{
    if (on == 0)
        video.update(false);
}
