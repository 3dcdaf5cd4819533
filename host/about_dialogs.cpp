/*
 * Composes the about and licence message boxes and keeps the telemetry identity that the about box
 * shows. handle_about gathers the SDL version, the running game, the sound data status and the
 * contact addresses into one text, and its second button leads on to show_licences. The identity
 * is held in uid, where zero stands for telemetry being off. set_telemetry writes the setting
 * first and then has load_report_identity derive uid from it, so that order must stay.
 */
#include "fs/filesystem_collection.h"
#include "game/game_folders.h"
#include "game/game_preparation.h"
#include "host/endpoints.h"
#include "host/os_interface_sdl_base.h"
#include "host/report_text.h"
#include "lib/config_file.h"
#include "board/system.h"

#include <ctime>

namespace {

using string_t = zul::string_t<char>;

// After the FM library, which is VELMOX's own and has no page apart from
// the documentation.
constexpr const char* licences_after_vorn =
    " (BSD license) for FM audio emulation\n"
    "*[RtMidi~https://github.com/thestk/rtmidi]* (MIT license) for MIDI port access\n"
    "*[zlib~https://zlib.net/]* (zlib license) for ZIP and PNG support\n"
    "*[libvorbis~https://xiph.org/vorbis/]* (BSD license) for OGG Vorbis support\n"
    "*[libcurl~https://curl.se/libcurl/]* (curl license) for HTTPS requests\n"
    "*[VELMOX UI font~https://dejavu-fonts.github.io/]* (Bitstream Vera license) for the menu font\n"
    "*[VELMOX GDI fonts~https://github.com/liberationfonts/liberation-fonts]* (SIL Open Font License 1.1, "
    "Bitstream Vera license, public domain) for the fonts of Windows games\n"
    "\nVELMOX ships with the following dynamic libraries:\n\n"
    "*[SDL2~https://www.libsdl.org/]* (zlib license) for cross-platform support\n"
    "*[Munt~https://github.com/munt/munt]* (LGPL 2.1 License) for Roland MT-32 emulation";

}

user_folders_t os_interface_sdl_base_t::folders()
{
    return user_folders_t{user_folder, program_folder, settings, filesystems};
}

// Searches the collection it is given, so the sound data must already be mounted there.
// Directories whose names match the pattern are dropped, and the result holds bare names without a
// path.
std::vector<string_t> os_interface_sdl_base_t::soundfont_files(filesystem_collection_t& sound_data)
{
    std::vector<filesystem_base_t::dirent_t> entries;
    sound_data.list(dospath_t("C:\\*.SF2"), entries, false);
    std::vector<string_t> names;
    for (const filesystem_base_t::dirent_t& entry : entries)
        if (!(entry.attributes & filesystem_base_t::ATTRIB_DIRECTORY))
            names.push_back(entry.name.text());
    return names;
}

string_t os_interface_sdl_base_t::sound_data_status()
{
    // The collection is local and mounted afresh, so the status reflects the folders at the time
    // of the call.
    filesystem_collection_t sound_data;
    mount_sound_data(sound_data, folders());
    const bool control = sound_data.exists(dospath_t("C:\\mt32_control.rom"));
    const bool pcm = sound_data.exists(dospath_t("C:\\mt32_pcm.rom"));
    const size_t fonts = soundfont_files(sound_data).size();

    string_t text;
    if (fonts == 0)
        text = "No sound fonts installed.";
    else
        text.format("%zu sound font%s installed.", fonts, fonts >= 2 ? "s" : "");
    // The library is tested before the ROMs, so a missing ROM is reported only once the library is
    // there. With the control ROM alone, for example, the text names the PCM ROM as missing.
    if (!mt32emu_library)
        text += "\nMT-32 emulation disabled (missing mt32emu library).";
    else if (control && pcm)
        text += "\nMT-32 emulation available.";
    else if (control)
        text += "\nMT-32 emulation disabled (missing PCM sound ROM).";
    else if (pcm)
        text += "\nMT-32 emulation disabled (missing control ROM).";
    else
        text += "\nMT-32 emulation disabled (missing ROMs).";
    return text;
}

void os_interface_sdl_base_t::handle_about()
{
    SDL_version linked{};
    SDL_GetVersion(&linked);
    string_t text;
    text.format("\n\nVELMOX\nLinux %s %s (%s)  \xE2\x80\xA2  SDL %d.%d.%d\n\n", program_architecture, program_version,
                __DATE__, linked.major, linked.minor, linked.patch);
    // Loaded once into a local, so the null tests and the use after them concern the same pointer.
    // The game line is left out when no machine, configuration or game is present.
    system_t* machine = system.load();
    if (machine && machine->config && machine->config->game)
        text.append_format("Running %s\n\n", machine->config->game->ref.display_name("; ").c_str());
    text += sound_data_status();
    text += "\n\n";
    const string_t documentation = documentation_endpoint();
    if (!documentation.empty())
        text.append_format("Documentation: *[%s~%s]*\n\n", documentation.c_str(), documentation.c_str());
    // The doubled percent sign comes out of the formatting as %20, the encoded space in the mail's
    // subject.
    const string_t support = support_address();
    if (!support.empty())
        text.append_format("Email Support: *[%s~mailto:%s?subject=VELMOX%%20Support]*\n\n", support.c_str(),
                           support.c_str());
    if (uid != 0)
        text.append_format("Telemetry ID: %u (*[opt out~Telemetry:N]*)\n\n", uid);
    else
        text += "Telemetry disabled (*[opt in~Telemetry:Y]*)\n\n";
    text += "Made with care for the games of Quillane.";
    message_box("ABOUT VELMOX", text.c_str(), "*_O_*K", 'o', "*_L_*icense Info", 'l', [this](int answer) {
        if (answer == 1)
            show_licences();
    });
}

void os_interface_sdl_base_t::show_licences()
{
    // The first library's name is plain text without a documentation address and a link with one.
    // The constant appended after it starts with a space and continues the same line in both
    // cases.
    string_t text = "\n\nVELMOX is built with the following libraries:\n\n";
    const string_t documentation = documentation_endpoint();
    if (documentation.empty())
        text += "VORN";
    else
        text.append_format("*[VORN~%s]*", documentation.c_str());
    text += licences_after_vorn;
    message_box("VELMOX LICENSE INFORMATION", text.c_str(), "*_O_*K", 'o', nullptr, 0, nullptr);
}

void os_interface_sdl_base_t::load_report_identity()
{
    config_section_t global(settings);
    // Cleared before the setting is read, so the early return leaves telemetry off.
    uid = 0;
    if (global.get_bool("notelemetry", false))
        return;
    // The settings hold a signed number, and the casts carry all 32 bits both ways: an id of
    // FFFFFFFFh is stored as -1 and reads back as FFFFFFFFh. A new id is made only when none is
    // stored.
    uid = static_cast<uint32_t>(global.get_int("uid", 0));
    if (uid == 0) {
        uid = static_cast<uint32_t>(static_cast<uint64_t>(std::time(nullptr)) ^ now());
        global.set_int("uid", static_cast<int32_t>(uid));
    }
}

void os_interface_sdl_base_t::set_telemetry(bool on)
{
    {
        // The block ends this section before load_report_identity opens its own on the same
        // settings.
        config_section_t global(settings);
        global.set_bool("notelemetry", !on);
    }
    // Opting out zeroes uid but leaves the stored id in place, so opting in again brings the same
    // id back. Running this before the save lets a newly made id be written along with the
    // setting.
    load_report_identity();
    if (settings.changed())
        settings.save();
}
