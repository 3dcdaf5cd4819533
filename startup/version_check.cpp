/*
 * Asks a server which program versions exist and reports how the running one compares.
 * `execute_cmd_version` polls `check_version`, whose first call sends the request and whose later
 * calls only look at the state. The answer is parsed on a request thread into `version_check`, and
 * the atomic-style `version_status` tells the polling side when it may read it. `version_report`
 * then turns the result into text.
 */
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <string_view>
#include <thread>
#include <vector>

#include "host_port/os_interface.h"
#include "lib/safe_buffer.h"
#include "startup/command_line.h"
#include "startup/console_stop.h"
#include "startup/start_up.h"
#include "startup/version.h"

#ifndef VELMOX_VERSION_HOST
#define VELMOX_VERSION_HOST ""
#endif

namespace {

// Goes through `parse_version` for the comparison, so it has to keep to the form that function
// reads.
constexpr const char* program_version = "2.1.1";

// Calls `visit` for each line: a line ends at LF, CR LF or a lone CR, and
// the last one needs no end.
template <typename visit_t>
void for_each_line(std::string_view text, visit_t&& visit)
{
    // `visit` returns false to stop early. In "a\r\nb" the first line ends at index 1; the start
    // moves to 2, then to 3 past the LF, so the pair does not produce an empty line.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        if (!visit(text.substr(start, end - start)))
            return;
        start = end + 1;
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++start;
    }
}

} // namespace

zul::string_t<char> command_line_t::version_server()
{
    string_t address = settings.get_string("global", "versionhost", VELMOX_VERSION_HOST);
    // Only an address without a scheme gets one, so a setting can still choose another.
    if (!address.empty() && std::string_view(address).find("://") == std::string_view::npos)
        address.insert(0, "https://");
    // The callers append paths that begin with "/", so a slash left here would be doubled.
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address;
}

const command_line_t::version_check_t* command_line_t::check_version()
{
    // The states are 0 for not asked, 1 for waiting, 2 for failed and 3 for finished. The state
    // becomes 1 before the request goes out, so that further polls send no second one and a quick
    // completion is not overwritten.
    if (version_status.load() == 0) {
        version_status.exchange(1);
        string_t server = version_server();
        if (server.empty()) {
            // No server to ask: no versions known, so nothing to announce.
            version_status.exchange(3);
        } else {
            string_t url = server + "/velmox/version.txt";
            // The host waits for its requests before it goes, and it goes
            // before this object: the completion never outlives `this`.
            http_get(*host, url.c_str(), [this](uint32_t status, std::vector<uint8_t> body) {
                parse_version_response(status, body);
            });
        }
    }
    uint8_t status = version_status.load();
    // The result is handed out only in a final state, which the completion sets after it has
    // filled in `version_check`.
    return status == 2 || status == 3 ? &version_check : nullptr;
}

void command_line_t::parse_version_response(uint32_t status, const std::vector<uint8_t>& body)
{
    // The signed form matters for the message: 0xFFFFFFFF is printed as -1, and 404 as 404. Status
    // 0 passes this test and is caught below when its body is empty.
    if (int32_t(status) < 0 || status >= 300) {
        version_check.message.format("Error %d fetching version information.", int32_t(status));
        version_status.exchange(2);
        return;
    }
    if (body.empty()) {
        version_check.message = "Error: got empty response from server.";
        version_status.exchange(2);
        return;
    }
    std::string_view text(reinterpret_cast<const char*>(body.data()), body.size());
    for_each_line(text, [this](std::string_view line) {
        constexpr std::string_view prefix = "Version:";
        if (line.substr(0, prefix.size()) != prefix)
            return true;
        // The copy gives the text the terminating null at which `parse_version` stops; the view
        // into the body has none.
        uint64_t key = parse_version(string_t(line.substr(prefix.size())).c_str());
        // The first version listed becomes the test version whatever its type, and the first
        // release ends the search. "Version:2.2b1" followed by "Version:2.1.1" gives test 2.2b1
        // and stable 2.1.1, so the order of the list decides.
        if (version_check.test == version_zero)
            version_check.test = key;
        if (version_type(key) == 'r') {
            version_check.stable = key;
            return false;
        }
        return true;
    });
    version_status.exchange(3);
}

void command_line_t::execute_cmd_version()
{
    SDL_version linked;
    SDL_GetVersion(&linked);
    std::printf("VELMOX\n");
    std::printf("Linux x64 %s (%s) / SDL %d.%d.%d\n\n", program_version, __DATE__, linked.major, linked.minor,
                linked.patch);
    // Shows the version before the check, which may take a while or be stopped.
    std::fflush(stdout);
    // The settings may name the server; without one there is nothing to ask
    // and nothing to say.
    load_user_config(*this);
    if (version_server().empty())
        return;
    // `check_version` sends its request through the host, which therefore has to exist before the
    // loop.
    init_host(*this);

    static constexpr char spinner[] = "-\\|/";
    const version_check_t* result;
    {
        const console_stop_t stop_requests;
        // Each round waits 100 ms, so a stop from the console is noticed about that soon.
        for (uint32_t i = 0; !(result = check_version()); ++i) {
            end_if_console_stop();
            std::fprintf(stderr, "Checking for new versions %c...\r", spinner[i % 4]);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Catches a stop that came during the last round, before the report is printed.
        end_if_console_stop();
    }
    // Padding to 79 columns wipes the progress text, and the carriage return lets the report start
    // on the same line.
    std::fprintf(stderr, "%-79s\r", "Done");

    std::fputs(version_report(parse_version(program_version), *result, version_server()).c_str(), stdout);
    // A check that failed says so on standard output and in the exit code.
    command_failed = !result->message.empty();
}

zul::string_t<char> version_report(uint64_t running, const command_line_t::version_check_t& check,
                                   const zul::string_t<char>& server)
{
    zul::string_t<char> text;
    // After a failed check there are no versions to compare, so the message is the whole report.
    if (!check.message.empty())
        return text.format("%s\n", check.message.c_str());
    const zul::string_t<char> stable_page = server + "/velmox";
    const zul::string_t<char> test_page = server + "/velmox/beta";
    // The type letter sits above the type number in the key and 'b' is less than 'r', so 2.1.1 <
    // 2.2b1 < 2.2. Running 2.1.1 with stable 2.1.1 and test 2.2b1 gives the "latest stable" line
    // and then the offer of 2.2b1.
    if (version_type(running) == 'r') {
        if (running < check.stable)
            text.append_format("A new stable release is available: %s. Download from %s\n",
                               format_version(check.stable).c_str(), stable_page.c_str());
        else
            text += "You are running the latest stable version.\n";
        if (running < check.test)
            text.append_format("\nVELMOX is also testing version %s, which you can download at %s.\n",
                               format_version(check.test).c_str(), test_page.c_str());
    } else {
        // A running test version is measured against the test version only; the stable release is
        // named below in either case.
        if (running < check.test)
            text.append_format("A new test release is available: %s. Download from %s\n",
                               format_version(check.test).c_str(), test_page.c_str());
        else
            text += "You are running the latest test version.\n";
        text.append_format("\nThe most recent stable release is %s.\n", format_version(check.stable).c_str());
    }
    return text;
}
