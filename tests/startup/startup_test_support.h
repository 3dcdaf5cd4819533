#pragma once

// Command-line objects built from argument lists, and a host that answers
// HTTP from a canned response.

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "lib/safe_buffer.h"
#include "startup/command_line.h"
#include "startup/start_up.h"
#include "tests/fs/fake_host.h"
#include "tests/fs/fs_test_support.h"

namespace startup_test {

namespace stdfs = std::filesystem;

inline std::unique_ptr<command_line_t> make_command_line(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(argument.c_str());
    return std::make_unique<command_line_t>(int(argv.size()), argv.data());
}

class canned_host_t : public fs_test::fake_host_t {
public:
    explicit canned_host_t(http_response_t response) : response(std::move(response)) {}
    // Like the real host, it waits for its requests before it goes.
    ~canned_host_t() override
    {
        for (std::thread& request : requests)
            request.join();
    }

    // Answers on a thread of its own, as the real host does.
    void get(const char* url, http_completion_t completion)
    {
        requests.emplace_back([this, url = std::string(url), completion = std::move(completion)] {
            http_response_t answer = http_transfer(url.c_str(), zul::safe_buffer_t());
            completion(answer.status, std::move(answer.body));
        });
    }

    http_response_t http_transfer(const char* url, const zul::safe_buffer_t&) override
    {
        requested.push_back(url);
        return response;
    }

    http_response_t response;
    std::vector<std::string> requested;
    std::vector<std::thread> requests;
};

// Requests go to the canned host that is asked.
inline void install_canned_requests()
{
    set_http_get([](os_interface_t& host, const char* url, http_completion_t completion) {
        static_cast<canned_host_t&>(host).get(url, std::move(completion));
    });
}

// Installs a host factory that hands out one canned host.
inline canned_host_t* install_canned_host(http_response_t response)
{
    auto* made = new canned_host_t(std::move(response));
    install_canned_requests();
    set_host_factory([made](command_line_t&) { return std::unique_ptr<os_interface_t>(made); });
    return made;
}

} // namespace startup_test
