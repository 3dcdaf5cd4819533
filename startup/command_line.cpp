/*
 * Turns the process arguments into one command and a set of option values, then carries that
 * command out. The constructor does all the parsing and rejects bad input by throwing, so a
 * constructed object holds only accepted values. execute() then dispatches on the command id, and
 * its result tells the caller whether the process is to end. The input paths gathered while
 * parsing are checked and mounted on demand into a collection that the caller owns. The RAM,
 * speed, worker and log options stay in the object until the two free functions at the end copy
 * them into a game preparation and a machine.
 */
#include "startup/command_line.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "fs/filesys_exception.h"
#include "game/game_preparation.h"
#include "host_port/os_interface.h"
#include "startup/start_up.h"
#include "startup/version.h"

namespace {

using string_t = zul::string_t<char>;

// Strips every leading and trailing quote, matched or not, and leaves inner ones alone. A text of
// quotes only becomes empty.
string_t strip_quotes(const char* text)
{
    std::string_view view(text);
    while (!view.empty() && view.front() == '"')
        view.remove_prefix(1);
    while (!view.empty() && view.back() == '"')
        view.remove_suffix(1);
    return string_t(view);
}

// Callers strip the quotes first, so blanks that stood just inside them go too: a quoted " cpu "
// ends as cpu.
string_t trim_blanks(std::string_view view)
{
    constexpr std::string_view blanks = " \r\n\t";
    while (!view.empty() && blanks.find(view.front()) != std::string_view::npos)
        view.remove_prefix(1);
    while (!view.empty() && blanks.find(view.back()) != std::string_view::npos)
        view.remove_suffix(1);
    return string_t(view);
}

// `atoi` without its undefined overflow: the value saturates, which is out
// of every option's range anyway.
int64_t read_number(const char* text)
{
    // The cast is needed because isspace is undefined for negative char values, which bytes above
    // 7Fh can be.
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int64_t value = 0;
    // The bound is tested before each digit, so the value stays below about 1.1 x 10^13 and cannot
    // overflow. Reading stops at the first other character: "64k" gives 64, and a text without
    // digits gives 0.
    while (*text >= '0' && *text <= '9' && value < (int64_t(1) << 40))
        value = value * 10 + (*text++ - '0');
    return negative ? -value : value;
}

// Limits keep the products the machine forms (KiB x 1024, MIPS x 10^6) in
// 32 bits and the renderer within its worker count.
int32_t read_option_number(const char* option, const char* value, int64_t maximum)
{
    int64_t number = read_number(value);
    if (number < 0 || number > maximum)
        throw zul::string_exception_t("Value '%s' out of range for option '%s'", value, option);
    return int32_t(number);
}

// Empty pieces are kept: "a,,b" gives three pieces, and an empty text gives one empty piece.
std::vector<string_t> split_log_list(const string_t& text)
{
    std::vector<string_t> pieces;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        pieces.emplace_back(text.substr(start, comma - start));
        if (comma == string_t::npos)
            return pieces;
        start = comma + 1;
    }
}

} // namespace

command_line_t::command_line_t(int argc, const char* const* argv)
{
    version_check.stable = version_zero;
    version_check.test = version_zero;
    // With an error code, a failure to resolve the path does not throw; it leaves the program
    // folder and file name empty.
    std::error_code error;
    std::filesystem::path program = std::filesystem::absolute(argc > 0 ? argv[0] : "", error);
    program_folder = program.parent_path();
    program_file = program.filename().string();

    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (argument[0] != '-') {
            input_paths.push_back(strip_quotes(argument));
            // A bare path selects launching only while no command is chosen, and a command option
            // overwrites the id unconditionally. So "-dir game.zip" and "game.zip -dir" both end
            // as cmd_dir, and the last of several commands wins.
            if (command_id == cmd_none)
                command_id = cmd_launch_path;
            continue;
        }
        struct flag_option_t {
            const char* name;
            uint32_t command;
        };
        static constexpr flag_option_t commands[] = {
            {"-id", cmd_id}, {"-version", cmd_version}, {"-dir", cmd_dir},
            {"-dirjson", cmd_dirjson}, {"-install", cmd_install},
        };
        bool matched = false;
        for (const flag_option_t& option : commands)
            if (std::strcmp(argument, option.name) == 0) {
                command_id = option.command;
                matched = true;
            }
        if (std::strcmp(argument, "-noconfig") == 0) {
            no_config = true;
            matched = true;
        }
        if (matched)
            continue;
        // Each option from here on takes a value, so one in last place is refused with the same
        // message as an unknown name.
        if (i + 1 >= argc)
            throw zul::string_exception_t("Unknown command line option '%s'", argument);
        const char* value = argv[i + 1];
        std::string_view name(argument);
        // The largest value, 4194303 KiB, makes 4294966272 bytes, just under 2^32; 4294 MIPS
        // likewise makes 4294000000.
        if (name == "-ramkb")
            ram_kb = read_option_number(argument, value, 4194303);
        else if (name == "-mips")
            mips = read_option_number(argument, value, 4294);
        else if (name == "-threads")
            threads = read_option_number(argument, value, 7);
        else if (name == "-cmdline")
            launch_text = strip_quotes(value);
        else if (name == "-midiconfig")
            midi_config = strip_quotes(value);
        else if (name == "-userpath")
            user_folder = std::string(strip_quotes(value));
        else if (name == "-type" || name == "-extract" || name == "-extractall") {
            command_id = name == "-type" ? cmd_type : name == "-extract" ? cmd_extract : cmd_extractall;
            file_argument = strip_quotes(value);
        } else if (name == "-log")
            log_specs = split_log_list(trim_blanks(strip_quotes(value)));
        else if (name == "-filter")
            filter = trim_blanks(strip_quotes(value));
        else
            throw zul::string_exception_t("Unknown command line option '%s'", argument);
        // Steps over the value, which would otherwise be parsed as an argument of its own.
        ++i;
    }

    // A game in the program's own folder runs without the game manager.
    if (command_id == cmd_none && input_paths.empty() && find_games_in_path(program_folder))
        command_id = cmd_launch_program_folder;
}

command_line_t::~command_line_t() = default;

bool command_line_t::execute()
{
    switch (command_id) {
    case cmd_none:
        return false;
    case cmd_launch_path:
    case cmd_launch_program_folder:
        return launch_path();
    case cmd_id:
        execute_cmd_id();
        return true;
    case cmd_version:
        execute_cmd_version();
        return true;
    case cmd_dir:
        execute_cmd_dir();
        return true;
    case cmd_dirjson:
        execute_cmd_dirjson();
        return true;
    case cmd_type:
        execute_cmd_type();
        return true;
    case cmd_extract:
        execute_cmd_extract();
        return true;
    case cmd_extractall:
        execute_cmd_extractall();
        return true;
    case cmd_install:
        run_install_command(*this);
        return true;
    }
    return false;
}

void command_line_t::check_input_paths() const
{
    for (const string_t& path : input_paths) {
        std::error_code error;
        // The link itself is examined, not its target, so a dangling link passes here.
        if (!std::filesystem::exists(std::filesystem::symlink_status(path.c_str(), error)))
            throw error_t("Path '%s' doesn't exist\n", path.c_str());
    }
}

std::unique_ptr<filesystem_collection_t> command_line_t::mount_input_paths(const std::function<void()>& stop_check)
{
    // All paths are checked before the first mount, so a missing one is reported before any image
    // is opened.
    check_input_paths();
    auto collection = std::make_unique<filesystem_collection_t>();
    for (const string_t& path : input_paths) {
        try {
            collection->mount("C:\\", path.c_str(), "", filesystem_collection_t::MOUNT_READ_ONLY, true, stop_check);
        } catch (const filesys_exception_t& e) {
            // The mount names the image itself.
            throw error_t("%s\n", e.what());
        } catch (const std::exception& e) {
            throw error_t("Error processing '%s': %s\n", path.c_str(), e.what());
        } catch (...) {
            if (host)
                host->report_unexpected_exception();
            throw error_t("Error processing '%s': unknown exception\n", path.c_str());
        }
    }
    return collection;
}

void apply_launch_overrides(const command_line_t& command_line, game_preparation_t& game)
{
    // Zero stands for "not given", so "-ramkb 0" also leaves the game's own figure in place.
    if (command_line.ram_kb != 0)
        game.ramkb = uint32_t(command_line.ram_kb);
    if (command_line.mips != 0)
        game.mips = uint32_t(command_line.mips);
}

void apply_log_options(const command_line_t& command_line, machine_options_t& machine)
{
    // Written even without -threads, in which case the default of 2 replaces the machine's count.
    if (int32_t* workers = machine.windows_worker_count())
        *workers = command_line.threads;
    for (const zul::string_t<char>& spec : command_line.log_specs) {
        std::string_view name(spec);
        // Level 2 is the base: "dos++" gives 4 and "dos-" gives 1. Pluses are taken off the end
        // before minuses, so in "dos+-" only the minus counts and the plus stays in the channel
        // name.
        int level = 2;
        while (!name.empty() && name.back() == '+') {
            name.remove_suffix(1);
            ++level;
        }
        while (!name.empty() && name.back() == '-') {
            name.remove_suffix(1);
            --level;
        }
        // The shortened view has no terminator at its new end, so the lookup needs a copy.
        zul::string_t<char> channel(name);
        if (zul::logger_t* logger = machine.find_logger(channel.c_str()))
            logger->level = int8_t(level);
        else
            std::fprintf(stderr, "Warning: Log type '%s' not present\n", channel.c_str());
    }
}
