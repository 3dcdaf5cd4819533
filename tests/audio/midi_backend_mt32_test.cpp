#include "audio/midi_backend_mt32.h"

#include <gtest/gtest.h>

#include "fs/filesystem_collection.h"
#include "lib/exception.h"
#include "tests/audio/mt32emu_stub_library.h"
#include "tests/fs/fs_test_support.h"

namespace {

using fs_test::temp_folder_t;
using fs_test::write_host_file;

struct mt32_backend_test : ::testing::Test {
    stub_library_t library;
    temp_folder_t sound;
    filesystem_collection_t drives;

    mt32_backend_test()
    {
        drives.mount("C:\\", sound.root, "", 0, true);
        library.answer(false, 0, 0, 0);
        library.take_calls();
    }
    void write_roms()
    {
        write_host_file(sound / "mt32_pcm.rom", "PCMROM");
        write_host_file(sound / "mt32_control.rom", "CTL");
    }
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

TEST_F(mt32_backend_test, opens_the_synthesiser_with_both_roms)
{
    write_roms();
    {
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
                                       "close\n");
}

TEST_F(mt32_backend_test, each_failure_has_its_message)
{
    EXPECT_EQ(error_of(nullptr), "Error loading mt32emu library");
    library.answer(true, 0, 0, 0);
    EXPECT_EQ(error_of(library.service), "Error creating mt32emu context");
    library.answer(false, 0, 0, 0);
    // Only the control image: the PCM image is looked for first.
    write_host_file(sound / "mt32_control.rom", "CTL");
    EXPECT_EQ(error_of(library.service), "PCM ROM file mt32_pcm.rom not found");
    // A file of no bytes counts as missing.
    write_host_file(sound / "mt32_pcm.rom", "PCMROM");
    write_host_file(sound / "mt32_control.rom", "");
    EXPECT_EQ(error_of(library.service), "Control ROM file mt32_control.rom not found");
    write_roms();
    library.answer(false, -2, 0, 0);
    EXPECT_EQ(error_of(library.service), "Error -2 adding PCM ROM");
    library.answer(false, 0, -3, 0);
    EXPECT_EQ(error_of(library.service), "Error -3 adding control ROM");
    library.answer(false, 0, 0, 5);
    EXPECT_EQ(error_of(library.service), "Error 5 opening synth");
    // A synthesiser that never opened is not closed.
    EXPECT_EQ(std::string(library.take_calls()).find("close"), std::string::npos);
}

TEST_F(mt32_backend_test, forwards_short_messages_and_roland_exclusives)
{
    write_roms();
    midi_mt32emu_backend_t backend(nullptr, library.service, drives);
    library.take_calls();
    std::vector<uint8_t> none;
    std::vector<uint8_t> roland{0xF0, 0x41, 0x10, 0x16, 0x12, 0x05, 0x00, 0x00, 0x01, 0x03, 0x75, 0xF7};
    std::vector<uint8_t> universal{0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7};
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
    backend.generate(out.data(), 0, 0.5f);
    EXPECT_STREQ(library.take_calls(), "");
    backend.generate(out.data(), 3, 0.5f);
    EXPECT_EQ(out, (std::vector<float>{1.0625f, 1.125f, 1.1875f, 1.25f, 1.3125f, 1.375f}));
    EXPECT_STREQ(library.take_calls(), "render 3\n");
}

} // namespace
