/*
 * Runs one game through a machine factory kept in a file-wide variable. `launch_direct` checks
 * that the game can run, fills in and prepares its settings, builds the machine, and lets the host
 * start, run and stop it. The factory has to be installed first, because `check_launchable` throws
 * without its `build` function. A refused start, a failed run and an error in the result all reach
 * the caller as exceptions.
 */
#include "game/game_preparation.h"
#include "host_port/os_interface.h"
#include "lib/exception.h"
#include "lib/host_memory_error.h"
#include "startup/launch.h"

namespace {

machine_factory_t machine_factory;

// Clears the report's game on every way out, after the machine and the
// configuration are gone.
struct report_variant_scope_t {
    explicit report_variant_scope_t(os_interface_t& host, const variant_ref_t& ref) : host(host)
    {
        host.set_report_variant(ref.key().c_str());
    }
    ~report_variant_scope_t() { host.set_report_variant(nullptr); }
    os_interface_t& host;
};

} // namespace

void set_machine_factory(machine_factory_t factory) { machine_factory = std::move(factory); }

void check_launchable(const variant_ref_t& ref)
{
    if (!machine_factory.build)
        throw zul::string_exception_t("%s cannot be launched: this build has no machine.",
                                      ref.display_name("; ").c_str());
    // This half of the factory is optional: left unset, no component counts as missing.
    if (machine_factory.missing_component)
        if (const char* component = machine_factory.missing_component(ref.desc->osenv))
            throw zul::string_exception_t("%s needs %s, which is not part of this build yet.",
                                          ref.display_name("; ").c_str(), component);
}

std::unique_ptr<launch_machine_t> build_launch_machine(game_preparation_t& game)
{
    // Repeated here so that a caller that has not checked gets the message and not the
    // `std::bad_function_call` of an empty `build`.
    check_launchable(game.ref);
    return machine_factory.build(game);
}

void launch_direct(command_line_t& command_line, const std::filesystem::path* install_path,
                   const std::filesystem::path* data_path, const std::filesystem::path* target_path,
                   const variant_ref_t& ref)
{
    check_launchable(ref);
    // `init_host` must have run before, as the host is used without a null test.
    os_interface_t& host = *command_line.host;
    report_variant_scope_t reporting(host, ref);
    const user_folders_t folders{command_line.user_folder, command_line.program_folder, command_line.settings,
                                 command_line.resources};
    game_preparation_t game(host, folders, ref);
    // The given paths are stored after the overrides, so they win where both set the same folder,
    // and before `prepare`. A null path leaves the folder as it is.
    apply_launch_overrides(command_line, game);
    if (install_path)
        game.install_path = install_path->string();
    if (data_path)
        game.data_path = data_path->string();
    if (target_path)
        game.target_path = target_path->string();
    game.prepare();
    // Declared after `game`, so it is destroyed first, while the preparation it was built from
    // still exists.
    std::unique_ptr<launch_machine_t> machine = build_launch_machine(game);
    apply_log_options(command_line, *machine);
    run_result_t result;
    try {
        if (!host.start_system(machine->system()))
            throw zul::string_exception_t("Error starting system.");
        result = host.run(game.launch.c_str());
    } catch (const std::exception& failure) {
        // The game's start needs threads and memory of the host (the
        // window's, the sound's, the machine's): one refused ends the game
        // as every refusal of the host does.
        if (std::string_view(zul::failure_text(failure)) == zul::host_memory_error_t::text)
            throw zul::host_memory_error_t();
        throw;
    }
    // Runs before the error is thrown, so a game that ended with an error is stopped as well.
    host.stop_system(!result.restart);
    if (!result.error.empty())
        throw zul::string_exception_t(std::string_view(result.error.c_str()));
}
