// The recorded real-mode moves, varied to reach the other 16-bit-address
// blocks: behind 66h 66h (block C and back to D), the byte forms behind one
// 66h (block C), and behind 66h 67h in a 32-bit code segment (block A to B
// to D). Each variant starts its prefixes where the instruction started,
// moved back by their length, so the recorded results stand unchanged.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "tests/cpu/test_machine.h"
#include "tools/cpu_vectors.h"

namespace velmox_vectors {
namespace {

using i386::testing::cpu_ptr_t;

std::vector<vector_test_t> recorded(const std::string& form)
{
    std::ifstream file(std::string(VELMOX_SOURCE_DIR) + "/tests/tools/vectors/" + form + ".json", std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return read_tests(text.str());
}

// The test with `prefix` in front of its instruction; none for a test
// that records an exception (its frame would hold the prefix's IP), whose
// prefix would fall before the segment or onto RAM the test sets, or
// whose code wraps at the segment's end.
std::optional<vector_test_t> with_prefix(vector_test_t test, const std::vector<uint8_t>& prefix)
{
    const uint32_t ip = test.initial.regs.at("ip"), cs = test.initial.regs.at("cs");
    const uint32_t size = uint32_t(prefix.size());
    const auto final_ip = test.final.regs.find("ip");
    if (test.flag_address || ip < size || (final_ip != test.final.regs.end() && final_ip->second < ip))
        return std::nullopt;
    for (uint32_t i = 0; i < size; i++) {
        const uint32_t at = cs * 16 + ip - size + i;
        for (const auto& [address, value] : test.initial.ram)
            if (address == at)
                return std::nullopt;
        test.initial.ram.emplace_back(at, prefix[i]);
    }
    test.initial.regs["ip"] = ip - size;
    return test;
}

std::string to_json(const std::vector<vector_test_t>& tests)
{
    auto state = [](const vector_state_t& s) {
        std::string text = "{\"regs\": {";
        const char* comma = "";
        for (const auto& [name, value] : s.regs) {
            text += comma + ("\"" + name + "\": ") + std::to_string(value);
            comma = ", ";
        }
        text += "}, \"ram\": [";
        comma = "";
        for (const auto& [address, value] : s.ram) {
            text += comma + ("[" + std::to_string(address) + ", ") + std::to_string(value) + "]";
            comma = ", ";
        }
        return text + "]}";
    };
    std::string text = "[";
    for (size_t i = 0; i < tests.size(); i++) {
        std::string name;
        for (const char c : tests[i].name)
            name += c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
        text += (i ? ", " : "") + ("{\"idx\": " + std::to_string(tests[i].idx) + ", \"name\": \"" + name +
                                   "\", \"initial\": " + state(tests[i].initial) + ", \"final\": " +
                                   state(tests[i].final) + "}");
    }
    return text + "]";
}

// A repeated string test with `prefix` between its repeat prefix and the
// rest, so that the repeat reaches the string handler as a prefix bit.
std::optional<vector_test_t> after_repeat_prefix(vector_test_t test, const std::vector<uint8_t>& prefix)
{
    const uint32_t first = test.initial.regs.at("cs") * 16 + test.initial.regs.at("ip");
    uint8_t* repeat = nullptr;
    for (auto& [address, value] : test.initial.ram)
        if (address == first && (value == 0xF2 || value == 0xF3))
            repeat = &value;
    if (!repeat)
        return std::nullopt;
    const uint8_t repeat_byte = *repeat;
    *repeat = prefix.back();
    std::vector<uint8_t> moved = {repeat_byte};
    moved.insert(moved.end(), prefix.begin(), prefix.end() - 1);
    return with_prefix(test, moved);
}

using variant_maker_t = std::optional<vector_test_t> (*)(vector_test_t, const std::vector<uint8_t>&);

// The FLAGS masks and skipped tests of the recorded forms.
options_t recorded_options()
{
    options_t options;
    std::string error;
    EXPECT_TRUE(read_mask_file(std::string(VELMOX_SOURCE_DIR) + "/tests/tools/vectors/masks.txt", options, error))
        << error;
    return options;
}

// Runs every variant the forms have through the runner; each form must keep
// most of its tests.
void run_variants(const std::vector<std::string>& forms, const std::vector<uint8_t>& prefix,
                  variant_maker_t make = with_prefix)
{
    const options_t options = recorded_options();
    runner_t runner(options);
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        std::vector<vector_test_t> variants;
        for (const vector_test_t& test : recorded(form))
            if (std::optional<vector_test_t> variant = make(test, prefix))
                variants.push_back(*variant);
        // Few recorded tests of a form are repeated ones.
        EXPECT_GE(variants.size(), make == with_prefix ? 10u : 1u);
        const file_result_t result = runner.run_text(form, to_json(variants));
        EXPECT_EQ(result.passed + result.skipped.size(), variants.size());
        for (const std::string& mismatch : result.mismatches)
            ADD_FAILURE() << mismatch;
    }
}

const std::vector<std::string> moves_without_segment_loads = {
    "86", "87", "88", "89", "8A", "8B", "8C", "8D", "90", "91", "92", "93", "94", "95", "96", "97", "A0",
    "A1", "A2", "A3", "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "B8", "B9", "BA", "BB", "BC", "BD",
    "BE", "BF", "C6", "C7"};

TEST(vector_variants, two_operand_size_prefixes_return_to_block_d)
{
    run_variants(moves_without_segment_loads, {0x66, 0x66});
}

TEST(vector_variants, byte_forms_behind_one_operand_size_prefix_run_in_block_c)
{
    run_variants({"86", "88", "8A", "A0", "A2", "B0", "B1", "B2", "B3", "B4", "B5", "B6", "B7", "C6"}, {0x66});
}

// The stack, string, port and accumulator forms that move no control
// (BOUND's recorded tests mostly raise #BR, whose frame would differ).
TEST(vector_variants, non_transfer_forms_behind_two_operand_size_prefixes)
{
    run_variants({"06", "07", "0E", "16", "17", "1E", "1F", "27", "2F", "37", "3F", "60", "61", "68",
                  "6A", "6C", "6D", "6E", "6F", "8F", "98", "99", "9B", "9C", "9D", "9E", "9F", "A4", "A5",
                  "A6", "A7", "AA", "AB", "AC", "AD", "AE", "AF", "C4", "C5", "C9", "D4", "D5", "D7", "E4",
                  "E5", "E6", "E7", "EC", "ED", "EE", "EF", "F5", "F8", "F9", "FC", "FD", "FE.0", "FE.1",
                  "FF.0", "FF.1", "FF.6"},
                 {0x66, 0x66});
}

TEST(vector_variants, string_forms_with_two_operand_size_prefixes_after_their_repeat)
{
    run_variants({"6C", "6D", "6E", "6F", "A4", "A5", "A6", "A7", "AA", "AB", "AD", "AF"}, {0x66, 0x66},
                 after_repeat_prefix);
}

// The set-up of a 32-bit code segment: every segment record at its
// recorded selector with base selector x 16, set directly.
class code32_cpu_t {
public:
    i386::testing::test_machine_t machine;
    cpu_ptr_t cpu = i386::testing::make_paged_cpu(machine);

    code32_cpu_t()
    {
        machine.on_hlt = [this] {
            cpu->eip++;
            cpu->keep_running = 0;
        };
    }

    // What differs from the recorded final state.
    std::vector<std::string> run(const vector_test_t& test)
    {
        static constexpr const char* words[] = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
        static constexpr const char* segments[] = {"es", "cs", "ss", "ds"};
        cpu->registers().reset();
        cpu->cr[0] |= 1;
        for (unsigned r = 0; r < 8; r++)
            cpu->regs[r] = test.initial.regs.at(words[r]);
        for (unsigned s = 0; s < 4; s++) {
            const uint32_t selector = test.initial.regs.at(segments[s]), base = selector * 16;
            cpu->seg[s].load_descriptor(uint16_t(selector), 0xFFFF | base << 16,
                                        (base >> 16) | (s == i386::CS ? 0x00CF9A00 : 0x00CF9200));
        }
        cpu->set_flags16(uint16_t(test.initial.regs.at("flags") & 0x0FFF));
        cpu->eip = test.initial.regs.at("ip");
        cpu->select_handler_table();
        for (const auto& [address, value] : test.initial.ram)
            cpu->ram[address] = value;
        cpu->flush_tlb();
        std::vector<std::string> problems;
        try {
            cpu->execute_inner<0>(10);
        } catch (const std::exception& error) {
            problems.push_back(std::string("stopped: ") + error.what());
        }

        auto expect = [&](const char* name, uint32_t actual, uint32_t mask = 0xFFFF) {
            const auto recorded_value = test.final.regs.find(name);
            const uint32_t value = recorded_value != test.final.regs.end() ? recorded_value->second : test.initial.regs.at(name);
            if ((actual ^ value) & mask)
                problems.push_back(std::string(name) + " " + std::to_string(actual) + ", expected " + std::to_string(value));
        };
        for (unsigned r = 0; r < 8; r++)
            expect(words[r], cpu->regs[r], 0xFFFFFFFF);
        for (unsigned s = 0; s < 4; s++)
            expect(segments[s], cpu->seg[s].selector);
        expect("ip", cpu->eip, 0xFFFFFFFF);
        expect("flags", cpu->get_flags16(), 0x0FFF);
        for (const auto& [address, value] : test.final.ram)
            if (cpu->ram[address] != value)
                problems.push_back("RAM " + std::to_string(address));
        for (const auto& [address, value] : test.initial.ram)
            cpu->ram[address] = 0;
        for (const auto& [address, value] : test.final.ram)
            cpu->ram[address] = 0;
        return problems;
    }
};

TEST(vector_variants, operand_and_address_size_prefixes_in_a_32_bit_code_segment_reach_block_d)
{
    code32_cpu_t code32;
    for (const std::string& form : moves_without_segment_loads) {
        SCOPED_TRACE(form);
        unsigned ran = 0;
        for (const vector_test_t& test : recorded(form)) {
            const std::optional<vector_test_t> variant = with_prefix(test, {0x66, 0x67});
            if (!variant)
                continue;
            ran++;
            for (const std::string& problem : code32.run(*variant))
                ADD_FAILURE() << test.name << ": " << problem;
        }
        EXPECT_GE(ran, 10u);
    }
}

} // namespace
} // namespace velmox_vectors
