// A game run on a win32 machine calls the patched routines of the video
// library it ships and its own fixed-value routine: what the natives
// leave in its buffers, the library's globals, the stack and the registers
// is what the references make of the same inputs.

#include "tests/windows/core/bink_dct_reference.h"
#include "tests/windows/core/bink_yuv_reference.h"
#include "tests/windows/user/program_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>

namespace windows_test {
namespace {

namespace stdfs = std::filesystem;

// The values the program gives EAX to EDI (ESP aside) before each call.
constexpr uint32_t initial[8] = {0x0A0A0A0A, 0x0C0C0C0C, 0x0D0D0D0D, 0x0B0B0B0B, 0, 0x0E0E0E0E, 0x05050505, 0x0D1D1D1D};
constexpr unsigned esp_slot = 4;
constexpr uint32_t steps = 160;

// What the program records around one call.
struct record_t {
    uint32_t before[8];
    uint32_t after[8];
    std::array<uint8_t, frame_size> frame_before;
    std::array<uint8_t, frame_size> frame_after;
};

class reader_of_t {
public:
    explicit reader_of_t(const std::string& bytes) : bytes(bytes) {}
    template <class T>
    T take()
    {
        T value{};
        if (at + sizeof value <= bytes.size())
            std::memcpy(&value, bytes.data() + at, sizeof value);
        at += sizeof value;
        return value;
    }
    bool complete() const { return at == bytes.size(); }

private:
    const std::string& bytes;
    size_t at = 0;
};

class code_patch_program_test : public program_fixture_t {
protected:
    code_patch_program_test() : program_fixture_t(VELMOX_PE_FIXTURES) {}

    // The game and the library it ships side by side on C:.
    std::string run_game()
    {
        for (const auto& [from, to] : {std::pair{"natives.exe", "GAME.EXE"}, std::pair{"binkw32.dll", "BINKW32.DLL"}})
            fs_test::write_host_file(output / to, fs_test::read_host_file(stdfs::path(VELMOX_PE_FIXTURES) / from));
        fs_test::write_host_file(output / "IN.BIN", input);
        return run_program("C:\\GAME.EXE");
    }

    template <class T>
    void append(const T& value)
    {
        input.append(reinterpret_cast<const char*>(&value), sizeof value);
    }

    std::string input;
};

TEST_F(code_patch_program_test, the_routines_do_what_the_references_do)
{
    std::mt19937 random(60);
    // The coefficient reader: a level count of 7 in a buffer of 12 bits.
    const uint32_t buffer = 7 | (uint32_t(random()) & 0xFF) << 4, count = 12, extra = uint32_t(random());
    std::vector<uint32_t> words(64);
    for (uint32_t& word : words)
        word = uint32_t(random()) & uint32_t(random());
    std::array<uint16_t, 64> block;
    for (uint16_t& entry : block)
        entry = uint16_t(random());
    append(buffer), append(count), append(extra);
    input.append(reinterpret_cast<const char*>(words.data()), 4 * words.size());
    append(block);
    // The row pair, with the library's biases.
    yuv_inputs_t yuv{};
    for (unsigned i = 0; i < 4; ++i) {
        yuv.offset[i] = uint16_t(random() % 64);
        yuv.factor[i] = uint16_t(random());
        yuv.bias[i] = 0x7F00;
    }
    for (auto& table : yuv.tables)
        for (uint32_t& entry : table)
            entry = uint32_t(random() % 1024) | uint32_t(random() % 1024) << 16;
    std::array<uint8_t, 1920> planes;  // two luma rows, U, V
    for (uint8_t& byte : planes)
        byte = uint8_t(random());
    append(steps), append(yuv.offset), append(yuv.factor), append(yuv.bias), append(yuv.tables), append(planes);
    const std::string failure = run_game();
    ASSERT_EQ(failure, "");
    const stdfs::path out = output / "OUT.BIN";
    ASSERT_TRUE(stdfs::exists(out));
    const std::string written = fs_test::read_host_file(out);
    reader_of_t result(written);

    // The coefficient reader: stdcall with two arguments.
    const auto dct = result.take<record_t>();
    const auto block_after = result.take<std::array<uint16_t, 64>>();
    const auto reader_after = result.take<std::array<uint32_t, 4>>();
    const auto addresses = result.take<std::array<uint32_t, 3>>();  // block, reader, stream
    dct_reference_t reference(dct.before[esp_slot] - 4, dct.frame_before, {addresses[2], extra, buffer, count}, words,
                              {initial[3], initial[5], initial[6], initial[7]});
    reference.run();
    EXPECT_EQ(block_after[0], block[0]);
    for (unsigned i = 1; i < 64; ++i)
        EXPECT_EQ(block_after[i], reference.block[i]) << i;
    EXPECT_EQ(reader_after, (std::array<uint32_t, 4>{reference.reader.stream, extra, reference.reader.buffer,
                                                    reference.reader.count}));
    EXPECT_EQ(dct.frame_after, reference.frame);
    EXPECT_EQ(dct.after[0], addresses[0]);
    EXPECT_EQ(dct.after[1], reference.coefficient(62) | uint32_t(reference.coefficient(63)) << 16);
    EXPECT_EQ(dct.after[2], reference.coefficient(58) | uint32_t(reference.coefficient(59)) << 16);
    for (unsigned r : {3, 5, 6, 7})
        EXPECT_EQ(dct.after[r], initial[r]) << r;
    EXPECT_EQ(dct.after[esp_slot], dct.before[esp_slot] + 8);

    // The row pair: stdcall with one argument, the rows through the globals.
    const auto rows = result.take<record_t>();
    const auto pixels = result.take<std::array<uint32_t, 2 * 640>>();
    const auto globals = result.take<std::array<uint32_t, 6>>();
    const auto globals_before = result.take<std::array<uint32_t, 6>>();
    for (unsigned row = 0; row < 2; ++row)
        for (uint32_t step = 0; step < steps; ++step) {
            const auto four = reference_step(yuv, &planes[640 * row + 4 * step], &planes[1280 + 2 * step],
                                             &planes[1600 + 2 * step]);
            for (unsigned i = 0; i < 4; ++i)
                ASSERT_EQ(pixels[640 * row + 4 * step + i], four[i]) << row << " " << step << " " << i;
        }
    const std::array<uint32_t, 6> advanced = {globals_before[0] + 16 * steps, globals_before[1] + 16 * steps,
                                              globals_before[2] + 4 * steps,  globals_before[3] + 4 * steps,
                                              globals_before[4] + 2 * steps,  globals_before[5] + 2 * steps};
    EXPECT_EQ(globals, advanced);
    EXPECT_EQ(rows.after[0], advanced[1]);
    EXPECT_EQ(rows.after[2], advanced[3]);
    for (unsigned r : {1, 3, 5, 6, 7})
        EXPECT_EQ(rows.after[r], initial[r]) << r;
    EXPECT_EQ(rows.after[esp_slot], rows.before[esp_slot] + 4);
    // The four saves below the return address, the rest as it was.
    std::array<uint8_t, frame_size> frame = rows.frame_before;
    for (unsigned k = 0; k < 4; ++k)
        std::memcpy(&frame[frame_size - 16 + 4 * k], &initial[std::array<unsigned, 4>{7, 6, 5, 3}[k]], 4);
    EXPECT_EQ(rows.frame_after, frame);

    const auto fixed = result.take<record_t>();
    EXPECT_EQ(fixed.after[0], 500u);
    for (unsigned r : {1, 2, 3, 5, 6, 7})
        EXPECT_EQ(fixed.after[r], initial[r]) << r;
    EXPECT_EQ(fixed.after[esp_slot], fixed.before[esp_slot]);
    EXPECT_TRUE(result.complete());
}

} // namespace
} // namespace windows_test
