/*
 * Fills in the parts of the SDL host that need the system: desktop opening, HTTP transfers, back
 * traces, CD-ROM detection and MIDI choice. Construction publishes the object as the current host
 * and as the crash report host, and destruction withdraws it from both. Several overrides wrap the
 * base class, adding the internal synthesiser or falling back to the base when the desktop's
 * opener fails.
 */
#include "host/os_interface_sdl_linuxmac.h"

#include "host/backtrace.h"
#include "host/desktop_open.h"
#include "host/fault_handler.h"
#include "lib/exception.h"

#include <atomic>
#include <cstring>

namespace {

std::atomic<os_interface_sdl_linuxmac_t*> current_host{nullptr};

}

os_interface_sdl_linuxmac_t* current_host_interface() { return current_host.load(); }

os_interface_sdl_linuxmac_t::os_interface_sdl_linuxmac_t(sdl_seam_t& sdl, std::filesystem::path program_folder,
                                                         std::filesystem::path user_folder,
                                                         filesystem_collection_t& filesystems,
                                                         config_file_t& settings, string_t report_endpoint)
    : os_interface_sdl_base_t(sdl, std::move(program_folder), std::move(user_folder), filesystems, settings,
                              std::move(report_endpoint))
{
    // Both pointers are set before the fault handler goes in, so a fault caught from then on finds
    // a host to report through.
    current_host = this;
    set_crash_report_host(this);
    install_fault_handler();
    report_version_change();
}

os_interface_sdl_linuxmac_t::~os_interface_sdl_linuxmac_t()
{
    // The requests call this class's transfer: they end before it goes.
    finish_requests();
    // The exchange clears the pointer only while it still names this object, so a host constructed
    // later stays current. It needs a variable it can overwrite on failure, hence the local copy
    // of this.
    os_interface_sdl_linuxmac_t* self = this;
    current_host.compare_exchange_strong(self, nullptr);
    if (crash_report_host() == this)
        set_crash_report_host(nullptr);
}

midi_backend_t* os_interface_sdl_linuxmac_t::create_midi_backend(system_t& machine, bool mt32,
                                                                              const char* port_name)
{
    auto synthesiser = [&]() -> midi_backend_t* {
        if (!midi_backends.synthesiser)
            throw zul::string_exception_t("No host software synthesiser");
        return midi_backends.synthesiser(machine, mt32);
    };
    // Only the prefix is compared, so a port name with text after the internal name also selects
    // the synthesiser.
    if (std::strncmp(port_name, internal_midi_name, std::strlen(internal_midi_name)) == 0)
        return synthesiser();
    try {
        return os_interface_sdl_base_t::create_midi_backend(machine, mt32, port_name);
    } catch (const zul::string_exception_t&) {
        // A port the base cannot open falls back to the synthesiser; if none is registered, that
        // second exception reaches the caller.
        return synthesiser();
    }
}

std::vector<midi_port_t> os_interface_sdl_linuxmac_t::midi_port_list()
{
    std::vector<midi_port_t> ports = os_interface_sdl_base_t::midi_port_list();
    ports.insert(ports.begin(), midi_port_t{internal_midi_name, 1});
    return ports;
}

bool os_interface_sdl_linuxmac_t::is_cdrom_path(const std::filesystem::path& path)
{
    return is_cdrom_volume(query_volume(path, places.block_devices));
}

void os_interface_sdl_linuxmac_t::open_folder(const std::filesystem::path& path)
{
    std::error_code error;
    // If no absolute path can be formed, the path is passed on as given.
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    open_with_desktop((error ? path : absolute).c_str());
}

void os_interface_sdl_linuxmac_t::open_url(const char* url)
{
    if (!open_with_desktop(url))
        os_interface_sdl_base_t::open_url(url);
}

void os_interface_sdl_linuxmac_t::set_paused(bool paused)
{
    os_interface_sdl_base_t::set_paused(paused);
    // There may be no machine yet, and resuming needs no silencing.
    system_t* machine = system.load();
    if (paused && machine && midi_backends.silence_synthesiser)
        midi_backends.silence_synthesiser(*machine);
}

http_response_t os_interface_sdl_linuxmac_t::http_transfer(const char* url, const zul::safe_buffer_t& body)
{
    return curl_transfer(url, body, http_options, cancel_requests);
}

zul::string_t<char> os_interface_sdl_linuxmac_t::diagnostic_text() { return backtrace_text(); }
