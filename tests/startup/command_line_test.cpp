/*
 * Checks how an argument list becomes a command_line_t and what its parsed values then do. Each
 * test gets its object from make_command_line, so a parse error surfaces there, before a command
 * can run. The parsed object then sets up a machine's loggers or a game's settings, mounts its
 * paths as one file system, or executes its command. The two kinds of failure stay apart: parsing
 * throws zul::string_exception_t, while mounting and executing throw command_line_t::error_t.
 */
#include <gtest/gtest.h>

#include "game/filesystem_load_file.h"
#include "game/game_preparation.h"
#include "game/system_desc.h"
#include "tests/startup/startup_test_support.h"

using startup_test::make_command_line;

namespace {

using args_t = std::vector<std::string>;

TEST(command_line, parses_commands_paths_and_values)
{
    struct case_t {
        args_t args;
        uint32_t command;
        std::vector<std::string> paths;
    };
    // The last command option wins, so -dir followed by -id gives cmd_id, and paths may stand on
    // either side of it. Surrounding quotes come off a path, and an empty argument still counts as
    // one. The word after -extractall is its own value, which leaves only a.zip among the paths.
    const case_t cases[] = {
        {{"/p/velmox", "-dir", "x.iso", "-id"}, command_line_t::cmd_id, {"x.iso"}},
        {{"/p/velmox", "x.iso", "-version"}, command_line_t::cmd_version, {"x.iso"}},
        {{"/p/velmox", "-version", "x.iso"}, command_line_t::cmd_version, {"x.iso"}},
        {{"/p/velmox", "-dirjson", "a", "b"}, command_line_t::cmd_dirjson, {"a", "b"}},
        {{"/p/velmox", "\"/games/My Game\"", ""}, command_line_t::cmd_launch_path, {"/games/My Game", ""}},
        {{"/p/velmox", "-extractall", "\"out\"", "a.zip"}, command_line_t::cmd_extractall, {"a.zip"}},
    };
    for (const case_t& c : cases) {
        auto command_line = make_command_line(c.args);
        EXPECT_EQ(command_line->command_id, c.command) << c.args[1];
        std::vector<std::string> paths(command_line->input_paths.begin(), command_line->input_paths.end());
        EXPECT_EQ(paths, c.paths) << c.args[1];
    }

    // Numbers are read leniently: " 50x" gives 50 and "abc" gives 0, not an error. An option given
    // twice keeps its last value, so -ramkb ends at 8. The filter loses its quotes and the spaces
    // inside them.
    auto command_line = make_command_line({"/p/velmox", "-ramkb", "4096", "-mips", " 50x", "-threads", "abc", "-filter",
                                           "\" g* \"", "-userpath", "\"/u\"", "-type", "GAME/A.TXT", "-noconfig",
                                           "-cmdline", "\"run\"", "-ramkb", "8"});
    EXPECT_EQ(command_line->program_folder, "/p");
    EXPECT_EQ(command_line->program_file, "velmox");
    EXPECT_EQ(command_line->ram_kb, 8);
    EXPECT_EQ(command_line->mips, 50);
    EXPECT_EQ(command_line->threads, 0);
    EXPECT_EQ(command_line->filter, "g*");
    EXPECT_EQ(command_line->user_folder, "/u");
    EXPECT_EQ(command_line->file_argument, "GAME/A.TXT");
    EXPECT_EQ(command_line->launch_text, "run");
    EXPECT_TRUE(command_line->no_config);
    EXPECT_EQ(command_line->command_id, command_line_t::cmd_type);
}

TEST(command_line, rejects_unknown_options_and_out_of_range_values)
{
    struct case_t {
        args_t args;
        const char* message;
    };
    // Option names are case-sensitive, and an option left without its value is reported as
    // unknown. 4194304 KB is exactly 2^32 bytes, one step past the limit. The twenty nines exceed
    // 64 bits and must be refused, not wrapped into range.
    const case_t cases[] = {
        {{"/p/velmox", "-foo"}, "Unknown command line option '-foo'"},
        {{"/p/velmox", "-dir", "-ramkb"}, "Unknown command line option '-ramkb'"},
        {{"/p/velmox", "-RAMKB", "4096"}, "Unknown command line option '-RAMKB'"},
        {{"/p/velmox", "-", "-dir"}, "Unknown command line option '-'"},
        {{"/p/velmox", "-ramkb", "-5", "-dir"}, "Value '-5' out of range for option '-ramkb'"},
        {{"/p/velmox", "-ramkb", "4194304"}, "Value '4194304' out of range for option '-ramkb'"},
        {{"/p/velmox", "-mips", "4295"}, "Value '4295' out of range for option '-mips'"},
        {{"/p/velmox", "-threads", "8"}, "Value '8' out of range for option '-threads'"},
        {{"/p/velmox", "-threads", "99999999999999999999"},
         "Value '99999999999999999999' out of range for option '-threads'"},
    };
    for (const case_t& c : cases) {
        try {
            make_command_line(c.args);
            ADD_FAILURE() << c.message;
        } catch (const command_line_t::error_t&) {
            // This handler stands first so that an error_t is reported here even if its type also
            // matches the handler below.
            ADD_FAILURE() << "parse errors are not command-line errors: " << c.message;
        } catch (const zul::string_exception_t& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The highest accepted values: each is one below a value refused above, and parsing must not
    // throw.
    EXPECT_EQ(make_command_line({"/p/velmox", "-dir", "-ramkb", "4194303", "-mips", "4294", "-threads", "7"})->ram_kb,
              4194303);
}

class test_machine_t : public machine_options_t {
public:
    // The pointer leads into loggers, so a level set through it can be read back from the array.
    // An unknown name gives null, which ends in a warning.
    zul::logger_t* find_logger(const char* name) override
    {
        for (zul::logger_t& logger : loggers)
            if (std::string_view(logger.name) == name)
                return &logger;
        return nullptr;
    }
    int32_t* windows_worker_count() override { return has_windows ? &workers : nullptr; }

    zul::logger_t loggers[3] = {{.name = "dos"}, {.name = "win32"}, {.name = "pic"}};
    bool has_windows = true;
    int32_t workers = 2;
};

TEST(command_line, log_options_set_levels_on_every_launch)
{
    auto command_line = make_command_line({"/p/velmox", "-dir", "-log", "dos++,win32-", "-threads", "5"});
    // Each round takes a new machine but the same parsed object, so applying the options must not
    // use them up. "dos++" gives 4 and "win32-" gives 1, while pic, which no option names, stays
    // at 1.
    for (int launch = 0; launch < 2; ++launch) {
        test_machine_t machine;
        apply_log_options(*command_line, machine);
        EXPECT_EQ(machine.loggers[0].level, 4);
        EXPECT_EQ(machine.loggers[1].level, 1);
        EXPECT_EQ(machine.loggers[2].level, 1);
        EXPECT_EQ(machine.workers, 5);
    }

    // The second -log replaces the first. " dos,,pic, " splits into dos, an empty name, pic and
    // another empty name: 4 specs, two of which cause a warning without keeping pic from being
    // set.
    command_line = make_command_line({"/p/velmox", "-dir", "-log", "dos--", "-log", " dos,,pic, "});
    EXPECT_EQ(command_line->log_specs.size(), 4u);
    test_machine_t machine;
    machine.has_windows = false;
    testing::internal::CaptureStderr();
    apply_log_options(*command_line, machine);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning: Log type '' not present\nWarning: Log type '' not present\n");
    EXPECT_EQ(machine.loggers[0].level, 2);
    EXPECT_EQ(machine.loggers[2].level, 2);
}

TEST(command_line, launch_overrides_replace_only_given_values)
{
    const std::string text = R"json({ "name": "G", "configid": "g", "osenv": "bios",
        "variants": [ { "name": "V", "id": "v", "anchorfiles": [ "G.EXE" ] } ] })json";
    system_desc_t desc(text.data(), text.size());
    fs_test::fake_host_t host;
    config_file_t settings;
    // The variant reference points into desc, so desc must outlive the game.
    game_preparation_t game(host, settings, variant_ref_t{&desc, &desc.variants[0], 0}, "", "");
    game.ramkb = 640;
    // Without -ramkb on the line, the 640 set above has to survive; only mips changes.
    apply_launch_overrides(*make_command_line({"/p/velmox", "-dir", "-mips", "33"}), game);
    EXPECT_EQ(game.ramkb, 640u);
    EXPECT_EQ(game.mips, 33u);
}

TEST(command_line, input_paths_mount_on_c_in_order)
{
    fs_test::temp_folder_t folder;
    fs_test::write_host_file(folder / "a/SAME.TXT", "first");
    fs_test::write_host_file(folder / "b/SAME.TXT", "second");
    fs_test::write_host_file(folder / "b/ONLY.TXT", "b");
    fs_test::write_host_file(folder / "broken.zip", "not an archive");
    auto command_line =
        make_command_line({"/p/velmox", "-dir", (folder / "a").string(), (folder / "b").string()});
    auto collection = command_line->mount_input_paths();
    EXPECT_EQ(collection->current_directory().text(), "C:\\");
    std::vector<filesystem_base_t::dirent_t> entries;
    collection->list("C:\\*", entries, false);
    // Three files make two entries, because SAME.TXT exists in both inputs and the first one wins:
    // "first" has 5 bytes, "second" would have 6.
    EXPECT_EQ(entries.size(), 2u);
    EXPECT_EQ(filesystem_load_file(*collection, "SAME.TXT", 100).size(), 5u);

    const std::string missing = (folder / "nosuch.iso").string();
    const std::string broken = (folder / "broken.zip").string();
    struct case_t {
        std::string path;
        std::string message_start;
    };
    for (const case_t& c : {case_t{missing, "Path '" + missing + "' doesn't exist\n"},
                            case_t{broken, "Error processing '" + broken + "': "}}) {
        command_line = make_command_line({"/p/velmox", "-dir", (folder / "a").string(), c.path});
        try {
            command_line->mount_input_paths();
            ADD_FAILURE() << c.path;
        } catch (const command_line_t::error_t& e) {
            // Only the start is compared, since the text after "Error processing" and the path
            // gives a reason that this test leaves open.
            EXPECT_EQ(std::string(e.what()).substr(0, c.message_start.size()), c.message_start);
        }
    }
}

// Both fail before anything is loaded or started.
TEST(command_line, a_launch_needs_a_folder_and_an_install_needs_existing_paths)
{
    struct case_t {
        args_t args;
        const char* message;
    } cases[] = {
        {{"/p/velmox", "-userpath", "/nonexistent/user", "/nonexistent/game"},
         "Path /nonexistent/game must be a directory.\n"},
        {{"/p/velmox", "-install"}, "No directories or image files specified for install"},
        {{"/p/velmox", "-install", "/nonexistent/game"}, "Path '/nonexistent/game' doesn't exist\n"},
    };
    for (const case_t& c : cases) {
        auto command_line = make_command_line(c.args);
        try {
            command_line->execute();
            ADD_FAILURE() << c.message;
        } catch (const command_line_t::error_t& error) {
            EXPECT_STREQ(error.what(), c.message);
            // A null host shows that execute failed before it set one up.
            EXPECT_FALSE(command_line->host);
        }
    }
}

} // namespace
