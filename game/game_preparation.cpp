/*
 * Turns a game's definition, one of its variants and the settings into the configuration the game
 * runs with. The constructor merges the variables and links the base class to this object's own
 * members; prepare then mounts the drives, has the options chosen and the generated files made,
 * and expands the remaining fields. These steps share vars and drives, each building on what the
 * earlier ones left there. Afterwards select_disc changes discs by enabling one set of mounts and
 * disabling the others.
 */
#include "game/game_preparation.h"

#include <system_error>

#include "host_port/os_interface.h"
#include "lib/exception.h"

namespace {

using string_t = zul::string_t<char>;

// Names of the devices as option texts refer to them.
constexpr std::pair<const char*, const char*> device_names[] = {
    {"HERCULES_NAME", "Hercules (2 colors)"},
    {"CGA_NAME", "CGA (4 colors)"},
    {"TVIDEO_NAME", "Tandy/PCjr (16 colors)"},
    {"EGA_NAME", "EGA (16 colors, planar)"},
    {"VGA_NAME", "VGA (16/256 colors)"},
    {"MCGA_NAME", "MCGA (256 colors)"},
    {"SVGA_NAME", "Super VGA"},
    {"SPEAKER_NAME", "PC speaker (1-bit DAC)"},
    {"TAUDIO_NAME", "Tandy/PCjr (SN76496)"},
    {"CMS_NAME", "GameBlaster (2\xC3\x97SAA1099)"},
    {"ADLIB_NAME", "AdLib (OPL)"},
    {"SB16_NAME", "SoundBlaster 16 (OPL3 + PCM)"},
    {"MT32_NAME", "Roland MT-32"},
    {"GMIDI_NAME", "General MIDI"},
};

// More disc sets than a definition could mean would only cost memory.
constexpr int32_t max_disc = 255;

// `path` is `folder` or lies below it, as their names say.
bool within(const std::filesystem::path& path, const std::filesystem::path& folder)
{
    // Compares names only, so it also works for folders that do not exist yet. Below "/i/v1", the
    // path "/i/v1/cd" gives "cd" and is within; "/i/v10" gives "../v10" and is not. An empty
    // result means the two cannot be related, such as an absolute and a relative path.
    const std::filesystem::path relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

std::string_view trim(std::string_view text, std::string_view characters)
{
    while (!text.empty() && characters.find(text.front()) != std::string_view::npos)
        text.remove_prefix(1);
    while (!text.empty() && characters.find(text.back()) != std::string_view::npos)
        text.remove_suffix(1);
    return text;
}

} // namespace

game_preparation_t::game_preparation_t(os_interface_t& os, config_file_t& settings, const variant_ref_t& ref,
                                       string_t install_path, string_t data_path)
    : ref(ref), vars(ref.desc->vars), install_path(std::move(install_path)), data_path(std::move(data_path))
{
    // Applied after the definition's variables, so the variant's value wins where both set a name.
    for (const auto& [name, value] : ref.variant->vars)
        vars[name] = value;
    const system_desc_t& game = *ref.desc;
    definition = {game.name, game.icon, game.configid, game.installid};
    desc = ref.desc;
    // The base now points at this object and its members, so the object must stay at its address
    // while the configuration is in use.
    system_config_t::game = this;
    host = &os;
    filesystems = &drives;
    system_config_t::vars = &vars;
    this->settings = &settings;
    // Until an option says otherwise.
    videohw = video_vga;
    audiohw = audio_sb16;
}

game_preparation_t::game_preparation_t(os_interface_t& os, const user_folders_t& folders, const variant_ref_t& ref)
    : game_preparation_t(os, folders.settings, ref, game_install_path(folders, ref).string(),
                         game_data_path(folders, *ref.desc).string())
{
    resources = &folders.resources;
}

void game_preparation_t::prepare()
{
    // Set over whatever the definition or variant gave these names. target_path is read here, so
    // it must be filled in before this call.
    vars["INSTALLPATH"] = install_path;
    vars["DATAPATH"] = data_path;
    vars["TARGETPATH"] = target_path;
    vars["EXEPATH"] = host->program_path().string();
    for (const auto& [name, value] : device_names)
        vars[name] = value;

    // The options' conditions look for files on the mounted drives, and the generated files need
    // both the options' variables and the number of disc sets.
    make_mounts();
    select_options();
    make_dynamic_files();

    const system_desc_t& desc = *ref.desc;
    title = ref.display_name("; ");
    root_path = expand(desc.rootpath).c_str();
    relmouse = expand(desc.relmouse);
    win32crop = expand(desc.win32crop) == "true";
    launch = expand(desc.launch);
    for (const auto& [name, value] : desc.environment)
        environment[expand(name)] = expand(value);
    const string_t machine = expand(desc.machine);
    if (machine == "tandy")
        tandy = true;
    else if (!machine.empty() && machine != "pc" && machine != "fmtowns")
        throw zul::string_exception_t("Expected one of 'pc', 'tandy', or 'fmtowns' in machine");
    drives.set_current_directory(root_path);
    // Leaves the first disc's mounts enabled and those of the other sets disabled, so that only
    // one disc is seen at a time.
    if (!disc_sets.empty())
        select_disc(1);
}

void game_preparation_t::make_mounts()
{
    for (const mount_desc_t& mount : ref.desc->mounts) {
        // Looks at the drives as mounted so far, so a condition can only find files of mounts that
        // stand earlier in the definition.
        if (!evaluate_condition(mount.condition))
            continue;
        if (mount.disc < 0 || mount.disc > max_disc)
            throw zul::string_exception_t("Invalid disc number %d in mount", int(mount.disc));
        const dospath_t point = expand(mount.vpath).c_str();
        // Definitions join host paths with '\' as on DOS; a POSIX host
        // would read it as part of a name.
        string_t host_path = expand(mount.hostpath);
        for (int32_t i = 0; i < host_path.length(); ++i)
            if (host_path[i] == '\\')
                host_path[i] = '/';
        const dospath_t subpath = expand(mount.subpath).c_str();
        std::error_code error;
        // The error is not looked at, because the test for existence below decides whether the
        // mount can go on.
        if (mount.writable && copy_there(host_path.c_str()))
            std::filesystem::create_directories(host_path.c_str(), error);
        if (!std::filesystem::exists(host_path.c_str(), error)) {
            if (mount.optional)
                continue;
            throw zul::string_exception_t("File/path %s not found", host_path.c_str());
        }
        const uint32_t flags = mount.writable ? 0 : filesystem_collection_t::MOUNT_READ_ONLY;
        const int32_t fsid = drives.mount(point, host_path.c_str(), subpath, flags, true);
        if (fsid < 0)
            throw zul::string_exception_t("Error mounting path %s", host_path.c_str());
        if (mount.disc > 0) {
            // Sets are stored from index 0: disc 3 arriving first makes three sets, the first two
            // still empty, and goes into index 2. Mounts of disc 0 join no set and are never
            // switched.
            if (disc_sets.size() < size_t(mount.disc))
                disc_sets.resize(size_t(mount.disc));
            disc_sets[size_t(mount.disc) - 1].push_back(uint16_t(fsid));
        }
        // Reached only once the mount stands, so an optional one that was passed over leaves its
        // variables unset.
        for (const auto& [name, value] : mount.vars)
            vars[name] = value;
    }
}

// Keeps make_mounts from creating a folder inside a copy that is not installed. The copy's own
// folder would come into being with it, and game_install_exists would then report an installed
// game. Paths outside both copies pass, and an empty path is not tested.
bool game_preparation_t::copy_there(const std::filesystem::path& folder) const
{
    std::error_code error;
    for (const string_t& copy : {install_path, target_path})
        if (!copy.empty() && within(folder, copy.c_str()) && !std::filesystem::is_directory(copy.c_str(), error))
            return false;
    return true;
}

bool game_preparation_t::evaluate_condition(const string_t& condition)
{
    if (condition.empty())
        return true;
    const string_t text = expand(condition);
    constexpr std::string_view opening = "exists(";
    std::string_view view(text);
    // Asking for at least 8 characters, the 7 of the opening and the closing bracket, keeps the
    // length computed below from going under zero.
    if (view.size() < opening.size() + 1 || view.substr(0, opening.size()) != opening || view.back() != ')')
        throw zul::string_exception_t("Only exists() supported as condition for the moment");
    view = view.substr(opening.size(), view.size() - opening.size() - 1);
    // For exists( "C:\GAME.EXE" ) the blanks go first and then the quotes, leaving C:\GAME.EXE,
    // which is looked up on the game's drives and not on the host.
    const string_t path(trim(trim(view, " \r\n\t"), "\""));
    return drives.exists(path.c_str());
}

void game_preparation_t::select_disc(uint32_t disc)
{
    // Discs count from 1; a number without a set changes nothing, and current_disc keeps its
    // value.
    if (disc == 0 || disc > disc_sets.size())
        return;
    for (size_t set = 0; set < disc_sets.size(); ++set)
        for (uint16_t fsid : disc_sets[set])
            drives.set_disabled(fsid, set != disc - 1);
    current_disc = disc;
}
