/*
 * Runs one blocking HTTP request per call and reports its status and body. libcurl calls back on
 * the way: one callback gathers the body into the response, the other lets the caller's flag stop
 * the transfer. Each call has its own handle, released before it returns; the library's global
 * set-up is shared and done once.
 */
#include "host/http_client.h"

#include "lib/safe_buffer.h"

#include <curl/curl.h>

#include <mutex>

namespace {

std::once_flag curl_initialised;

size_t append_body(char* data, size_t size, size_t count, void* target)
{
    auto& body = *static_cast<std::vector<uint8_t>*>(target);
    body.insert(body.end(), data, data + size * count);
    // libcurl takes any other count as a write error and ends the transfer.
    return size * count;
}

int check_cancel(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    // A non-zero result makes libcurl abort the transfer.
    return static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

}

http_response_t curl_transfer(const char* url, const zul::safe_buffer_t& body, const http_options_t& options,
                              const std::atomic<bool>& cancel)
{
    http_response_t response;
    if (!url || !*url)
        return response;
    std::call_once(curl_initialised, [] { curl_global_init(CURL_GLOBAL_ALL); });

    CURL* handle = curl_easy_init();
    if (!handle)
        return {408, {}};
    curl_easy_setopt(handle, CURLOPT_URL, url);
    // Signals would interrupt the host's threads; time-outs then need the
    // threaded resolver, which the distribution's build has.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, options.connect_timeout_ms);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, options.total_timeout_ms);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &response.body);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, check_cancel);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(&cancel));
    // Progress reporting is off by default, and check_cancel would then never run.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);

    curl_slist* headers = nullptr;
    if (body.size() > 0) {
        headers = curl_slist_append(nullptr, "Content-Type: application/json");
        // Without this a long report would first wait for "100 Continue".
        headers = curl_slist_append(headers, "Expect:");
        // libcurl keeps only the pointer, so `body` must stay unchanged until the transfer ends.
        // The explicit size lets it contain zero bytes.
        curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    }
    // The outcome is the response code alone: 0 when nothing answered.
    curl_easy_perform(handle);
    long code = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &code);
    // The list must outlive the transfer; for a GET it is null, which libcurl accepts.
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    response.status = static_cast<uint32_t>(code);
    if (code == 0)
        response.body.clear();
    return response;
}
