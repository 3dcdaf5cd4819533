#pragma once

// MT-32 music on the MT-32 emulation library that the host loaded at start,
// with the ROM images the user placed among the sound data. It renders on the
// audio thread, where every event also arrives, so it needs no lock.

#include <vector>

#include "audio/midi_backend.h"
#include "audio/midi_mt32emu_service.h"

class filesystem_base_t;

class midi_mt32emu_backend_t : public midi_backend_t {
public:
    // `service` is the library's table (null when it was not loaded);
    // `sound_data` holds the sound-data places on C:\. Throws
    // `zul::string_exception_t` when the synthesiser cannot be opened.
    midi_mt32emu_backend_t(system_t* machine, const mt32emu_service_t* service, filesystem_base_t& sound_data);
    ~midi_mt32emu_backend_t() override;

    void generate(float* out, uint32_t frames, float gain) override;
    void message(uint32_t word, std::vector<uint8_t>& payload) override;

    static constexpr uint64_t max_rom_size = 104857600;

    const mt32emu_service_t* service;
    mt32emu_report_handler_table_t report_handler{};
    mt32emu_context_t* context = nullptr;
    std::vector<float> buffer;

private:
    // Adds both ROM images to the context and opens the synthesiser.
    void open_synth(filesystem_base_t& sound_data);
};
