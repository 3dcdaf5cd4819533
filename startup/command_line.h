#pragma once

// The root object of the process: the parsed arguments, the per-launch
// overrides given on the command line, and the process-wide objects that
// start-up fills (settings, resource drive I:, catalogue, host interface).

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include "fs/filesystem_collection.h"
#include "game/system_desc_collection.h"
#include "game/variant_ref.h"
#include "lib/config_file.h"
#include "lib/exception.h"
#include "lib/logger.h"
#include "lib/string.h"

class os_interface_t;
struct game_preparation_t;

// What `apply_log_options` needs of a freshly built machine: its log
// channels and, under Windows, the renderer worker count.
class machine_options_t {
public:
    virtual ~machine_options_t() = default;
    // Exact, case-sensitive lookup among the channels the machine created.
    virtual zul::logger_t* find_logger(const char* name) = 0;
    // Null when the machine has no Windows environment.
    virtual int32_t* windows_worker_count() = 0;
};

class command_line_t {
public:
    using string_t = zul::string_t<char>;

    // Printed bare by `run_command_line`, where other errors get "Error: ".
    class error_t : public zul::string_exception_t {
    public:
        using string_exception_t::string_exception_t;
    };

    enum command_id_t : uint32_t {
        cmd_none = 0,
        cmd_launch_path = 1,
        cmd_launch_program_folder = 2,
        cmd_id = 3,
        cmd_version = 4,
        cmd_dir = 5,
        cmd_dirjson = 6,
        cmd_type = 7,
        cmd_extract = 8,
        cmd_extractall = 9,
        cmd_install = 10,
    };

    struct version_check_t {
        string_t message;  // the reason of a failed check
        uint64_t stable;
        uint64_t test;
    };

    // Throws `zul::string_exception_t` for an unknown option or a value out
    // of range.
    command_line_t(int argc, const char* const* argv);
    ~command_line_t();
    command_line_t(const command_line_t&) = delete;
    command_line_t& operator=(const command_line_t&) = delete;

    // Runs the chosen command; true when the process is to end.
    bool execute();

    // Every input path mounted read-only on C:\, in order; an archive calls
    // `stop_check` between its members as it is indexed.
    std::unique_ptr<filesystem_collection_t> mount_input_paths(const std::function<void()>& stop_check = {});
    // Throws "Path '%s' doesn't exist" for the first input path that the
    // host does not have.
    void check_input_paths() const;

    // Starts the version request on first use; the result once it is known.
    const version_check_t* check_version();
    // Completion of the version request (any thread).
    void parse_version_response(uint32_t status, const std::vector<uint8_t>& body);

    // Fills `matches` with the variants whose anchor files the folder holds;
    // true when there is one.
    bool find_games_in_path(const std::filesystem::path& folder);
    // Launches the one complete match of the first input path (or of the
    // program's folder); false when the program's folder holds only
    // partial matches.
    bool launch_path();

    void execute_cmd_id();
    void execute_cmd_version();
    void execute_cmd_dir();
    void execute_cmd_dirjson();
    void execute_cmd_type();
    void execute_cmd_extract();
    void execute_cmd_extractall();

    // The address the version check asks and the download pages name:
    // "versionhost" of "global", else the build's host; empty for none.
    string_t version_server();

    zul::logger_t log{.name = "cmdline"};
    std::filesystem::path program_folder;
    string_t program_file;
    std::vector<string_t> input_paths;
    string_t midi_config;
    string_t launch_text;
    std::filesystem::path user_folder;
    string_t file_argument;
    std::vector<string_t> log_specs;
    bool no_config = false;
    uint32_t command_id = cmd_none;
    int32_t ram_kb = 0;
    int32_t mips = 0;
    int32_t threads = 2;
    string_t filter;
    std::vector<variant_ref_t> matches;
    version_check_t version_check{{}, 0, 0};
    std::atomic<uint8_t> version_status{0};
    // A console command that reported an error on its way and went on sets
    // this; the process then ends with exit code 1.
    bool command_failed = false;

    // Released in reverse: the host first, the settings document last.
    config_file_t settings;
    filesystem_collection_t resources;
    system_desc_collection_t catalogue;
    std::unique_ptr<os_interface_t> host;
};

// What -version prints after the check, for the running version's key.
zul::string_t<char> version_report(uint64_t running, const command_line_t::version_check_t& check,
                                   const zul::string_t<char>& server);

// The RAM and speed overrides of the command line, where given.
void apply_launch_overrides(const command_line_t& command_line, game_preparation_t& game);
void apply_log_options(const command_line_t& command_line, machine_options_t& machine);

// Chooses the user folder, loads config.json, mounts I: and loads the
// catalogue; does nothing once I: has a mount.
void load_user_config(command_line_t& command_line);
void mount_resource_drive(command_line_t& command_line);
