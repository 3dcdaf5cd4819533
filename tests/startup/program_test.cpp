/*
 * Runs the built velmox in a temporary folder and checks what it prints, how it ends and which
 * files it leaves. The fixture links the binary into the folder's bin/; a test then writes
 * catalogue entries under bin/ifs/json and its inputs beside bin/, starts a run and reads out.txt
 * and err.txt back. Plain runs go through a shell and are waited for, while the signal tests start
 * the process directly, wait for a sign of progress and only then send the signal. The version
 * tests first write the address of a loopback server into the user's config.json.
 */
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <regex>
#include <thread>

#include "lib/config_file.h"
#include "lib/crc32.h"
#include "programs/dos_game.h"
#include "tests/startup/program_runner.h"
#include "tests/fs/fs_test_support.h"
#include "tests/fs/zip_builder.h"

// The built program run as a user runs it: exact standard output, standard
// error and exit code.

namespace {

namespace stdfs = std::filesystem;
using namespace program_runner;

// Answers one HTTP request on 127.0.0.1 with a canned status and body, then
// closes. It waits for its caller until `received` (or the end) says the
// caller is done, however slow the caller is.
class one_answer_server_t {
public:
    // The socket is already listening when the constructor returns, so a caller may connect at
    // once; the kernel holds the connection until the worker accepts it.
    one_answer_server_t(int status, std::string body)
    {
        listener = socket(AF_INET, SOCK_STREAM, 0);
        // The port stays zero, so bind picks a free one and getsockname below has to read it back
        // before address() can name it.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0 || pipe(done) != 0)
            ADD_FAILURE() << "no loopback socket";
        port = ntohs(address.sin_port);
        const char* reason = status == 200 ? "OK" : "Not Found";
        // Content-Length comes from the body, so "missing" gives 7 and an empty body a well-formed
        // reply of length 0.
        std::string reply = "HTTP/1.0 " + std::to_string(status) + " " + reason +
                            "\r\nContent-Type: text/plain\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\nConnection: close\r\n\r\n" + body;
        // The worker starts last because it reads the listener and the pipe without a lock. It
        // holds its own copy of the reply, as the constructor's local is gone while the thread
        // still runs.
        worker = std::thread([this, reply] { answer(reply); });
    }
    ~one_answer_server_t()
    {
        // The worker must be joined before the descriptors it polls are closed, and before the
        // thread member is destroyed, since destroying a joinable std::thread terminates the
        // process. This call also closes done[1], which leaves two descriptors to close here.
        received();
        close(listener);
        close(done[0]);
    }

    std::string address() const { return "http://127.0.0.1:" + std::to_string(port); }

    // What the caller sent, once the caller is done: a connection it made
    // is answered first.
    const std::string& received()
    {
        // After the first call the thread is no longer joinable, so the destructor can call this
        // again without closing done[1] twice.
        if (worker.joinable()) {
            // Closing the writing end raises a hang-up on done[0], which wakes the worker's poll
            // if no caller ever connected.
            close(done[1]);
            worker.join();
        }
        // The join above makes this read safe without a lock: the worker was the one writer of the
        // request.
        return request;
    }

    int port = 0;

private:
    // Runs on the worker thread and serves at most one connection. The reply is sent with
    // MSG_NOSIGNAL, so a caller that has already gone yields an error here instead of a SIGPIPE
    // that would end the test process.
    void answer(const std::string& reply)
    {
        // There is no timeout: the wait ends by a connection or by the hang-up on done[0], which
        // poll reports whether asked for or not.
        pollfd waiting[2] = {{listener, POLLIN, 0}, {done[0], POLLIN, 0}};
        while (poll(waiting, 2, -1) < 0 && errno == EINTR) {
        }
        // Only the listener is looked at, so when both are ready the connection wins and is still
        // answered. With the hang-up alone the worker leaves and the request stays empty.
        if (!(waiting[0].revents & POLLIN))
            return;
        int peer = accept(listener, nullptr, nullptr);
        char chunk[1024];
        // The request may arrive in pieces, so the blank line that ends its header is searched for
        // in all the text so far, not in the last chunk.
        while (request.find("\r\n\r\n") == std::string::npos) {
            ssize_t got = read(peer, chunk, sizeof(chunk));
            if (got <= 0)
                break;
            request.append(chunk, size_t(got));
        }
        (void)!send(peer, reply.data(), reply.size(), MSG_NOSIGNAL);
        close(peer);
    }

    int listener = -1;
    // Carries no bytes: the worker polls done[0], and closing done[1] is the whole message.
    int done[2] = {-1, -1};
    // Written by the worker and read by others after the join in received().
    std::string request;
    std::thread worker;
};

// Gives the checksum in the form the catalogue and the listings use: eight lower-case hex digits
// with leading zeros, such as 3b8ba7c7 for "text".
std::string crc_text(const std::string& data)
{
    // Eight digits and the terminating zero.
    char text[9];
    std::snprintf(text, sizeof text, "%08x", zul::crc32(data.data(), data.size()));
    return text;
}

// A port that nothing listens on: bound and closed again.
int closed_port()
{
    int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    bind(probe, reinterpret_cast<sockaddr*>(&address), size);
    // The number must be read while the socket is open. The socket is bound but never listens, so
    // a connection to the port is refused rather than left waiting.
    getsockname(probe, reinterpret_cast<sockaddr*>(&address), &size);
    close(probe);
    return ntohs(address.sin_port);
}

// GoogleTest makes a new fixture for each test, so no test sees the settings or inputs of another;
// runs within one test do share the folder.
class program_t : public testing::Test {
protected:
    void SetUp() override
    {
        // The skip returns from SetUp and GoogleTest then leaves out the test body, so a build
        // without the program reports skips, not failures.
        if (!stdfs::exists(built_program()))
            GTEST_SKIP() << "velmox is not built";
        link_built_program(folder.root);
    }

    // The extra variables land after the runner's own in the env command, so
    // SDL_VIDEODRIVER=nosuch given here overrides the dummy driver. The shell splits the arguments
    // into words, and input from /dev/null means that a question meets the end of input instead of
    // hanging the test.
    outcome_t run(const std::string& arguments, const std::string& environment = "")
    {
        return run_in_folder(folder.root, environment + " bin/velmox " + arguments + " </dev/null");
    }

    // `run` in a process of its own, which reads the peak resident size of
    // the programs it started once they have ended: the peak of this run,
    // whatever else the test process started before.
    outcome_t run_measured(const std::string& arguments, uint64_t& peak_bytes)
    {
        int ends[2];
        if (pipe(ends) != 0)
            return {};
        // RUSAGE_CHILDREN gives the largest peak among all children waited for so far. A fresh
        // process starts with none, so an earlier, bigger run of the test process cannot hide this
        // one's figure.
        const pid_t child = fork();
        if (child == 0) {
            close(ends[0]);
            const int code = run(arguments).code;
            rusage usage{};
            getrusage(RUSAGE_CHILDREN, &usage);
            // Linux reports ru_maxrss in units of 1024 bytes.
            const uint64_t peak = uint64_t(usage.ru_maxrss) * 1024;
            // _exit skips the exit handlers and stdio buffers copied from the test process, which
            // would otherwise run or be flushed twice. The run's exit code is passed on as this
            // process's own, and 255 marks a measurement that was not delivered.
            _exit(write(ends[1], &peak, sizeof peak) == sizeof peak ? code : 255);
        }
        // While the parent held its writing end open, a child that died without writing would
        // leave the read below waiting forever. With it closed the read sees the end and
        // peak_bytes stays 0.
        close(ends[1]);
        peak_bytes = 0;
        while (read(ends[0], &peak_bytes, sizeof peak_bytes) < 0 && errno == EINTR) {
        }
        close(ends[0]);
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        return {fs_test::read_host_file(folder.root / "out.txt"), fs_test::read_host_file(folder.root / "err.txt"),
                WIFEXITED(status) ? WEXITSTATUS(status) : -1};
    }

    // config.json of the user folder "user" with the version server set.
    void set_version_server(const std::string& address)
    {
        stdfs::create_directories(folder / "user");
        config_file_t settings;
        // Loading first keeps whatever settings the file already holds and tells save, which takes
        // no path, where to write.
        settings.load((folder / "user/config.json").c_str());
        settings.set_string("global", "versionhost", address.c_str());
        settings.save();
    }

    // Runs have this as their working directory, so relative paths in the arguments and in
    // messages start here.
    fs_test::temp_folder_t folder;
};

TEST_F(program_t, errors_of_the_command_line_phase)
{
    fs_test::write_host_file(folder / "broken.zip", "PK not really");
    struct case_t {
        const char* arguments;
        std::string err;
    };
    // Each case must end with code 1, one exact message on standard error and nothing on standard
    // output. Option values are echoed as typed, while the bare word "somewhere" is reported under
    // its full path.
    const case_t cases[] = {
        {"-foo", "Error: Unknown command line option '-foo'\n"},
        {"-ramkb -5 -dir", "Error: Value '-5' out of range for option '-ramkb'\n"},
        {"-dir nosuch.iso", "Path 'nosuch.iso' doesn't exist\n"},
        {"-type nosuch", "Unable to open file 'nosuch'\n"},
        {"-install", "No directories or image files specified for install\n"},
        {"-install no/such/folder", "Path 'no/such/folder' doesn't exist\n"},
        {"somewhere", "Path " + (folder / "somewhere").string() + " must be a directory.\n"},
    };
    for (const case_t& c : cases) {
        outcome_t outcome = run(c.arguments);
        EXPECT_EQ(outcome.out, "") << c.arguments;
        EXPECT_EQ(outcome.err, c.err) << c.arguments;
        EXPECT_EQ(outcome.code, 1) << c.arguments;
    }
    outcome_t outcome = run("-dir broken.zip");
    // rfind with position 0 can match at the start alone, so this is a prefix test; the reason
    // after the prefix is left open.
    EXPECT_EQ(outcome.err.rfind("Error processing 'broken.zip': ", 0), 0u) << outcome.err;
    // The first line break is also the last character, so the message is a single line.
    EXPECT_EQ(outcome.err.find('\n'), outcome.err.size() - 1);
    EXPECT_EQ(outcome.code, 1);
}

TEST_F(program_t, console_commands_exit_zero)
{
    fs_test::write_host_file(folder / "in/A.TXT", "text");
    outcome_t outcome = run("-dirjson in");
    EXPECT_EQ(outcome.out, "    { \"name\": \"A.TXT\", \"size\": 4, \"crc\": \"3b8ba7c7\" },\n");
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.code, 0);
    // With no input named, the listing still succeeds and shows the heading of an empty root.
    outcome = run("-dir");
    EXPECT_EQ(outcome.out, "\nDirectory \\\n");
    EXPECT_EQ(outcome.code, 0);
}

TEST_F(program_t, sdl_failure_is_reported_by_phase)
{
    outcome_t outcome = run("-id -userpath user", "SDL_VIDEODRIVER=nosuch");
    EXPECT_EQ(outcome.err.rfind("Error initializing SDL: ", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.code, 1);
    // Without a command the failure surfaces in the game manager phase, which puts its own "Error:
    // " before the same text.
    outcome = run("", "SDL_VIDEODRIVER=nosuch");
    EXPECT_EQ(outcome.err.rfind("Error: Error initializing SDL: ", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.code, 1);
}

TEST_F(program_t, version_asks_the_configured_server)
{
    const std::string header = "VELMOX\nLinux x64 2.1.1 (<date>) / SDL ";
    // The day takes two columns, with a space in front of a single digit, and the build date is
    // masked because it changes with each build.
    const std::regex build_date(R"(\(\w{3} [ \d]\d \d{4}\))");
    // Four letters and 75 spaces fill 79 columns, which blanks the spinner's text before the
    // carriage return.
    const std::string done = "Done" + std::string(75, ' ') + "\r";
    // How many spinner frames appear depends on timing, so any number is accepted, including none.
    const std::regex spinner(R"((Checking for new versions [-\\|/]\.\.\.\r)*)");
    struct case_t {
        int status;  // 0: a closed port
        const char* body;
        const char* report;
        int code;  // a check that failed ends with 1
    };
    const case_t cases[] = {
        {200, "Version:2.2b1\nVersion:2.1.1\n",
         "You are running the latest stable version.\n\nVELMOX is also testing version 2.2b1, which you can "
         "download at %s/velmox/beta.\n", 0},
        {200, "Version:2.1.1\n", "You are running the latest stable version.\n", 0},
        {404, "missing", "Error 404 fetching version information.\n", 1},
        {200, "", "Error: got empty response from server.\n", 1},
        {0, "", "Error: got empty response from server.\n", 1},
    };
    for (const case_t& c : cases) {
        // Declared inside the loop so that the server outlives the run it answers and is stopped
        // before the next case; for a closed port it stays null.
        std::unique_ptr<one_answer_server_t> server;
        std::string address;
        if (c.status > 0) {
            server = std::make_unique<one_answer_server_t>(c.status, c.body);
            address = server->address();
        } else {
            address = "http://127.0.0.1:" + std::to_string(closed_port());
        }
        set_version_server(address);
        outcome_t outcome = run("-version -userpath user");
        std::string out = std::regex_replace(outcome.out, build_date, "(<date>)", std::regex_constants::format_first_only);
        ASSERT_EQ(out.substr(0, header.size()), header) << c.body;
        // The SDL version at the end of the title differs between machines, so the report is taken
        // from the first blank line on.
        size_t report = out.find("\n\n");
        ASSERT_NE(report, std::string::npos);
        std::string expected = c.report;
        // The port is new in every case, so the address can be filled into the expected text only
        // now.
        if (size_t mark = expected.find("%s"); mark != std::string::npos)
            expected.replace(mark, 2, address);
        EXPECT_EQ(out.substr(report + 2), expected) << c.body;
        EXPECT_EQ(outcome.err.substr(outcome.err.size() - done.size()), done) << c.body;
        EXPECT_TRUE(std::regex_match(outcome.err.substr(0, outcome.err.size() - done.size()), spinner))
            << outcome.err;
        EXPECT_EQ(outcome.code, c.code) << c.body;
    }
}

TEST_F(program_t, version_without_a_server_prints_the_title_lines_only)
{
    set_version_server("");
    outcome_t outcome = run("-version -userpath user");
    // regex_match covers the whole output, so any report after the blank line would fail it.
    EXPECT_TRUE(std::regex_match(outcome.out, std::regex(R"(VELMOX\nLinux x64 2\.1\.1 \(.*\) / SDL \d+\.\d+\.\d+\n\n)")))
        << outcome.out;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.code, 0);
}

TEST_F(program_t, version_requests_the_published_text)
{
    one_answer_server_t server(200, "Version:2.1.1");
    set_version_server(server.address());
    run("-version -userpath user");
    // This must come after the run: received() tells the server to stop, and called earlier it
    // would leave the program nobody to talk to.
    const std::string& request = server.received();
    EXPECT_EQ(request.rfind("GET /velmox/version.txt HTTP/1.1\r\n", 0), 0u) << request;
}

// The program's folder here holds no UI images: the game manager cannot
// draw its first screen.
TEST_F(program_t, no_arguments_start_the_game_manager)
{
    outcome_t outcome = run("-userpath user");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err, "Error: Invalid PNG header\n");
    EXPECT_EQ(outcome.code, 1);
    // The settings reach the disk even though the phase ended with an error.
    EXPECT_TRUE(stdfs::exists(folder / "user/config.json"));
}

// A settings file cut short, with no backup beside it: the user's text is
// kept beside the one kept before and named, and the fresh settings are
// saved in its place.
TEST_F(program_t, a_damaged_settings_file_is_kept_beside_the_fresh_one)
{
    const std::string damaged = R"({"global": {"version": "4", "installpath": "/ga)";
    fs_test::write_host_file(folder / "user/config.json", damaged);
    // The name .bad is already taken, which forces the next one, .bad2; both files are compared
    // below to show that neither was overwritten.
    fs_test::write_host_file(folder / "user/config.json.bad", "an older one");
    outcome_t outcome = run("-userpath user");
    EXPECT_EQ(outcome.err, "Warning: The settings file could not be read; it was kept as user/config.json.bad2\n"
                           "Error: Invalid PNG header\n");
    EXPECT_EQ(fs_test::read_host_file(folder / "user/config.json.bad2"), damaged);
    EXPECT_EQ(fs_test::read_host_file(folder / "user/config.json.bad"), "an older one");
    config_file_t fresh;
    EXPECT_TRUE(fresh.load((folder / "user/config.json").c_str()));
}

// One object named with 100,000 characters holding 3,000 members: every
// value is held under its whole key, so a long path over many members would
// make the start hold their product. Its keys pass the longest a key has:
// the file is damaged and kept aside, and the start holds little.
TEST_F(program_t, a_settings_file_of_overlong_keys_is_kept_aside_in_little_memory)
{
#if __has_feature(address_sanitizer)
    // The sanitizer's shadow and its allocator's own come on top: a start
    // there holds about 240 MB with any settings.
    constexpr uint64_t most_peak = 400ull << 20;
#else
    // Whole keys for every member would need 3,000 times 100,000 characters, about 300 MB, which
    // is above this limit and, added to the sanitizer's usual 240 MB, above the other one too.
    constexpr uint64_t most_peak = 150ull << 20;
#endif
    std::string text = R"({"global": {"version": "4"}, ")" + std::string(100000, 'n') + R"(": {)";
    for (int member = 0; member < 3000; ++member)
        text += "\"m" + std::to_string(member) + "\": \"\",";
    // The loop leaves a comma after the last member; it becomes the brace that closes the inner
    // object, and the next line closes the outer one.
    text.back() = '}';
    text += "}";
    fs_test::write_host_file(folder / "user/config.json", text);
    uint64_t peak = 0;
    outcome_t outcome = run_measured("-userpath user", peak);
    EXPECT_EQ(outcome.err, "Warning: The settings file could not be read; it was kept as user/config.json.bad\n"
                           "Error: Invalid PNG header\n");
    // Compared inside EXPECT_TRUE so that a failure does not print more than 100,000 characters.
    EXPECT_TRUE(fs_test::read_host_file(folder / "user/config.json.bad") == text);
    // A peak of 0 means that no measurement arrived, which the upper limit alone would let pass.
    EXPECT_GT(peak, 0u);
    EXPECT_LT(peak, most_peak);
}

TEST_F(program_t, id_compares_the_inputs_with_the_catalogue)
{
    // The files are chosen to fill each list once: A.DAT has other content, MISSING.DAT and
    // OPT.DAT are absent, and EXTRA.TXT is not in the catalogue. GAME.EXE matches and so appears
    // in no list.
    fs_test::write_host_file(folder / "bin/ifs/json/game.json",
                             R"json({ "name": "Game", "configid": "game", "osenv": "bios",
        "variants": [ { "name": "Disk", "id": "disk", "anchorfiles": [ "GAME.EXE" ], "files": [
            { "name": "GAME.EXE", "size": 4, "crc": ")json" + crc_text("game") + R"json(" },
            { "name": "A.DAT", "size": 1, "crc": ")json" + crc_text("a") + R"json(" },
            { "name": "MISSING.DAT", "size": 1, "crc": "00000001" },
            { "name": "OPT.DAT", "size": 1, "crc": "00000002", "optional": true } ] } ] })json");
    fs_test::write_host_file(folder / "in/GAME.EXE", "game");
    fs_test::write_host_file(folder / "in/A.DAT", "wrong");
    fs_test::write_host_file(folder / "in/EXTRA.TXT", "extra");
    outcome_t outcome = run("-id -userpath user in");
    // Mismatches and extras show the size and checksum found on disk, so A.DAT has size 5 from
    // "wrong" and not the catalogue's 1.
    EXPECT_EQ(outcome.out, "\n\nComparing variant Game; Disk....\n"
                           "  1 mismatches:\n"
                           "    { \"name\": \"A.DAT\", \"size\": 5, \"crc\": \"" + crc_text("wrong") + "\" },\n"
                           "  1 missing:\n"
                           "    { \"name\": \"MISSING.DAT\", \"remove\": true },\n"
                           "  1 missing optional:\n"
                           "    { \"name\": \"OPT.DAT\", \"remove\": true },\n"
                           "  1 extra:\n"
                           "    { \"name\": \"EXTRA.TXT\", \"size\": 5, \"crc\": \"" + crc_text("extra") + "\" },\n");
    const std::string end = "Scan Complete                 \n";
    // Guards the subtraction below, which would wrap around on a shorter text.
    ASSERT_GE(outcome.err.size(), end.size());
    EXPECT_EQ(outcome.err.substr(outcome.err.size() - end.size()), end);
    EXPECT_EQ(outcome.code, 0);

    fs_test::write_host_file(folder / "broken.zip", "PK not really");
    outcome = run("-id -userpath user broken.zip");
    EXPECT_EQ(outcome.out, "");
    EXPECT_EQ(outcome.err.rfind("Error processing 'broken.zip': ", 0), 0u) << outcome.err;
    EXPECT_EQ(outcome.code, 1);
}

// SIGINT or SIGTERM at the question of -install, its standard input a pipe
// that never answers: no answer, nothing installed, nothing more asked, and
// the process ends by the signal.
TEST_F(program_t, a_signal_at_the_install_question_ends_the_process_by_it)
{
    fs_test::write_host_file(folder / "bin/ifs/json/game.json",
                             R"json({ "name": "Game", "configid": "game", "osenv": "bios",
        "variants": [ { "name": "Disk", "id": "disk", "anchorfiles": [ "GAME.EXE" ], "files": [
            { "name": "GAME.EXE", "size": 4, "crc": ")json" + crc_text("game") + R"json(" } ] } ] })json");
    fs_test::write_host_file(folder / "in/GAME.EXE", "game");
    for (const int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        // Each run waits for its own question, not the one before it.
        stdfs::remove(folder / "err.txt");
        // The program holds only the reading end, so the pipe never ends.
        int answers[2];
        // Close-on-exec drops the child's copies of both ends when the program starts. Its
        // standard input survives because dup2 makes a descriptor without that flag.
        ASSERT_EQ(pipe2(answers, O_CLOEXEC), 0);
        const pid_t child = start_in_folder(folder.root, {"-userpath", "user", "-install", "in"}, answers[0]);
        ASSERT_GE(child, 0);
        close(answers[0]);
        const bool asked = wait_for_sign(
            child,
            [&] { return fs_test::read_host_file(folder / "err.txt").find("Install? [Y/n] ") != std::string::npos; },
            std::chrono::seconds(60));
        // FAIL returns from the test at once, so the child has to be killed and reaped and the
        // pipe closed before it.
        if (!asked) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            close(answers[1]);
            FAIL() << "velmox never asked";
        }
        kill(child, number);
        // The writing end is still open during this wait; closed earlier, the end of input could
        // end the question in place of the signal.
        const int status = wait_for_end(child, std::chrono::seconds(10));
        EXPECT_NE(status, -1) << "the signal did not end the process";
        close(answers[1]);
        // Asks for death by the signal itself; a program that caught it and exited with a code
        // would not pass.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == number) << status;
        const std::string err = fs_test::read_host_file(folder / "err.txt");
        EXPECT_TRUE(err.ends_with("Install? [Y/n] ")) << err;
        EXPECT_FALSE(stdfs::exists(folder / "user/install/game"));
    }
}

// 1,024 members with 4,000-character names 200 folders deep: -dir lists
// every folder and -id reads every file, each listing only its own folder.
TEST_F(program_t, listing_commands_walk_a_deep_archive)
{
    fs_test::write_host_file(folder / "bin/ifs/json/game.json",
                             R"json({ "name": "Game", "configid": "game", "osenv": "bios",
        "variants": [ { "name": "Disk", "id": "disk", "anchorfiles": [ "GAME.EXE" ], "files": [
            { "name": "GAME.EXE", "size": 4, "crc": ")json" + crc_text("game") + R"json(" } ] } ] })json");
    std::vector<fs_test::zip_member_t> members = fs_test::deep_named_members(1024, 200, 4000);
    // Lies at the archive's root and matches the catalogue, so -id has a variant to compare and
    // all the deep members count as extras.
    members.push_back({.name = "GAME.EXE", .data = "game"});
    fs_test::write_host_file(folder / "deep.zip", fs_test::build_zip(members));

    outcome_t outcome = run("-dir deep.zip");
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    size_t folders = 0;
    for (size_t at = 0; (at = outcome.out.find("\nDirectory \\", at)) != std::string::npos; ++at)
        ++folders;
    // The 200 nested folders and the root.
    EXPECT_EQ(folders, 201u);

    outcome = run("-id -userpath user deep.zip");
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.out.rfind("\n\nComparing variant Game; Disk....\n  0 mismatches:\n  0 missing:\n"
                                "  0 missing optional:\n  1024 extra:\n", 0), 0u)
        << outcome.out.substr(0, 300);
}

// SIGINT or SIGTERM while -id reads a large archive (4,096 members of the
// same names, 32 MB) ends it by the signal at the next member it indexes or
// the next look of its spinner, however far it has got.
TEST_F(program_t, a_signal_ends_id_while_it_reads_an_archive)
{
    const stdfs::path archive = folder / "large.zip";
    // A zip stores each name twice, beside the data and in the central directory: 4,096 names of
    // 4,000 characters make about 32 MB, enough work for the signal to arrive in the middle.
    fs_test::write_host_file(archive, fs_test::build_zip(fs_test::deep_named_members(4096, 200, 4000)));
    for (const int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
        const pid_t child = start_in_folder(folder.root, {"-id", "-userpath", "user", archive.string()}, nothing);
        close(nothing);
        ASSERT_GE(child, 0);
        // The archive open is the mount under way.
        const auto reading = [&] {
            std::error_code error;
            for (const stdfs::directory_entry& open : stdfs::directory_iterator("/proc/" + std::to_string(child) + "/fd", error))
                if (stdfs::read_symlink(open.path(), error) == archive)
                    return true;
            return false;
        };
        if (!wait_for_sign(child, reading, std::chrono::seconds(60))) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
            FAIL() << "velmox never read the archive";
        }
        kill(child, number);
        const int status = wait_for_end(child, std::chrono::seconds(30));
        // The -1 of a run killed at the limit is not a wait status, so it is ruled out before the
        // macros look at the value.
        EXPECT_TRUE(status != -1 && WIFSIGNALED(status) && WTERMSIG(status) == number)
            << status << " " << fs_test::read_host_file(folder / "err.txt").substr(0, 200);
    }
}

TEST_F(program_t, a_dos_game_runs_to_its_end)
{
    const std::string game(std::begin(programs::dos_game), std::end(programs::dos_game));
    // The size and checksum are computed from the embedded program, so the entry keeps matching
    // when that program changes. The game's folder is mounted as C:\GAME, and the writable C:\SAVE
    // leads to the user's gamedata folder.
    fs_test::write_host_file(folder / "bin/ifs/json/dosgame.json",
                             R"json({ "name": "Dos Game", "configid": "dosgame", "osenv": "dos", "mips": 25,
        "rootpath": "C:\\SAVE", "launch": "C:\\GAME\\GAME.EXE",
        "mount": [ { "vpath": "C:\\GAME", "hostpath": "$(INSTALLPATH)" },
                   { "vpath": "C:\\SAVE", "hostpath": "$(DATAPATH)", "writable": true } ],
        "variants": [ { "name": "Disk", "id": "disk", "anchorfiles": [ "GAME.EXE" ], "files": [
            { "name": "GAME.EXE", "size": )json" + std::to_string(game.size()) + R"json(, "crc": ")json" +
                                 crc_text(game) + R"json(" } ] } ] })json");
    fs_test::write_host_file(folder / "game/GAME.EXE", game);
    outcome_t outcome = run("-userpath user game", "SDL_RENDER_DRIVER=software");
    EXPECT_EQ(program_runner::printed(outcome), "");
    EXPECT_EQ(outcome.code, 0);
    // Exit code 0 alone would not show that the guest ran; this file, found in the folder behind
    // C:\SAVE, does.
    EXPECT_EQ(fs_test::read_host_file(folder / "user/gamedata/dosgame/RAN.TXT"), "ran to its end");
}

// An FM Towns game starts under the DOS extender that ships beside it; the
// miniature game stands in for the extender.
TEST_F(program_t, an_fm_towns_game_runs_under_its_extender)
{
    const std::string extender(std::begin(programs::dos_game), std::end(programs::dos_game));
    fs_test::write_host_file(folder / "bin/ifs/json/townsgame.json",
                             R"json({ "name": "Towns Game", "configid": "townsgame", "osenv": "fmtowns",
        "machine": "fmtowns", "mips": 25, "rootpath": "C:\\SAVE", "launch": "C:\\GAME\\GAME.EXP",
        "mount": [ { "vpath": "C:\\GAME", "hostpath": "$(INSTALLPATH)" },
                   { "vpath": "C:\\SAVE", "hostpath": "$(DATAPATH)", "writable": true } ],
        "variants": [ { "name": "Disc", "id": "disc", "anchorfiles": [ "GAME.EXP" ], "files": [
            { "name": "GAME.EXP", "size": 4, "crc": ")json" + crc_text("game") + R"json(" },
            { "name": "RUN386.EXE", "size": )json" + std::to_string(extender.size()) + R"json(, "crc": ")json" +
                                 crc_text(extender) + R"json(" } ] } ] })json");
    // Four bytes of text that cannot run, so the RAN.TXT checked below can come only from
    // RUN386.EXE.
    fs_test::write_host_file(folder / "game/GAME.EXP", "game");
    fs_test::write_host_file(folder / "game/RUN386.EXE", extender);
    outcome_t outcome = run("-userpath user game", "SDL_RENDER_DRIVER=software");
    EXPECT_EQ(program_runner::printed(outcome), "");
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(fs_test::read_host_file(folder / "user/gamedata/townsgame/RAN.TXT"), "ran to its end");
}

} // namespace
