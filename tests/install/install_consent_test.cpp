// What -install sends in an error report for an unfamiliar set of files:
// only what the user agreed to, and nothing when the host would not send.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "install/console_install.h"
#include "startup/command_line.h"
#include "startup/console_stop.h"
#include "tests/install/install_test_support.h"
#include "tests/game/sample_game_files.h"
#include "tests/fs/fake_host.h"
#include "tests/fs/fs_test_support.h"

namespace {

namespace stdfs = std::filesystem;

class recording_host_t : public fs_test::fake_host_t {
public:
    bool sends_reports() override { return sends; }
    void report_error(const char* text, std::function<void(bool)>) override
    {
        reports.push_back(text);
        reported_variants.push_back(variant);
        if (on_report)
            on_report();
    }
    void set_report_variant(const char* key) override { variant = key ? key : ""; }

    bool sends = true;
    std::function<void()> on_report;
    std::string variant;
    std::vector<std::string> reports;
    std::vector<std::string> reported_variants;
};

// Standard input that gives one answer to each read; after the last, a stop
// request (SIGINT) while the question waits. The stop waits up to a second
// for the game's install folder to appear, so that a copy begun before the
// question is under way when the stop comes.
struct stopping_input_t {
    std::vector<std::string> answers;
    stdfs::path game_folder;
    size_t next = 0;
};

ssize_t read_answer(void* cookie, char* buffer, size_t size)
{
    stopping_input_t& input = *static_cast<stopping_input_t*>(cookie);
    if (input.next == input.answers.size()) {
        for (int i = 0; i < 100 && !stdfs::exists(input.game_folder); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::raise(SIGINT);
        return 0;
    }
    const std::string& answer = input.answers[input.next++];
    const size_t n = std::min(size, answer.size());
    std::memcpy(buffer, answer.data(), n);
    return ssize_t(n);
}

class consent_test_t : public testing::Test {
protected:
    consent_test_t()
    {
        stdfs::create_directories(folder / "bin");
        stdfs::copy(stdfs::path(VELMOX_SOURCE_DIR) / "ifs", folder / "bin/ifs", stdfs::copy_options::recursive);
        sample_games::write_files(folder / "floppy", "samplequest", {"QUEST.EXE", "SETUP.EXE", "QUEST.DA1", "QUEST.DA2"});
        // Right size, other contents: an unfamiliar set.
        fs_test::write_host_file(folder / "floppy/MUSIC.DAT", std::string(3000, 'm'));
    }

    // The sample game with a data file of 32 MiB, so that its copy lasts.
    void make_game_large()
    {
        const stdfs::path definition = folder / "bin/ifs/json/samplequest.json";
        std::string json = fs_test::read_host_file(definition);
        const std::string music = R"({ "name": "MUSIC.DAT", "size": 3000,)";
        json.replace(json.find(music), music.size(), R"({ "name": "MUSIC.DAT", "size": 33554432,)");
        fs_test::write_host_file(definition, json);
        fs_test::write_host_file(folder / "floppy/MUSIC.DAT", std::string(32 << 20, 'm'));
    }

    // The install dialogue in a child process that answers `answers`, one a
    // read, and gets SIGINT at the question it is asked next, or at the
    // report of the file details when `stop_at_report`. The child ends as
    // the program does after its clean-up; its wait status comes back.
    int stopped_install(const std::vector<std::string>& answers, bool stop_at_report)
    {
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            stopping_input_t script{answers, folder / "user/install/samplequest"};
            std::FILE* in = fopencookie(&script, "r", {.read = read_answer, .write = {}, .seek = {}, .close = {}});
            if (stop_at_report)
                at_report = [] { std::raise(SIGINT); };
            run_install(in);
            end_if_console_stop();
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return status;
    }
    // The one copy of the sample game.
    stdfs::path copy_folder() const
    {
        for (const auto& entry : stdfs::directory_iterator(folder / "user/install/samplequest"))
            return entry.path();
        return {};
    }
    std::set<std::string> names_beside_copy() const
    {
        std::set<std::string> names;
        for (const auto& entry : stdfs::directory_iterator(folder / "user/install/samplequest"))
            names.insert(entry.path().filename().string());
        return names;
    }

    // The install dialogue over `answers`; standard error as written.
    std::string install(const std::string& answers)
    {
        std::string input = answers;
        std::FILE* in = fmemopen(input.data(), input.size() ? input.size() : 1, "r");
        if (answers.empty())
            std::fgetc(in);  // at its end
        std::string text = run_install(in);
        std::fclose(in);
        return text;
    }
    // The dialogue over `in`; standard error as written.
    std::string run_install(std::FILE* in)
    {
        const std::string program = (folder / "bin/velmox").string();
        const std::string user = (folder / "user").string();
        const std::string source = (folder / "floppy").string();
        const char* argv[] = {program.c_str(), "-userpath", user.c_str(), "-install", source.c_str()};
        command_line_t command_line(5, argv);
        load_user_config(command_line);
        auto owned = std::make_unique<recording_host_t>();
        owned->sends = sends;
        owned->on_report = at_report;
        recording_host_t& host = *owned;
        command_line.host = std::move(owned);
        char* err_text = nullptr;
        size_t err_size = 0;
        std::FILE* err = open_memstream(&err_text, &err_size);
        std::FILE* out = std::tmpfile();
        console_install_t(command_line, in, out, err).execute();
        std::fclose(out);
        std::fclose(err);
        std::string text(err_text, err_size);
        std::free(err_text);
        reports = host.reports;
        reported_variants = host.reported_variants;
        variant_after = host.variant;
        return text;
    }

    fs_test::temp_folder_t folder;
    bool sends = true;
    std::function<void()> at_report;
    std::vector<std::string> reports;
    std::vector<std::string> reported_variants;
    std::string variant_after = "unset";
};

TEST_F(consent_test_t, only_a_yes_sends_the_file_details)
{
    const std::string question = "  Send these file details in an error report? [y/N] ";
    std::string err = install("y\ny\n");
    ASSERT_EQ(reports.size(), 1u) << err;
    EXPECT_NE(reports[0].find("\"name\": \"MUSIC.DAT\""), std::string::npos) << reports[0];
    EXPECT_NE(err.find(reports[0] + question), std::string::npos) << err;
    // The copy is named while the report is made, and only then.
    EXPECT_EQ(reported_variants[0].rfind("samplequest/floppy(", 0), 0u) << reported_variants[0];
    EXPECT_EQ(variant_after, "");

    for (const char* answers : {"y\nn\n", "y\n", "y\n\n"}) {
        stdfs::remove_all(folder / "user/install");
        err = install(answers);
        EXPECT_EQ(reports, std::vector<std::string>{}) << answers;
        EXPECT_NE(err.find(question), std::string::npos) << answers;
    }

    sends = false;
    stdfs::remove_all(folder / "user/install");
    err = install("y\n");
    EXPECT_EQ(reports, std::vector<std::string>{});
    EXPECT_EQ(err.find(question), std::string::npos) << err;
}

// A stop at the report question, asked before anything is written, leaves
// no copy, even of a game whose copy would be under way by then. A
// reinstall stopped while it copies, or failing on a source file it cannot
// read, leaves the installed copy exactly as it was and nothing beside it.
TEST_F(consent_test_t, a_stop_or_a_failure_keeps_what_was_installed)
{
    make_game_large();
    const auto by_sigint = [](int status) { return WIFSIGNALED(status) && WTERMSIG(status) == SIGINT; };
    EXPECT_TRUE(by_sigint(stopped_install({"y\n"}, false)));
    EXPECT_FALSE(stdfs::exists(folder / "user/install/samplequest"));

    install("y\nn\n");
    const stdfs::path copy = copy_folder();
    ASSERT_FALSE(copy.empty());
    fs_test::write_host_file(copy / "SAVE.DAT", "keep");
    const auto before = install_test::folder_contents(folder / "user/install");
    const std::set<std::string> only_the_copy{copy.filename().string()};

    EXPECT_TRUE(by_sigint(stopped_install({"y\n", "y\n"}, true)));
    EXPECT_EQ(install_test::folder_contents(folder / "user/install"), before);
    EXPECT_EQ(names_beside_copy(), only_the_copy);

    // Unreadable once the copies are written, where the rebuild reads it.
    at_report = [this] {
        stdfs::remove(folder / "floppy/QUEST.DA1");
        stdfs::create_directory(folder / "floppy/QUEST.DA1");
    };
    const std::string err = install("y\ny\n");
    EXPECT_NE(err.find("Error: Error loading file "), std::string::npos) << err;
    EXPECT_EQ(install_test::folder_contents(folder / "user/install"), before);
    EXPECT_EQ(names_beside_copy(), only_the_copy);
}

} // namespace

namespace {

TEST(console_removal, only_below_the_install_and_game_data_folders)
{
    fs_test::temp_folder_t folder;
    stdfs::create_directories(folder / "bin/ifs/json");
    const std::string program = (folder / "bin/velmox").string(), user = (folder / "user").string();
    const char* argv[] = {program.c_str(), "-userpath", user.c_str()};
    command_line_t command_line(3, argv);
    load_user_config(command_line);
    char* err_text = nullptr;
    size_t err_size = 0;
    std::FILE* err = open_memstream(&err_text, &err_size);
    console_install_t dialogue(command_line, stdin, stdout, err);
    for (const char* path : {"user/install/g/v/A", "user/gamedata/g/B", "mine/C", "user/install/../mine/D"})
        fs_test::write_host_file(folder / path, "x");
    EXPECT_TRUE(dialogue.remove_path(folder / "user/install/g/v", "Cleaning up"));
    EXPECT_TRUE(dialogue.remove_path(folder / "user/gamedata/g", "Cleaning up"));
    EXPECT_FALSE(dialogue.remove_path(folder / "mine", "Cleaning up"));
    EXPECT_FALSE(dialogue.remove_path(folder / "user/install/../mine", "Cleaning up"));
    EXPECT_FALSE(dialogue.remove_path(folder / "user/install", "Cleaning up"));
    EXPECT_TRUE(dialogue.remove_path(folder / "user/install/never", "Cleaning up"));
    std::fclose(err);
    const std::string text(err_text, err_size);
    std::free(err_text);
    EXPECT_FALSE(stdfs::exists(folder / "user/install/g/v"));
    EXPECT_FALSE(stdfs::exists(folder / "user/gamedata/g"));
    EXPECT_TRUE(stdfs::exists(folder / "mine/C"));
    EXPECT_TRUE(stdfs::exists(folder / "user/install"));
    EXPECT_NE(text.find("Error removing directory " + (folder / "mine").string() + ": outside the install folder\n"),
              std::string::npos)
        << text;
}

} // namespace
