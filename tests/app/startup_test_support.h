#pragma once

// Command-line objects built from argument lists, and a host that answers
// HTTP from a canned response.

#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/start_up.h"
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

    http_response_t http_transfer(const char* url, const zul::safe_buffer_t&) override
    {
        requested.push_back(url);
        return response;
    }

    http_response_t response;
    std::vector<std::string> requested;
};

// Installs a host factory that hands out one canned host.
inline canned_host_t* install_canned_host(http_response_t response)
{
    auto* made = new canned_host_t(std::move(response));
    set_host_factory([made](command_line_t&) { return std::unique_ptr<os_interface_t>(made); });
    return made;
}

} // namespace startup_test
