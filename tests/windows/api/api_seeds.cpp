// Writes the API fuzzer's inputs into a folder: with --harness the harness
// test's (two guest reads of the hole, a GetMessageA that blocks, the
// harness's own null read), else the seeds of ordinary use.

#include "tests/lib/fuzz_seed.h"
#include "tests/windows/api/api_input.h"
#include "tests/windows/api/api_rows.h"

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace windows_api_fuzz;

struct writer_t {
    const std::vector<call_row_t> rows = call_rows();
    // The harness inputs are read with the harness's row after the table's.
    uint16_t range = uint16_t(rows.size());

    bool call(input_writer_t& input, const char* group, const char* name)
    {
        const uint16_t number = row_number(rows, group, name);
        if (number == rows.size()) {
            std::fprintf(stderr, "no row %s %s\n", group, name);
            return false;
        }
        input.call(number, range);
        return true;
    }
};

bool write(const std::string& folder, const char* name, const input_writer_t& input)
{
    const std::string bytes = input.text();
    return fuzz_seed::write(folder, name, bytes.data(), bytes.size());
}

bool harness_inputs(const std::string& folder)
{
    writer_t rows;
    rows.range = uint16_t(rows.rows.size() + 1);
    input_writer_t reads;
    reads.fill("");
    for (int i = 0; i < 2; ++i) {
        if (!rows.call(reads, "user32.dll", "CallWindowProcA"))
            return false;
        reads.procedure(procedure_kind::reader);
        reads.special(special_pointer::hole);
        reads.edge(0), reads.edge(0), reads.edge(0);
    }
    input_writer_t blocked;
    blocked.fill("");
    if (!rows.call(blocked, "user32.dll", "GetMessageA"))
        return false;
    blocked.region(0);
    blocked.edge(0), blocked.edge(0), blocked.edge(0);
    for (const char* name : {"GetTickCount", "GetVersion"})
        if (!rows.call(blocked, "kernel32.dll", name))
            return false;
    input_writer_t null_read;
    null_read.fill("");
    null_read.call(uint16_t(rows.rows.size()), rows.range);
    return write(folder, "hole_reads", reads) && write(folder, "get_message_blocks", blocked) &&
        write(folder, "harness_null_read", null_read);
}

bool ordinary_seeds(const std::string& folder)
{
    writer_t rows;
    input_writer_t lengths;
    lengths.fill(std::string("ABCDEFGH", 8), true);
    if (!rows.call(lengths, "kernel32.dll", "lstrlenA"))
        return false;
    lengths.region(0xFFF8);
    return write(folder, "string_at_the_hole", lengths);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--harness") == 0)
        return harness_inputs(argv[2]) ? 0 : 1;
    if (argc != 2)
        return 2;
    return ordinary_seeds(argv[1]) ? 0 : 1;
}
