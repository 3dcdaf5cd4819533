/*
 * Alternates between the game browser and the games it starts. Each pass clears the launch state,
 * runs the browser through run_ui and then reads launch_request: without a description there the
 * loop ends, otherwise a configuration and a machine are built from it and run. A restart builds
 * both afresh within the same pass. Installers and updaters end by handing the folder they wrote
 * and their install path to a verification, begun before the browser runs again or, after an
 * error, by the answer to the message box.
 */
#include "frontend/frontend.h"

#include "game/installer_scratch.h"
#include "host/os_interface_sdl_base.h"
#include "lib/exception.h"
#include "startup/command_line.h"
#include "startup/launch.h"

namespace stdfs = std::filesystem;

namespace {

// The game being launched names the error reports, on every way out.
struct report_scope_t {
    report_scope_t(os_interface_sdl_base_t& host, const variant_ref_t& ref) : host(host)
    {
        host.set_report_variant(ref.key().c_str());
    }
    ~report_scope_t() { host.set_report_variant(nullptr); }
    os_interface_sdl_base_t& host;
};

void show_icon(os_interface_sdl_base_t& host, const zul::argb_bitmap_t& icon)
{
    host.set_window_icon(icon.pixels.data(), int(icon.width), int(icon.height), int(icon.stride));
}

} // namespace

int frontend_t::run()
{
    // The folder of the last original installer run, held until the next
    // one starts: its verification moves the games it wrote out of it.
    std::optional<installer_scratch_t> installer_temp;
    for (;;) {
        host->set_title(manager_title);
        show_icon(*host, *get_icon(game_icons_t::product_icon, false));
        // Cleared before the browser runs, so that whatever is set after run_ui was chosen in this
        // pass. A request left from the last game would start it again when the user only meant to
        // exit.
        launch_request = {};
        launch_command.clear();
        launch_status.clear();
        upgrade_target.clear();
        host->run_ui(this);
        if (!launch_request.desc)
            return 0;
        // A copy, because the error box's callback keeps it and launch_request is cleared at the
        // top of the next pass.
        const variant_ref_t ref = launch_request;
        const system_desc_t& desc = *ref.desc;
        report_scope_t reporting(*host, ref);
        host->set_title(("VELMOX - " + std::string(ref.display_name("; "))).c_str());
        show_icon(*host, *get_icon(desc.icon.c_str(), false));
        std::string verify_folder, installer_folder;
        std::unique_ptr<game_preparation_t> config;
        bool restart = true;
        while (restart) {
            restart = false;
            bool started = false, stopped = false;
            std::unique_ptr<launch_machine_t> machine;
            try {
                // The machine of the previous round lived inside the loop body and is gone by now,
                // so replacing the configuration it was built from is harmless.
                auto fresh = std::make_unique<game_preparation_t>(*host, folders, ref);
                config = std::move(fresh);
                apply_launch_overrides(*cmdline, *config);
                if (!desc.installid.empty() || !desc.upgradeid.empty())
                    installer_folder = config->install_path;
                // The installer starts on an empty data folder, restarts included.
                if (!desc.installid.empty()) {
                    installer_temp.reset();
                    installer_temp.emplace(folders);
                    if (installer_temp->folder().empty())
                        throw zul::string_exception_t("A folder for the installer cannot be made in %s.",
                                                      install_folder(folders).c_str());
                    config->data_path = installer_temp->folder().string();
                    verify_folder = config->data_path;
                }
                // An upgrade changes the folder named here, so that folder is verified and not the
                // updater's own data_path.
                if (!upgrade_target.empty()) {
                    verify_folder = upgrade_target;
                    config->target_path = upgrade_target;
                }
                // With both ids set the scratch folder above already is the data folder, so only a
                // plain updater has its own emptied, on each restart too.
                if (desc.installid.empty() && !desc.upgradeid.empty()) {
                    safe_remove_folder(std::string(config->data_path));
                    std::error_code ignored;
                    stdfs::create_directories(std::string(config->data_path), ignored);
                }
                config->prepare();
                machine = build_launch_machine(*config);
                apply_log_options(*cmdline, *machine);
                // A false return throws nothing: the run is skipped and restart stays false, which
                // ends the inner loop.
                started = host->start_system(machine->system());
                if (started) {
                    if (!launch_status.empty())
                        host->show_status(-1, 10 * host->ticks_per_second(), nullptr, launch_status.c_str());
                    const run_result_t result =
                        host->run(launch_command.empty() ? config->launch.c_str() : launch_command.c_str());
                    host->stop_system(false);
                    // Set before the throw below, so that the catch block does not stop the system
                    // a second time.
                    stopped = true;
                    restart = result.restart;
                    if (!result.error.empty())
                        throw zul::string_exception_t(std::string_view(result.error));
                }
            } catch (const std::exception& error) {
                // The host was started on the machine's system, so it is stopped while the machine
                // still exists.
                if (started && !stopped)
                    host->stop_system(false);
                machine.reset();
                restart = false;
                message_box("UNEXPECTED ERROR", error.what(), "*_O_*K", 'o', nullptr, 0,
                            [this, ref, verify_folder, installer_folder](int) {
                                if (!ref.desc->installid.empty())
                                    installer_verify_begin(verify_folder, installer_folder);
                                else if (!ref.desc->upgradeid.empty())
                                    upgrade_verify_begin(verify_folder, installer_folder);
                                else
                                    set_screen(state_details);
                            });
                set_screen(state_launch_error);
            }
        }
        // Other processes may change the copy once the game has ended.
        running.reset();
        // After an error the box's callback begins the verification, so it must not begin here as
        // well.
        if (state != state_launch_error) {
            if (!desc.installid.empty())
                installer_verify_begin(verify_folder, installer_folder);
            else if (!desc.upgradeid.empty())
                upgrade_verify_begin(verify_folder, installer_folder);
        }
    }
}
