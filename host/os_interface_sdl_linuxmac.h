#pragma once

// The host interface on Linux: the SDL host with the services that need the
// operating system. Transfers go through libcurl, back traces through the
// dynamic loader, folders and URLs to the desktop's opener.

#include "cpu/host_memory.h"
#include "host/host_places.h"
#include "host/http_client.h"
#include "host/os_interface_sdl_base.h"

class os_interface_sdl_linuxmac_t : public os_interface_sdl_base_t {
public:
    // Becomes the current host interface (the one crash reports go through);
    // the first object of the process installs the fault handler.
    os_interface_sdl_linuxmac_t(sdl_seam_t& sdl, std::filesystem::path program_folder,
                                std::filesystem::path user_folder, filesystem_collection_t& filesystems,
                                config_file_t& settings, string_t report_endpoint = feedback_endpoint());
    ~os_interface_sdl_linuxmac_t() override;

    midi_backend_t* create_midi_backend(system_t& machine, bool mt32, const char* port_name) override;
    std::vector<string_t> game_search_roots() override { return find_game_search_roots(places); }
    bool is_cdrom_path(const std::filesystem::path& path) override;
    i386::i386_memory_interface_t* create_memory_interface(uint64_t size) override
    {
        return i386::create_host_memory_interface(size);
    }
    void open_folder(const std::filesystem::path& path) override;
    void set_paused(bool paused) override;
    std::vector<midi_port_t> midi_port_list() override;
    void open_url(const char* url) override;
    http_response_t http_transfer(const char* url, const zul::safe_buffer_t& body) override;
    string_t diagnostic_text() override;

    host_places_t places;
    http_options_t http_options;
};

// The most recently constructed host interface; null before the first.
os_interface_sdl_linuxmac_t* current_host_interface();
