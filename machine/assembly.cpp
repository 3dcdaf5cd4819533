/*
 * Builds, starts and tears down the set of devices that make up one emulated machine. The
 * constructor checks the RAM size, creates the CPU and then the components that the operating
 * environment and the video and audio settings call for, and ends in `wire_components`. `start` is
 * a separate, later step that installs the port handlers on the CPU and sets up the exit timer and
 * the idle records. `destroy_components` serves both the destructor and a construction that fails
 * halfway.
 */
#include "board/system.h"

#include "audio/devices/adlib.h"
#include "audio/audio_system.h"
#include "audio/devices/cms.h"
#include "audio/devices/midi.h"
#include "audio/devices/sblaster.h"
#include "audio/devices/speaker.h"
#include "audio/devices/tandy_sound.h"
#include "cpu/i386.h"
#include "dos/cdrom.h"
#include "dos/dos.h"
#include "game/system_config.h"
#include "game/system_desc.h"
#include "host_port/os_interface.h"
#include "lib/exception.h"
#include "board/bios.h"
#include "board/dma.h"
#include "machine/fmtowns.h"
#include "board/keyboard.h"
#include "machine/mouse.h"
#include "board/pic.h"
#include "board/pit.h"
#include "board/ppi.h"
#include "video/cga.h"
#include "video/hercules.h"
#include "video/tandy.h"
#include "video/vga.h"
#include "video/video_system.h"
#include "windows/core/windows.h"

namespace {

// The RAM sizes a machine runs with, in KiB: the BIOS reports 640 KiB and
// the DOS kernel's memory runs to A0000h, and the FM Towns machine shows its
// RAM over A0000h-FFFFFh too. The byte count rounded up to whole pages must
// fit the 32-bit physical space.
constexpr uint32_t min_ram_kb = 640, min_fmtowns_ram_kb = 1024, max_ram_kb = 0xFFFFF000u / 1024;

// Clears the member before deleting, so that code reached from the destructor finds null instead
// of an object that is half gone. A null member is harmless, since deleting null does nothing;
// teardown may therefore run on a machine that was only partly built.
template <class T>
void destroy(T*& component)
{
    T* doomed = component;
    component = nullptr;
    delete doomed;
}

} // namespace

system_t::system_t(system_config_t& configuration)
    : host(configuration.host),
      config(&configuration),
      desc(configuration.desc),
      audio_clock(configuration.host),
      timers(*this, configuration.host->ticks_per_second() / 4),
      ticks_per_second(configuration.host->ticks_per_second())
{
    joystick_log = logger("joystick");
    spinloop_log = logger("spinloop");
    ports_log = logger("ports");
    // Scales host ticks to milliseconds: 5000 ticks at 2000 per second read as 2500.
    diagnostics.clock = [this] { return host->now() * 1000 / ticks_per_second; };

    const osenv_t osenv = desc->osenv;
    const uint32_t video_set = config->videohw;
    const uint32_t audio_set = config->audiohw;
    const bool wants_midi = audio_set & (system_config_t::audio_mt32 | system_config_t::audio_gmidi);
    const bool mt32 = audio_set & system_config_t::audio_mt32;
    // The flat space of a Windows program has no RAM block of its own.
    const bool flat = osenv == osenv_t::win32;
    // A configured size of 0 means none was chosen, and the game description's size applies.
    const uint32_t ram_kb = config->ramkb ? config->ramkb : desc->ramkb;
    const uint32_t least_ram_kb = osenv == osenv_t::fmtowns ? min_fmtowns_ram_kb : min_ram_kb;
    if (!flat && ram_kb > max_ram_kb)
        throw zul::string_exception_t("Cannot launch '%s': a RAM size of %u KiB is above %u KiB",
                                      config->definition.name.c_str(), ram_kb, max_ram_kb);
    if (!flat && ram_kb < least_ram_kb)
        throw zul::string_exception_t("Cannot launch '%s': a RAM size of %u KiB is below %u KiB",
                                      config->definition.name.c_str(), ram_kb, least_ram_kb);
    // The upper bound keeps this product within 32 bits: 4194300 KiB, the largest size let
    // through, gives FFFFF000h. A flat machine skips both checks, but its product is not used, as
    // the CPU is then created with size 0.
    const uint32_t ram_size = ram_kb * 1024u;
    try {
        cpu = i386::i386_t::create(this, flat ? 0 : ram_size, flat);
        slice_cpu = cpu;
        // The display adapters take `*video` and `adlib_t` takes `*audio`, so these two have to
        // exist before the branches below.
        video = new video_system_t(*this);
        audio = new audio_system_t(audio_clock);
        pic = new pic_t(*this);
        ppi = new ppi_t(*this);
        keyboard = new keyboard_t(*this);
        if (osenv == osenv_t::fmtowns) {
            bios = new bios_t(*this);
            pit = new pit_t(*this);
            dos = new dos_t(*this);
            fmtowns = new fmtowns_t(*this);
            cdrom = new cdrom_t(*this);
        } else if (osenv == osenv_t::win32) {
            windows = new windows::windows_t(*this);
            cdrom = new cdrom_t(*this);
            if (wants_midi)
                midi = new midi_t(*this, mt32);
        } else {
            bios = new bios_t(*this);
            pit = new pit_t(*this);
            dma = new dma_t(*this);
            // Exactly one adapter is created, by the first test that matches. With the CGA and EGA
            // bits both set, CGA wins, as `tandy_t` or `cga_t` depending on `tandy`; with none of
            // the tested bits set, the last branch still provides a `vga_t`.
            if (video_set & system_config_t::video_hercules)
                hercules = new hercules_t(*video, 0);
            else if (config->tandy && (video_set & system_config_t::video_cga))
                tandy = new tandy_t(*video, 0);
            else if (video_set & system_config_t::video_cga)
                cga = new cga_t(*video, 0);
            else if (video_set & system_config_t::video_ega)
                vga = new vga_t(*video, 0);
            else if (video_set & system_config_t::video_svga)
                vga = new vga_t(*video, 3);
            else
                vga = new vga_t(*video, 1);
            // An environment that reaches this branch without being DOS gets neither the DOS
            // kernel nor the CD-ROM.
            if (osenv == osenv_t::dos) {
                dos = new dos_t(*this);
                cdrom = new cdrom_t(*this);
            }
            speaker = new speaker_t(*this);
            if (config->tandy)
                tandy_sound = new tandysound_t(*this);
            if (audio_set & system_config_t::audio_cms)
                cms = new cms_t(*this);
            if (audio_set & system_config_t::audio_adlib)
                adlib = new adlib_t(*audio);
            if (audio_set & system_config_t::audio_sb16)
                sblaster = new sblaster_t(*this);
            if (wants_midi)
                midi = new midi_t(*this, mt32);
        }
        mouse = new mouse_t(*this);
        pic->master.queue_limit[0] = 8;
        // Runs after the last creation, so that it finds the machine's full set of components.
        wire_components();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so what was created
        // so far has to be freed here.
        destroy_components();
        throw;
    }
}

system_t::~system_t() { destroy_components(); }

// Goes largely in reverse order of creation, so that users go before what they refer to: `adlib`
// before `audio`, the display adapters before `video`. The CD-ROM leaves first, ahead of both
// `dos` and `windows`. A component added to the constructor needs its place in this list too.
void system_t::destroy_components()
{
    destroy(cdrom);
    destroy(mouse);
    destroy(midi);
    destroy(windows);
    destroy(fmtowns);
    destroy(sblaster);
    destroy(adlib);
    destroy(cms);
    destroy(tandy_sound);
    destroy(speaker);
    destroy(dos);
    destroy(vga);
    destroy(cga);
    destroy(tandy);
    destroy(hercules);
    destroy(dma);
    destroy(pit);
    destroy(bios);
    destroy(keyboard);
    destroy(ppi);
    destroy(pic);
    destroy(audio);
    destroy(video);
    // The CPU was made by `i386_t::create` and is released by the matching `destroy`, after all
    // the components. `slice_cpu` was set to the same object, so it is cleared along with `cpu`.
    if (cpu) {
        i386::i386_t* doomed = cpu;
        cpu = nullptr;
        slice_cpu = nullptr;
        i386::i386_t::destroy(doomed);
    }
}

// Installs ports for the components the constructor made. PIC, PPI and keyboard exist in each
// environment and are used without a test; the others depend on environment or settings and are
// tested for null first.
void system_t::start()
{
    install_port_handlers();
    pic->install_io(*cpu);
    if (pit)
        pit->install_io(*cpu);
    ppi->install_io(*cpu);
    if (hercules)
        hercules->install_io(*cpu);
    if (cga)
        cga->install_io(*cpu);
    if (tandy)
        tandy->install_io(*cpu);
    if (vga)
        vga->install_io(*cpu);
    if (dma)
        dma->install_io(*cpu);
    keyboard->install_io(*cpu);
    if (tandy_sound)
        tandy_sound->install_io(*cpu);
    if (cms)
        cms->install_io(*cpu);
    if (sblaster)
        sblaster->install_io(*cpu);
    if (adlib)
        adlib->install_io(*cpu);
    if (midi)
        midi->install_io(*cpu);
    if (fmtowns)
        fmtowns->install_io(*cpu);

    // `state` becomes 2 only when the timer fires, not when it is added.
    exit_timer = timers.add_timer("Exit", [this](timers_t::id_t, uint64_t) { state = 2; });

    for (int line = -1; line <= 1; ++line)
        host->show_status(line, 0, nullptr, nullptr);

    for (const idle_desc_t& entry : desc->idle) {
        // The try stands inside the loop, so a rejected entry costs a warning and the entries
        // after it are still recorded.
        try {
            idle_records.emplace_back(entry.match, entry.patchoffs, entry.minimal);
        } catch (const zul::string_exception_t& rejected) {
            host->warning("%s\n", rejected.what());
        }
    }
}

void system_t::install_port_handlers()
{
    // One handler is shared by all four mappings, so `read_log` and `write_log` answer for each of
    // them. The member functions are template arguments and carry no object, which is why `owner`
    // is set.
    i386::i386_handler_t* log = cpu->alloc_handler();
    log->owner = this;
    log->cpu = cpu;
    log->set_read8_all<system_t, &system_t::read_log>()->set_write8_all<system_t, &system_t::write_log>();
    cpu->map_io(0x70, 2, log);
    cpu->map_io(0x76, 2, log);
    cpu->map_io(0x92, 2, log);
    cpu->map_io(0x3F2, 1, log);

    i386::i386_handler_t* game_port = cpu->alloc_handler();
    game_port->owner = this;
    game_port->cpu = cpu;
    game_port->set_read8_all<system_t, &system_t::joystick_read>()
        ->set_write8_all<system_t, &system_t::joystick_write>();
    cpu->map_io(0x201, 1, game_port);
}
