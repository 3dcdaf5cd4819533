/*
 * Checks how error text becomes a JSON report, travels over HTTP and comes back as a delivered or
 * failed result, and how backtrace lines are laid out. A loopback server plays a list of replies
 * and keeps the requests; the tests start requests on a host and call wait_for_requests before
 * reading what the callbacks wrote. A host with an endpoint also reports a version change when it
 * is built, so tests that count requests store the current version first or use an empty endpoint.
 */
#include "host_fixture.h"
#include "loopback_server.h"

#include "host/backtrace.h"
#include "host/os_interface_sdl_linuxmac.h"
#include "host/report_text.h"
#include "lib/safe_buffer.h"

#include <gmock/gmock.h>
#include <SDL.h>
#include <link.h>
#include <sys/wait.h>

#include <fstream>
#include <regex>

namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using linux_host_t = os_interface_sdl_linuxmac_t;

class error_report_test : public host_fixture_t {
protected:
    // Runs a report to the end and answers what its completion was given.
    bool report(linux_host_t& h, const char* text)
    {
        // Starts at neither false nor true, so a completion that never ran is not taken for a
        // delivery. The lambda writes to this local, which is why the wait below must finish
        // before the method returns.
        std::atomic<int> result{-1};
        h.report_error(text, [&](bool delivered) { result = delivered; });
        h.wait_for_requests();
        return result == 1;
    }
    // The body starts after the blank line that ends the headers; the 4 skips those two line
    // breaks. The request must contain that blank line.
    static std::string body_of(const std::string& request) { return request.substr(request.find("\r\n\r\n") + 4); }
};

TEST(report_document, exact_text_with_and_without_variant)
{
    report_fields_t fields;
    // Larger than 2147483647, so an id printed as a signed 32-bit number would come out negative
    // and fail.
    fields.uid = 3000000000u;
    fields.build_date = "Sep 30 2023";
    fields.sdl_major = 2, fields.sdl_minor = 26, fields.sdl_patch = 5;
    fields.message = "say \"hi\" \\ back\nline\ttab \xC3\xA9";
    const std::string head = "{\n  \"uid\": \"3000000000\",\n  \"platform\": \"Linux\",\n  \"architecture\": \"x64\",\n"
                             "  \"appver\": \"2.1.1\",\n  \"appdate\": \"Sep 30 2023\",\n  \"sdlver\": \"2.26.5\",\n";
    const std::string message = "  \"msg\": \"say \\\"hi\\\" \\\\ back\\nline\\ttab \\u00e9\"\n}";
    EXPECT_EQ(std::string(report_document(fields).c_str()), head + message);
    // A variant adds one line just before the message; while the field was empty the line was
    // absent altogether.
    fields.variant = "game/v1(0badf00d)";
    EXPECT_EQ(std::string(report_document(fields).c_str()), head + "  \"descvar\": \"game/v1(0badf00d)\",\n" + message);
}

TEST_F(error_report_test, get_has_no_content_type_and_post_has_exactly_the_json_header)
{
    loopback_server_t server({200, 200}, "Version:2.2b1\n");
    linux_host_t& h = make_host<linux_host_t>("");
    // Starts at a value that is neither 200 nor 0, so a callback that never ran cannot pass for an
    // answer or a failure.
    std::atomic<uint32_t> status{1};
    std::vector<uint8_t> answer;
    // An empty buffer makes this a GET; the call with a filled buffer further down becomes a POST.
    h.http_request(server.url("/velmox/version.txt").c_str(), zul::safe_buffer_t(), [&](uint32_t code, std::vector<uint8_t> body) {
        status = code;
        answer = std::move(body);
    });
    h.wait_for_requests();
    EXPECT_EQ(status, 200u);
    EXPECT_EQ(std::string(answer.begin(), answer.end()), "Version:2.2b1\n");

    const std::string json = "{\n  \"a\": \"\\u00e9\"\n}";
    h.http_request(server.url().c_str(), zul::safe_buffer_t(json.data(), json.size()), {});
    h.wait_for_requests();
    ASSERT_EQ(server.requests().size(), 2u);
    const std::string get = server.requests()[0], post = server.requests()[1];
    EXPECT_THAT(get, HasSubstr("GET /velmox/version.txt HTTP/1.1\r\n"));
    EXPECT_THAT(get, Not(HasSubstr("Content-Type")));
    EXPECT_THAT(post, HasSubstr("POST /velmox/feedback.php HTTP/1.1\r\n"));
    EXPECT_THAT(post, HasSubstr("\r\nContent-Type: application/json\r\n"));
    EXPECT_THAT(post, Not(HasSubstr("Expect")));
    EXPECT_EQ(body_of(post), json);
}

TEST_F(error_report_test, delivery_follows_the_status)
{
    // A port that refuses: bound, never listened on.
    int closed = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, which lets the system pick a free one. The socket is kept open until
    // the end of the test, so no other program can take the port and answer on it.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(closed, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // Reads back the port the system chose, for use in the refused address.
    socklen_t length = sizeof address;
    ::getsockname(closed, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string refused = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/velmox/feedback.php";

    // A reply of -1 stands for the refusing port. Only an answer with an error status prints a
    // line; a connection that never got an answer prints nothing.
    struct row_t {
        int reply;
        bool delivered;
        const char* error_line;
    } rows[] = {{200, true, ""}, {404, false, "Error 404 attempting to contact "}, {-1, false, ""}};
    {
        // With the current version stored, building a host sends no version report, which would
        // otherwise use up the server's single reply.
        config_section_t global(settings);
        global.set_string("lastversion", "2.1.1");
    }
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.reply);
        loopback_server_t server({row.reply > 0 ? row.reply : 200});
        const std::string endpoint = row.reply > 0 ? server.url() : refused;
        host.reset();
        linux_host_t& h = make_host<linux_host_t>(endpoint.c_str());
            ::testing::internal::CaptureStderr();
        bool delivered = report(h, "text");
        std::string errors = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(delivered, row.delivered);
        // An empty error_line means that stderr must stay empty. Otherwise the endpoint and a
        // newline complete the line, as in "Error 404 attempting to contact " followed by the
        // server's URL.
        EXPECT_EQ(errors, *row.error_line ? row.error_line + endpoint + "\n" : "");
    }
    ::close(closed);
}

TEST_F(error_report_test, no_endpoint_or_no_consent_sends_nothing)
{
    loopback_server_t server({200});
    EXPECT_FALSE(report(make_host<linux_host_t>(""), "text"));
    {
        config_section_t global(settings);
        global.set_bool("notelemetry", true);
    }
    host.reset();
    EXPECT_FALSE(report(make_host<linux_host_t>(server.url().c_str()), "text"));
    // Nothing signals that a request was not sent, so the test gives a stray one 200 ms to arrive.
    EXPECT_FALSE(server.wait_for(1, 200ms));
}

TEST_F(error_report_test, version_change_is_stored_only_after_delivery)
{
    // The failing reply comes first and the good one last, so the loop leaves 2.1.1 stored for the
    // check after it.
    for (int reply : {404, 200}) {
        SCOPED_TRACE(reply);
        {
            config_section_t global(settings);
            global.set_string("lastversion", "2.1.0");
        }
        loopback_server_t server({reply});
        host.reset();
        // Building the host is what starts the version report; the wait lets its completion store
        // the new version before the settings are read.
        make_host<linux_host_t>(server.url().c_str()).wait_for_requests();
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_THAT(body_of(server.requests()[0]), HasSubstr("\"msg\": \"Version change: 2.1.0 -> 2.1.1\"\n}"));
        config_section_t global(settings);
        EXPECT_STREQ(global.get_string("lastversion", ""), reply == 200 ? "2.1.1" : "2.1.0");
    }
    // The same version again: no report.
    loopback_server_t server({200});
    host.reset();
    make_host<linux_host_t>(server.url().c_str()).wait_for_requests();
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(error_report_test, silent_server_times_out_and_destruction_cancels)
{
    // A reply of 0 makes the server take the request and never answer.
    loopback_server_t server({0, 0});
    linux_host_t& h = make_host<linux_host_t>("");
    h.http_options.total_timeout_ms = 300;
    std::atomic<uint32_t> status{1};
    h.http_request(server.url().c_str(), zul::safe_buffer_t(), [&](uint32_t code, std::vector<uint8_t>) { status = code; });
    h.wait_for_requests();
    // Status 0 means that no HTTP response arrived, here because the 300 ms ran out.
    EXPECT_EQ(status, 0u);

    // Far longer than the 3 seconds allowed below, so a quick end can only come from the
    // destructor cancelling the request and not from the timeout.
    h.http_options.total_timeout_ms = 60'000;
    h.http_request(server.url().c_str(), zul::safe_buffer_t(), {});
    // Makes sure that the second request is under way; otherwise the destructor might have nothing
    // to cancel.
    ASSERT_TRUE(server.wait_for(2));
    const auto start = std::chrono::steady_clock::now();
    host.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

// Both requests start on a fresh host before either is waited for, so whatever the first request
// sets up is exercised by two at once. Each must still get its own 200.
TEST_F(error_report_test, concurrent_first_requests_both_complete)
{
    loopback_server_t server({200, 200});
    linux_host_t& h = make_host<linux_host_t>("");
    // Atomic because the two callbacks may run at the same time on different threads.
    std::atomic<int> answered{0};
    for (int i = 0; i < 2; ++i)
        h.http_request(server.url().c_str(), zul::safe_buffer_t(), [&](uint32_t code, std::vector<uint8_t>) {
            if (code == 200)
                ++answered;
        });
    h.wait_for_requests();
    EXPECT_EQ(answered, 2);
}

TEST_F(error_report_test, self_signed_tls_gives_no_response)
{
    // The certificate is made on the spot and signed by itself, so no authority the client knows
    // vouches for it. The openssl program must be installed for this test.
    const std::filesystem::path key = folder / "key.pem", certificate = folder / "cert.pem";
    const std::string make = "openssl req -x509 -newkey rsa:2048 -nodes -subj /CN=127.0.0.1 -days 1 -keyout " +
                             key.string() + " -out " + certificate.string() + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    std::string port;
    {
        loopback_server_t probe({});  // borrows a free port number
        port = std::to_string(probe.port);
    }
    // The child turns into the TLS server. If openssl cannot be started it leaves through _exit,
    // so that it does not run the rest of the test or the parent's cleanup.
    pid_t server = ::fork();
    if (server == 0) {
        ::execlp("openssl", "openssl", "s_server", "-quiet", "-accept", ("127.0.0.1:" + port).c_str(), "-cert",
                 certificate.c_str(), "-key", key.c_str(), "-www", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    linux_host_t& h = make_host<linux_host_t>("");
    h.http_options.total_timeout_ms = 5000;
    uint32_t status = 1;
    for (int attempt = 0; attempt < 50 && status != 0; ++attempt) {
        std::this_thread::sleep_for(50ms);
        uint8_t none = 0;
        // http_transfer returns the response directly, so there is no callback and nothing to wait
        // for.
        http_response_t response = h.http_transfer(("https://127.0.0.1:" + port + "/").c_str(), zul::safe_buffer_t(&none, 0));
        status = response.status;
    }
    ::kill(server, SIGTERM);
    ::waitpid(server, nullptr, 0);
    EXPECT_EQ(status, 0u);
}

TEST_F(error_report_test, last_resort_report_waits_five_seconds_with_the_spinner)
{
    {
        // Keeps the start quiet, so the one request the server sees is the exception report.
        config_section_t global(settings);
        global.set_string("lastversion", "2.1.1");
    }
    loopback_server_t silent({0});
    linux_host_t& quiet = make_host<linux_host_t>(silent.url().c_str());
    ::testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    quiet.report_unexpected_exception();
    const auto waited = std::chrono::steady_clock::now() - start;
    std::string errors = ::testing::internal::GetCapturedStderr();
    // The server never answers, so the report waits its full five seconds. The bounds leave 100 ms
    // for timer rounding below and a second for a busy machine above.
    EXPECT_GE(waited, 4900ms);
    EXPECT_LT(waited, 6s);
    // Each frame ends in a carriage return, so the next one overwrites it on the same line.
    EXPECT_THAT(errors, HasSubstr("Logging error... |\rLogging error... /\rLogging error... -\rLogging error... \\\r"));
    // "Done" is padded to 21 characters to cover the 18 of the last spinner frame; with the
    // newline that makes the 22 compared here.
    EXPECT_EQ(errors.substr(errors.size() - 22), "Done                 \n");
    ASSERT_TRUE(silent.wait_for(1));
    EXPECT_THAT(body_of(silent.requests()[0]), HasSubstr("\"msg\": \"Unexpected exception caught\\n"));
}

// Checks the layout of a whole backtrace first, then the exact content of one line for an address
// whose load bias the test works out itself. A function at 0x7f0000012340 in a library loaded with
// bias 0x7f0000000000 has to be printed as 0x12340.
TEST(backtrace, lines_have_the_layout_and_values_lose_the_load_bias)
{
    const std::string text = backtrace_text().c_str();
    // A two-character index, sixteen hex digits, then text without a slash, so that no file path
    // gets into a report.
    const std::regex line("^[ 0-9]{2}: [0-9a-f]{16} [^/\n]*$");
    size_t count = 0;
    for (size_t start = 0; start < text.size(); ++count) {
        size_t end = text.find('\n', start);
        ASSERT_NE(end, std::string::npos);
        EXPECT_TRUE(std::regex_match(text.substr(start, end - start), line)) << text.substr(start, end - start);
        start = end + 1;
    }
    // Guards against an empty trace, for which the loop above would check nothing.
    EXPECT_GT(count, 2u);

    // An exported function of a shared library: a symbol and a load bias.
    const auto address = reinterpret_cast<uintptr_t>(&SDL_GetVersion);
    // Carries the address into the callback and the bias out of it: dl_iterate_phdr takes a plain
    // function, so the lambda cannot capture.
    struct search_t {
        uintptr_t address, bias = 0;
    } search{address};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* wanted = static_cast<search_t*>(data);
            for (int i = 0; i < info->dlpi_phnum; ++i) {
                const ElfW(Phdr)& segment = info->dlpi_phdr[i];
                uintptr_t begin = info->dlpi_addr + segment.p_vaddr;
                // The end of a segment is exclusive. Only loaded segments count, as other header
                // entries can describe ranges inside them.
                if (segment.p_type == PT_LOAD && wanted->address >= begin && wanted->address < begin + segment.p_memsz) {
                    wanted->bias = info->dlpi_addr;
                    // A nonzero result ends the walk, so the bias of the module that holds the
                    // address is kept.
                    return 1;
                }
            }
            return 0;
        },
        &search);
    char expected[32];
    std::snprintf(expected, sizeof expected, " 7: %016llx ", static_cast<unsigned long long>(address - search.bias));
    std::string made = backtrace_line(7, reinterpret_cast<void*>(address)).c_str();
    // The fixed part is 21 characters long: 4 for the index and colon, 16 digits and a space.
    EXPECT_EQ(made.substr(0, 21), expected);
    // The address is the function's first byte, so the offset after the symbol is zero.
    EXPECT_THAT(made, HasSubstr(" SDL_GetVersion+0x0\n"));
    EXPECT_EQ(made.find('/'), std::string::npos);
}

}
