#pragma once

// Runs single-instruction CPU test vectors (JSON arrays of tests with an
// initial and a final state) on a real-mode paged CPU and compares the
// registers, FLAGS under a mask, and RAM.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmox_vectors {

// One recorded test: the state before, what changed after, and where a
// recorded exception pushed FLAGS.
struct vector_state_t {
    std::map<std::string, uint32_t> regs;
    std::vector<std::pair<uint32_t, uint8_t>> ram;
};

struct vector_test_t {
    std::string name;
    uint32_t idx = 0xFFFFFFFF;
    vector_state_t initial, final;
    std::optional<uint32_t> flag_address;
};

// The tests of a file's JSON array; throws zul::parse_error_t when the text
// is damaged.
std::vector<vector_test_t> read_tests(const std::string& text);

struct options_t {
    uint32_t default_mask = 0xF000;           // FLAGS bits not compared
    std::map<std::string, uint32_t> form_masks;  // by file stem ("80.4")
    // Tests not run, by file stem and then by the test's "idx", with why.
    std::map<std::string, std::map<uint32_t, std::string>> skips;
    bool fresh = false;                       // a new CPU for every test
    bool verbose = false;                     // every mismatch, not the first few
};

struct file_result_t {
    unsigned passed = 0;
    unsigned failed = 0;
    unsigned tests = 0;                   // in the file, skipped ones included
    std::vector<std::string> mismatches;  // "name: what differs"
    std::vector<std::string> skipped;     // "name [idx]: reason"
};

class runner_t {
public:
    explicit runner_t(const options_t& options);
    ~runner_t();

    // `form` picks the FLAGS mask; `text` is the file's JSON array. A
    // damaged file counts as one failure, its position in the mismatches.
    file_result_t run_text(const std::string& form, const std::string& text);
    file_result_t run_file(const std::string& path);

private:
    struct machine_t;
    options_t options;
    std::unique_ptr<machine_t> machine;
};

// Reads "FORM HEX reason" and "FORM skip IDX reason" lines ('#' starts a
// comment) into the options: a FLAGS mask for a form, or one of its tests
// left out.
bool read_mask_file(const std::string& path, options_t& options, std::string& error);

// The command line: paths of files or folders, --fresh, -v, --mask HEX,
// --mask FORM=HEX, --mask-file PATH. Prints per-file lines and the total
// ("N passed, M failed" last); returns 0 only when nothing failed and every
// file and folder held tests.
int run_command_line(int argc, char** argv);

} // namespace velmox_vectors
