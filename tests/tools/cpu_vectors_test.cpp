// The vector runner over files the tests write: passes, register and RAM
// mismatches, the FLAGS mask (on a pushed FLAGS word too), skipped tests, a
// missing HLT and damaged JSON.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "cpu/block_map.h"
#include "tools/cpu_vectors.h"

namespace velmox_vectors {
namespace {

// INC AX at 1000h:0010h (linear 10010h), then HLT.
std::string inc_ax_test(const std::string& final_regs, const std::string& final_ram = "")
{
    // The bytes 64 and 244 are 40h, INC AX, and F4h, HLT. The text must begin with the opening
    // brace, since the skip test inserts an "idx" right behind it.
    return R"({"name": "inc ax", "bytes": [64, 244],
        "initial": {"regs": {"ax": 41, "bx": 0, "cx": 0, "dx": 0, "cs": 4096, "ss": 8192, "ds": 0, "es": 0,
                             "sp": 256, "bp": 0, "si": 0, "di": 0, "ip": 16, "flags": 61442},
                    "ram": [[65552, 64], [65553, 244]]},
        "final": {"regs": {)" + final_regs + R"(}, "ram": [)" + final_ram + R"(]}})";
}

TEST(cpu_vectors, compares_registers_flags_and_ram)
{
    struct case_t {
        std::string test;
        unsigned passed;
        const char* mismatch;
    };
    // AX goes from 41 to 42 (2Ah), and IP from 16 to 18 past two one-byte instructions. 2Ah has
    // three bits set, so the parity flag stays clear and flags 6 is wrong. The last row expects
    // 41h where the opcode 40h still lies.
    const case_t cases[] = {
        {inc_ax_test(R"("ax": 42, "ip": 18, "flags": 2)"), 1, nullptr},
        {inc_ax_test(R"("ax": 43, "ip": 18, "flags": 2)"), 0, "inc ax: ax 2Ah, expected 2Bh"},
        {inc_ax_test(R"("ax": 42, "ip": 18, "flags": 6)"), 0, "inc ax: flags 2h, expected 6h"},
        {inc_ax_test(R"("ax": 42, "ip": 18, "flags": 2)", "[65552, 65]"), 0, "inc ax: RAM 10010h 40h, expected 41h"},
    };
    options_t options;
    runner_t runner(options);
    for (const case_t& c : cases) {
        const file_result_t result = runner.run_text("40", "[" + c.test + "]");
        EXPECT_EQ(result.passed, c.passed);
        // Each text holds one test, so it either passes or fails.
        EXPECT_EQ(result.failed, 1 - c.passed);
        if (c.mismatch) {
            ASSERT_EQ(result.mismatches.size(), 1u);
            EXPECT_EQ(result.mismatches[0], c.mismatch);
        }
    }
}

TEST(cpu_vectors, flags_mask_per_form)
{
    const std::string text = "[" + inc_ax_test(R"("ax": 42, "ip": 18, "flags": 6)") + "]";
    options_t options;
    // A set bit means that the flag is not compared. Bit 2 is the whole difference between the 2
    // computed and the 6 expected, so form 40 passes and form 41, which has no mask, fails.
    options.form_masks["40"] = 0xF004;
    runner_t runner(options);
    EXPECT_EQ(runner.run_text("40", text).passed, 1u);
    EXPECT_EQ(runner.run_text("41", text).failed, 1u);
}

// The vector lies at 6 x 4 = 24 and holds 3000h:0000h. Three words are pushed, so SP falls from
// 256 to 250 and the frame starts at 20000h + 250 = 131322: IP, then CS, then FLAGS at 131326.
// "flag_address" tells the runner which word in RAM the mask covers.
TEST(cpu_vectors, the_mask_applies_to_the_flags_an_exception_pushed)
{
    // D6h raises #UD at 1000h:0010h; vector 6 leads to HLT at 3000h:0000h.
    // The recorded processor pushed FLAGS F002h; this one pushes 0002h.
    const std::string test = R"([{"idx": 7, "name": "#ud", "initial": {"regs": {"cs": 4096, "ip": 16, "ss": 8192,
        "sp": 256, "flags": 61442}, "ram": [[65552, 214], [24, 0], [25, 0], [26, 0], [27, 48], [196608, 244]]},
        "final": {"regs": {"cs": 12288, "ip": 1, "sp": 250, "flags": 2},
                  "ram": [[131322, 16], [131323, 0], [131324, 0], [131325, 16], [131326, 2], [131327, 240]]},
        "exception": {"number": 6, "flag_address": 131326}}])";
    options_t options;
    runner_t runner(options);
    EXPECT_EQ(runner.run_text("D6", test).passed, 1u);
    // A form's mask replaces the default, which leaves out the top four bits. With 0 every bit
    // counts, and the high byte of the pushed FLAGS differs: 00h against F0h.
    options.form_masks["D6"] = 0;
    runner_t exact(options);
    const file_result_t result = exact.run_text("D6", test);
    ASSERT_EQ(result.failed, 1u);
    EXPECT_EQ(result.mismatches[0], "#ud: RAM 200FFh 0h, expected F0h");
}

TEST(cpu_vectors, skipped_tests_are_named_and_not_run)
{
    const std::string path = ::testing::TempDir() + "skips.txt";
    {
        std::ofstream file(path);
        file << "40 skip 5 needs a protected-mode set-up\n"
                "  # an indented comment\n"
                "40 skip 6 the 80286 raises #GP 13 for a word at offset FFFFh\n";
    }
    options_t options;
    std::string error;
    ASSERT_TRUE(read_mask_file(path, options, error)) << error;
    EXPECT_EQ(options.skips.at("40").size(), 2u);
    // The reason runs to the end of the line, and the # of #GP inside it does not start a comment.
    EXPECT_EQ(options.skips.at("40").at(6), "the 80286 raises #GP 13 for a word at offset FFFFh");
    runner_t runner(options);
    // The skipped test would fail; the other one runs.
    std::string skipped = inc_ax_test(R"("ax": 99)");
    // Position 1 is just behind the opening brace, so "idx" becomes the first member of the
    // object.
    skipped.insert(1, R"("idx": 5, )");
    const file_result_t result =
        runner.run_text("40", "[" + skipped + ", " + inc_ax_test(R"("ax": 42, "ip": 18, "flags": 2)") + "]");
    EXPECT_EQ(result.passed, 1u);
    EXPECT_EQ(result.failed, 0u);
    EXPECT_EQ(result.skipped, std::vector<std::string>{"inc ax [5]: needs a protected-mode set-up"});

    // In turn: no index, an index that is not a number, and no reason.
    for (const char* bad : {"40 skip\n", "40 skip x reason\n", "40 skip 5\n"}) {
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // read_mask_file opens it.
        std::ofstream(path) << bad;
        EXPECT_FALSE(read_mask_file(path, options, error)) << bad;
    }
    std::remove(path.c_str());
}

TEST(cpu_vectors, missing_hlt_and_stopped_runs_fail)
{
    options_t options;
    runner_t runner(options);
    // EB FE spins without reaching HLT.
    const std::string spin = R"([{"name": "spin", "initial": {"regs": {"cs": 4096, "ip": 0},
        "ram": [[65536, 235], [65537, 254]]}, "final": {"regs": {}, "ram": []}}])";
    const file_result_t spun = runner.run_text("EB", spin);
    // The jump's displacement FEh is -2, the instruction's own length, so it lands on itself until
    // the limit ends the run.
    ASSERT_EQ(spun.failed, 1u);
    EXPECT_EQ(spun.mismatches[0], "spin: no HLT within 1000000 instructions");
    // An unbuilt form stops the run with its text: the first token real
    // mode does not build yet, while there is one.
    const i386::token_map_t& map = i386::block_token_map<i386::block_d>();
    // Looks for a token that has no handler and is not an invalid opcode either. Reaching 65536
    // means there is none, and the check below is left out.
    unsigned token = 0;
    while (token < 65536 && (map.entries[token] || i386::token_is_invalid(uint16_t(token))))
        token++;
    if (token < 65536) {
        // The token's low byte is the first opcode byte, so it goes to 65536 and the high byte to
        // the address after it.
        const std::string unbuilt = R"([{"name": "unbuilt", "initial": {"regs": {"cs": 4096, "ip": 0}, "ram": [[65536, )" +
                                    std::to_string(token & 0xFF) + "], [65537, " + std::to_string(token >> 8) +
                                    R"(]]}, "final": {"regs": {}, "ram": []}}])";
        const file_result_t stopped = runner.run_text("unbuilt", unbuilt);
        ASSERT_EQ(stopped.failed, 1u);
        char text[64];
        std::snprintf(text, sizeof text, "unbuilt: stopped: Unimplemented token %04Xh", token);
        EXPECT_EQ(stopped.mismatches[0], text);
    }
    // RAM written by one test is zero again for the next.
    EXPECT_EQ(runner.run_text("40", "[" + inc_ax_test(R"("ax": 42, "ip": 18, "flags": 2)") + "]").passed, 1u);
}

TEST(cpu_vectors, damaged_file_names_its_position)
{
    options_t options;
    runner_t runner(options);
    const file_result_t result = runner.run_text("40", "[{\"name\": \"x\",\n \"initial\": {\"regs\": {\"ax\": }}}]");
    // A file that cannot be parsed counts as one failed test, so it cannot pass for an empty one.
    EXPECT_EQ(result.failed, 1u);
    ASSERT_EQ(result.mismatches.size(), 1u);
    EXPECT_NE(result.mismatches[0].find("Line 2."), std::string::npos) << result.mismatches[0];
}

TEST(cpu_vectors, mask_file_gives_a_mask_per_form)
{
    const std::string path = ::testing::TempDir() + "masks.txt";
    {
        std::ofstream file(path);
        file << "# form mask reason\n"
                "F6.4 F8D4 MUL leaves SF ZF AF PF undefined\n"
                "\n"
                "D4 F811 # AAM\n";
    }
    options_t options;
    std::string error;
    ASSERT_TRUE(read_mask_file(path, options, error)) << error;
    // F8D4h is made of F000h for the top four bits, 800h for OF and D4h for SF, ZF, AF and PF (80h
    // + 40h + 10h + 4h). The words after the mask are only a reason and may be left out, as in the
    // file written next.
    EXPECT_EQ(options.form_masks.at("F6.4"), 0xF8D4u);
    EXPECT_EQ(options.form_masks.at("D4"), 0xF811u);

    {
        std::ofstream file(path);
        file << "F6.4 F8D4\nD4 zz\n";
    }
    EXPECT_FALSE(read_mask_file(path, options, error));
    // The error gives the line number between colons, counted from 1.
    EXPECT_NE(error.find(":2:"), std::string::npos) << error;
    std::remove(path.c_str());
}

} // namespace
} // namespace velmox_vectors
