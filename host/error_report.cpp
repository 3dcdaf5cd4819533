/*
 * Sends reports over HTTP without holding up the caller. Error, version and exception reports all
 * pass through report_error, which builds the document and gives it to http_request; that runs the
 * transfer in a task of its own and keeps the task's future in a list under request_lock.
 * Completions run on the task's thread, or at once on the caller's when reporting is off.
 */
#include "host/os_interface_sdl_base.h"

#include "host/report_text.h"
#include "lib/config_file.h"
#include "lib/safe_buffer.h"

#include <SDL.h>

#include <cstdio>
#include <unistd.h>

void os_interface_sdl_base_t::http_request(string_t url, const zul::safe_buffer_t& body,
                                           std::function<void(uint32_t, std::vector<uint8_t>)> completion)
{
    // The task may outlive the caller's buffer, so it gets its own copy.
    std::vector<uint8_t> bytes(body.data(), body.data() + body.size());
    std::lock_guard hold(request_lock);
    // Finished requests leave the list, so that a long run does not collect
    // one future per report.
    std::erase_if(pending_requests, [](const std::future<bool>& request) {
        return request.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    // The future has to be stored: destroying one from std::async blocks until its task ends,
    // which would make this call synchronous.
    pending_requests.push_back(std::async(
        std::launch::async, [this, url = std::move(url), bytes = std::move(bytes), completion = std::move(completion)] {
            http_response_t response = http_transfer(url.c_str(), zul::safe_buffer_t(bytes.data(), bytes.size()));
            if (completion)
                completion(response.status, std::move(response.body));
            return true;
        }));
}

void os_interface_sdl_base_t::finish_requests()
{
    cancel_requests = true;
    wait_for_requests();
}

void os_interface_sdl_base_t::wait_for_requests()
{
    std::vector<std::future<bool>> requests;
    {
        // The list is swapped out and waited for without the lock, because a completion that
        // starts another request needs request_lock and would otherwise deadlock.
        std::lock_guard hold(request_lock);
        requests.swap(pending_requests);
    }
    for (std::future<bool>& request : requests)
        request.wait();
}

void os_interface_sdl_base_t::set_report_variant(const char* key)
{
    std::lock_guard hold(report_lock);
    report_variant = key ? key : "";
}

bool os_interface_sdl_base_t::sends_reports()
{
    // Reports are on by default; an empty endpoint or a set "notelemetry" turns them off.
    config_section_t global(settings);
    return !report_endpoint.empty() && !global.get_bool("notelemetry", false);
}

void os_interface_sdl_base_t::report_error(const char* text, std::function<void(bool)> completion)
{
    if (!sends_reports()) {
        // Called here too, so that a caller waiting for the completion is released at once.
        if (completion)
            completion(false);
        return;
    }
    SDL_version linked{};
    SDL_GetVersion(&linked);
    report_fields_t fields;
    fields.uid = uid;
    fields.sdl_major = linked.major;
    fields.sdl_minor = linked.minor;
    fields.sdl_patch = linked.patch;
    fields.message = text;
    string_t document;
    {
        // Held until the document is built, since set_report_variant could otherwise change the
        // text under the pointer.
        std::lock_guard hold(report_lock);
        fields.variant = report_variant.c_str();
        document = report_document(fields);
    }
    http_request(report_endpoint, zul::safe_buffer_t(document.data(), document.size()),
                 [endpoint = report_endpoint, completion = std::move(completion)](uint32_t status, std::vector<uint8_t>) {
                     // Status 0: nothing answered, so nothing was delivered.
                     if (status >= 300)
                         std::fprintf(stderr, "Error %d attempting to contact %s\n", static_cast<int>(status),
                                      endpoint.c_str());
                     if (completion)
                         completion(status > 0 && status < 300);
                 });
}

void os_interface_sdl_base_t::report_version_change()
{
    string_t last_version;
    {
        config_section_t global(settings);
        last_version = global.get_string("lastversion", "");
    }
    if (last_version == program_version)
        return;
    string_t report;
    report.format("Version change: %s -> %s", last_version.c_str(), program_version);
    // The callback keeps a reference, so the settings must outlive the request. "lastversion"
    // changes on delivery alone; a failed report is tried again at the next call.
    config_file_t& document = settings;
    report_error(report.c_str(), [&document](bool delivered) {
        if (delivered) {
            config_section_t view(document);
            view.set_string("lastversion", program_version);
        }
    });
}

void os_interface_sdl_base_t::report_unexpected_exception()
{
    string_t text = "Unexpected exception caught\n";
    text += diagnostic_text();
    // Shared with the callback, which may still run after the wait has given up.
    auto done = std::make_shared<std::atomic<bool>>(false);
    report_error(text.c_str(), [done](bool) { *done = true; });
    wait_for_report(*done);
}

void os_interface_sdl_base_t::report_av_error(uint64_t pc, uint64_t address, bool write, const uint64_t* registers,
                                              const char* trace)
{
    string_t text = access_violation_text(pc, address, write, registers, trace);
    auto done = std::make_shared<std::atomic<bool>>(false);
    report_error(text.c_str(), [done](bool) { *done = true; });
    wait_for_report(*done);
    ::_exit(1);
}
