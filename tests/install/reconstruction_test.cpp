/*
 * Feeds small hand-written instruction streams to apply_reconstruction and checks the bytes it
 * produces or the error it throws. Each table row holds the instructions, a source, an output size
 * and the expected result. The run helper turns a row into a string, and the single test loops
 * over the rows, comparing either that string or the exception's text and type.
 */
#include "install/reconstruction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/exception.h"

namespace {

struct case_t {
    const char* what;
    std::vector<uint8_t> instructions;
    std::string source;
    size_t output_size;
    std::string expected;  // the output, or the error's text
    // When true, run must throw and expected is matched against what() instead of the output.
    bool fails = false;
};

std::string run(const case_t& c)
{
    // Zero-filled, so bytes the instructions never reach show up as NULs in the result: one source
    // copy into three bytes gives "0\0\0".
    std::vector<uint8_t> output(c.output_size, 0);
    apply_reconstruction(output, zul::safe_buffer_t(c.instructions.data(), c.instructions.size()),
                         zul::safe_buffer_t(c.source.data(), c.source.size()));
    return std::string(output.begin(), output.end());
}

TEST(reconstruction, operations_and_their_errors)
{
    // Each digit equals its own offset, so the output spells out the source positions read: a run
    // of 2 from offset 3, then a step of 2 counted from 3, gives "34" and "5".
    const std::string ten = "0123456789";
    const std::vector<case_t> cases = {
        {"an output copy at the start", {0x00}, ten, 4, "Bad reconstitution data.", true},
        {"a one-byte copy repeats the last byte", {0xA0, 0x00, 0x00}, ten, 3, std::string("00\0", 3)},
        {"two-byte output copy of 8 at distance 1", {0xA0, 0x0A, 0x9C, 0x00}, ten, 9, "555555555"},
        {"source copy at the cursor twice", {0xA0, 0x00, 0xA0, 0x00}, ten, 2, "00"},
        {"forward step 3 then 2 counts from the run's start",
         {0xA4, 0x06, 0xA0, 0x04},  // L=2 step 3, then L=1 step 2
         ten, 3, "345"},
        {"forward step wraps: c 8 + 5 -> 3", {0xA0, 0x10, 0xA0, 0x0A}, ten, 2, "83"},
        {"backward step from 2 by 5 -> 7", {0xA0, 0x04, 0xA0, 0x0B}, ten, 2, "27"},
        {"source run past the end", {0xA0, 0x10, 0xAC, 0x00}, ten, 5,
         "Out of bounds subsetting size 4 from offset 8/10", true},
        {"source copy of empty source", {0xA0, 0x00}, "", 1, "Out of bounds subsetting size 1 from offset 0/0",
         true},
        {"three-byte source copy of 64", {0xDF, 0xC0, 0x00}, std::string(64, 'x'), 64, std::string(64, 'x')},
        {"four-byte source copy with a 21-bit step", {0xE8, 0x20, 0x00, 0x0A}, ten, 2, "56"},
        {"five-byte copy of 4,096", {0xF9, 0xFF, 0xE0, 0x00, 0x00}, std::string(4096, 'q'), 4096,
         std::string(4096, 'q')},
        {"cut two-byte operation", {0xA0, 0x00, 0x80}, ten, 4, "Out of bounds reading size 1 from offset 3/3", true},
        {"cut three-byte operation", {0xC0, 0x00}, ten, 4, "Out of bounds reading size 2 from offset 1/2", true},
        {"cut four-byte operation", {0xE0}, ten, 4, "Out of bounds copying size 3 from offset 1/1", true},
        {"cut five-byte operation", {0xA0, 0x00, 0xF0}, ten, 4, "Out of bounds reading size 4 from offset 3/3",
         true},
        {"instructions ending early leave zeros", {0xA0, 0x00}, ten, 3, std::string("0\0\0", 3)},
        {"a run past the output's end", {0xA4, 0x00}, ten, 1, "Bad reconstitution data.", true},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.fails) {
            EXPECT_EQ(run(c), c.expected);
            continue;
        }
        try {
            run(c);
            // Non-fatal and does not throw, so the remaining rows still run.
            ADD_FAILURE() << "no error";
        } catch (const zul::string_exception_t& error) {
            EXPECT_EQ(std::string(error.what()), c.expected);
            const bool bounds = dynamic_cast<const zul::safe_buffer_error_t*>(&error) != nullptr;
            // Checks both ways: a text starting with "Out of bounds" must come from
            // safe_buffer_error_t, and any other text must not.
            EXPECT_EQ(bounds, c.expected.rfind("Out of bounds", 0) == 0);
        }
    }
}

} // namespace
