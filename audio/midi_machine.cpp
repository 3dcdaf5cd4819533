/*
 * Connects a machine's launch settings to the MIDI back ends. Configuration is read and stored
 * under the entry for the chosen mode, and the candidates are closures that build nothing until
 * one is called. A closure that needs sound data mounts it for itself, and failures leave it as
 * exceptions.
 */
#include "audio/midi_machine.h"

#include "audio/midi_backend_mt32.h"
#include "audio/midi_backend_opl.h"
#include "audio/midi_backend_opl_chip.h"
#include "audio/midi_backend_soundfont.h"
#include "game/game_folders.h"
#include "game/system_config.h"
#include "game/system_desc.h"
#include "host_port/os_interface.h"
#include "lib/config_file.h"
#include "lib/exception.h"

namespace {

uint32_t midi_flags(bool mt32) { return mt32 ? system_config_t::audio_mt32 : system_config_t::audio_gmidi; }

} // namespace

zul::string_t<char> machine_midi_config(const system_config_t& config, bool mt32)
{
    return get_midi_config(config, midi_flags(mt32));
}

void store_machine_midi_config(const system_config_t& config, bool mt32, const char* name)
{
    if (!config.settings || !config.desc)
        return;
    config_section_t section(*config.settings, config.desc->configid.c_str());
    set_midi_config(section, midi_flags(mt32), name);
}

machine_sound_data_t::machine_sound_data_t(os_interface_t* host, const system_config_t& config)
{
    // Without a user folder there is no launch, and so no sound data; an
    // empty path would mount the working folder.
    if (!host || !config.settings || host->user_path().empty())
        return;
    // Binds a reference to the empty member when the launch has no resource drive, so the mount
    // below has a collection either way.
    filesystem_collection_t& resources = config.resources ? *config.resources : no_resources;
    const user_folders_t folders{host->user_path(), host->program_path(), *config.settings, resources};
    mount_sound_data(drive, folders);
}

midi_backend_candidates_t machine_midi_candidates(const midi_launch_t& launch, bool mt32, const std::string& configured)
{
    midi_backend_candidates_t candidates;
    // The closures copy the launch, which is four pointers, so the objects behind them must still
    // exist when a candidate is called.
    candidates.mt32emu = [launch]() -> std::unique_ptr<midi_backend_t> {
        const mt32emu_service_t* service = nullptr;
        // A host without the library is passed on as a null table, which the back end's
        // constructor deals with.
        if (!launch.host->get_mt32emu_service(&service))
            service = nullptr;
        machine_sound_data_t sound_data(launch.host, *launch.config);
        return std::make_unique<midi_mt32emu_backend_t>(launch.machine, service, sound_data.drive);
    };
    candidates.soundfont = [launch, mt32, configured]() -> std::unique_ptr<midi_backend_t> {
        // This mount ends with the closure. That is enough, since the constructor reads the whole
        // font into memory.
        machine_sound_data_t sound_data(launch.host, *launch.config);
        return std::make_unique<midi_sfont_backend_t>(launch.machine, mt32, sound_data.drive, configured.c_str());
    };
    candidates.osi = [launch, mt32, configured]() -> std::unique_ptr<midi_backend_t> {
        // The host returns a bare pointer, and the closure takes ownership of it at once.
        std::unique_ptr<midi_backend_t> backend(
            launch.host->create_midi_backend(*launch.machine, mt32, configured.c_str()));
        // Null becomes an exception, so this candidate reports failure in the same way as the
        // soundfont one.
        if (!backend)
            throw zul::string_exception_t("Unable to open the MIDI driver");
        return backend;
    };
    candidates.oplmidi = [launch, mt32]() -> std::unique_ptr<midi_backend_t> {
        // The audio system is dereferenced here, so it must be set by the time this candidate is
        // tried.
        return std::make_unique<midi_opl_backend_t>(launch.machine, mt32, midi_opl_chip_factory(*launch.audio));
    };
    return candidates;
}
