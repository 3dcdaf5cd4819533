#pragma once

// HTTP transfers on libcurl: a GET when the body is empty, otherwise a POST of
// JSON. TLS certificates are verified and redirects are not followed (the
// library's defaults); the time-outs keep a dead server from holding the
// caller, and the cancel flag ends a transfer within about a second.

#include "host_port/os_interface.h"

#include <atomic>

namespace zul {
class safe_buffer_t;
}

struct http_options_t {
    long connect_timeout_ms = 10'000;
    long total_timeout_ms = 30'000;
};

// Status 0 when no response arrived (refused, timed out, cancelled, TLS
// failure) or the address is empty; 408 when no transfer could be set up.
http_response_t curl_transfer(const char* url, const zul::safe_buffer_t& body, const http_options_t& options,
                              const std::atomic<bool>& cancel);
