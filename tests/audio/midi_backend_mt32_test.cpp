#include "audio/midi_backend_mt32.h"

#include <gtest/gtest.h>

#include "audio/midi_mt32emu_service.h"
#include "fs/filesystem_collection.h"
#include "lib/exception.h"
#include "tests/audio/mt32emu_stub_library.h"
#include "tests/fs/fs_test_support.h"

namespace {

using fs_test::temp_folder_t;
using fs_test::write_host_file;

// Back ends are locals of the tests or of error_of(), so they are destroyed before this fixture's
// library, whose entries their destructors still call.
struct mt32_backend_test : ::testing::Test {
    stub_library_t library;
    temp_folder_t sound;
    filesystem_collection_t drives;

    mt32_backend_test()
    {
        drives.mount("C:\\", sound.root, "", 0, true);
        // The arguments are the reported version, whether creating a context fails, then the
        // results of adding the PCM ROM, adding the control ROM and opening.
        library.answer(1, false, 0, 0, 0);
        library.take_calls();
    }
    void write_roms()
    {
        // Size and first byte tell the images apart in the log: PCMROM shows as "add_rom 6 80" (P
        // is 80), CTL as "add_rom 3 67" (C is 67).
        write_host_file(sound / "mt32_pcm.rom", "PCMROM");
        write_host_file(sound / "mt32_control.rom", "CTL");
    }
    // An empty result means construction succeeded; that back end is already destroyed again on
    // return.
    std::string error_of(const mt32emu_service_t* service)
    {
        try {
            midi_mt32emu_backend_t backend(nullptr, service, drives);
        } catch (const zul::string_exception_t& error) {
            return error.what();
        }
        return "";
    }
};

// The library's published slot of each entry the back end calls.
TEST(mt32emu_service, entries_sit_at_their_published_slots)
{
    const std::pair<size_t, size_t> slots[] = {
        {offsetof(mt32emu_service_t, get_version_id), 0},
        {offsetof(mt32emu_service_t, create_context), 6},
        {offsetof(mt32emu_service_t, free_context), 7},
        {offsetof(mt32emu_service_t, add_rom_data), 8},
        {offsetof(mt32emu_service_t, open_synth), 13},
        {offsetof(mt32emu_service_t, close_synth), 14},
        {offsetof(mt32emu_service_t, play_short_message), 22},
        {offsetof(mt32emu_service_t, play_sysex), 25},
        {offsetof(mt32emu_service_t, render_float), 50},
        {offsetof(mt32emu_service_t, set_stereo_output_samplerate), 62},
        {offsetof(mt32emu_service_t, set_samplerate_conversion_quality), 63},
        {offsetof(mt32emu_service_t, select_renderer_type), 64},
    };
    // Calls go through fixed positions in the table, so slot 22 has to start at byte 176 with
    // 8-byte pointers. A field added or dropped would shift every later entry onto the wrong
    // function.
    for (const auto& [offset, slot] : slots)
        EXPECT_EQ(offset, slot * sizeof(void*)) << slot;
    EXPECT_EQ(offsetof(mt32emu_report_handler_table_t, print_debug), sizeof(void*));
}

TEST_F(mt32_backend_test, opens_the_synthesiser_with_both_roms)
{
    write_roms();
    {
        // The inner scope ends the back end's life before the log is read, which is why close and
        // free appear in it.
        midi_mt32emu_backend_t backend(nullptr, library.service, drives);
        EXPECT_EQ(backend.name, "mt32emu");
        EXPECT_EQ(backend.mode, midi_backend_t::mode_mt32);
    }
    // The PCM image first; the report handler answers version 0.
    EXPECT_STREQ(library.take_calls(), "create version 0 instance\n"
                                       "add_rom 6 80\n"
                                       "add_rom 3 67\n"
                                       "rate 44100\n"
                                       "quality 1\n"
                                       "renderer 1\n"
                                       "open\n"
                                       "close\n"
                                       "free\n");
    // Codes 1 and 2 report which ROM was added: both are success.
    library.answer(1, false, 2, 1, 0);
    midi_mt32emu_backend_t backend(nullptr, library.service, drives);
    EXPECT_EQ(backend.name, "mt32emu");
}

TEST_F(mt32_backend_test, each_failure_has_its_message)
{
    EXPECT_EQ(error_of(nullptr), "Error loading mt32emu library");
    // A table of version 0 lacks the sample-rate and renderer entries.
    library.answer(0, false, 0, 0, 0);
    EXPECT_EQ(error_of(library.service), "Error loading mt32emu library");
    // The version is refused before a context is requested, so the log stays empty.
    EXPECT_STREQ(library.take_calls(), "");
    library.answer(1, true, 0, 0, 0);
    EXPECT_EQ(error_of(library.service), "Error creating mt32emu context");
    // No context came into being, so there is none to release.
    EXPECT_EQ(std::string(library.take_calls()).find("free"), std::string::npos);
}

// After the context exists, a failure releases it once and never closes a
// synthesiser that did not open.
TEST_F(mt32_backend_test, a_failure_after_the_context_frees_it)
{
    struct case_t {
        const char* pcm;
        const char* control;
        int pcm_result, control_result, open_result;
        const char* error;
    } const cases[] = {
        // Only the control image: the PCM image is looked for first.
        {nullptr, "CTL", 0, 0, 0, "PCM ROM file mt32_pcm.rom not found"},
        // A file of no bytes counts as missing.
        {"PCMROM", "", 0, 0, 0, "Control ROM file mt32_control.rom not found"},
        {"PCMROM", "CTL", -2, 0, 0, "Error -2 adding PCM ROM"},
        {"PCMROM", "CTL", 0, -3, 0, "Error -3 adding control ROM"},
        {"PCMROM", "CTL", 0, 0, 5, "Error 5 opening synth"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.error);
        // The folder is shared by all rounds, so a PCM image left from an earlier one would defeat
        // a null pcm. Removing an absent file is not an error.
        std::filesystem::remove(sound / "mt32_pcm.rom");
        if (c.pcm)
            write_host_file(sound / "mt32_pcm.rom", c.pcm);
        write_host_file(sound / "mt32_control.rom", c.control);
        library.answer(1, false, c.pcm_result, c.control_result, c.open_result);
        EXPECT_EQ(error_of(library.service), c.error);
        const std::string calls = library.take_calls();
        // The log ends in a newline, so the search starts one character earlier and finds the end
        // of the line before; the rest is the last call. "open\nfree\n" gives "free\n".
        EXPECT_EQ(calls.substr(calls.rfind('\n', calls.size() - 2) + 1), "free\n");
        // First and last match coincide when free occurs once; the check above rules out its
        // absence.
        EXPECT_EQ(calls.find("free"), calls.rfind("free"));
        EXPECT_EQ(calls.find("close"), std::string::npos);
    }
}

TEST_F(mt32_backend_test, forwards_short_messages_and_roland_exclusives)
{
    write_roms();
    midi_mt32emu_backend_t backend(nullptr, library.service, drives);
    library.take_calls();
    std::vector<uint8_t> none;
    std::vector<uint8_t> roland{0xF0, 0x41, 0x10, 0x16, 0x12, 0x05, 0x00, 0x00, 0x01, 0x03, 0x75, 0xF7};
    std::vector<uint8_t> universal{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
    // The status is the low byte: 0x403C90 is status 90, key 3C, velocity 40. The last message has
    // 7E where the Roland one has 41 after F0, and leaves no line in the log.
    backend.message(0x403C90, none);
    backend.message(0x05C2, none);
    backend.message(0x41F0, roland);
    backend.message(0xF0, universal);
    EXPECT_STREQ(library.take_calls(), "short 403C90\n"
                                       "short 0005C2\n"
                                       "sysex F0 41 10 16 12 05 00 00 01 03 75 F7\n");
}

TEST_F(mt32_backend_test, adds_the_rendered_frames_scaled)
{
    write_roms();
    midi_mt32emu_backend_t backend(nullptr, library.service, drives);
    library.take_calls();
    std::vector<float> out{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};
    // A request for zero frames must not reach the library.
    backend.generate(out.data(), 0, 0.5f);
    EXPECT_STREQ(library.take_calls(), "");
    backend.generate(out.data(), 3, 0.5f);
    // The stub's samples rise in eighths: 1 + 0.5 * 0.125 = 1.0625, up to 1 + 0.5 * 0.75 = 1.375.
    // These fractions are exact in binary, so plain equality works.
    EXPECT_EQ(out, (std::vector<float>{1.0625f, 1.125f, 1.1875f, 1.25f, 1.3125f, 1.375f}));
    EXPECT_STREQ(library.take_calls(), "render 3\n");
}

} // namespace
