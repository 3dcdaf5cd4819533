// Calls the Windows API rows on the real dispatch road with arguments from
// the input: per input a fresh machine and spinning program, then up to 64
// calls. Guest exceptions, error returns and the fatal stop of an
// unimplemented path are fine; a host crash, a sanitizer report, a hang or
// a large host allocation is a fault. A call that does not come back to
// the spinner within its ticks ends the input as blocked.
//
// VELMOX_API_TRACE=1 prints each call and its outcome; VELMOX_API_ROWS=file
// writes, at exit, per row the calls, returns, faults, fatal stops and
// blocks, and how many rows came back to the spinner. VELMOX_API_HARNESS_ROWS=1
// adds the harness's own row after the table's, which reads a null host
// pointer: the harness test's crash.

#include "tests/windows/api/api_input.h"
#include "tests/windows/api/api_rows.h"
#include "tests/windows/api/api_world.h"

#include "cpu/host_fault.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace windows_api_fuzz;

struct row_counts_t {
    uint32_t calls = 0, returns = 0, faults = 0, fatal = 0, blocks = 0;
};

struct harness_t {
    std::vector<call_row_t> rows = call_rows();
    std::vector<row_counts_t> counts = std::vector<row_counts_t>(rows.size());
    std::string program;
    bool trace = false;
    bool harness_rows = false;
    const char* rows_file = nullptr;
};

harness_t& harness()
{
    static harness_t instance;
    return instance;
}

void write_rows_file()
{
    const harness_t& h = harness();
    FILE* out = std::fopen(h.rows_file, "w");
    if (!out)
        return;
    uint32_t reached = 0;
    for (size_t i = 0; i < h.rows.size(); ++i) {
        const row_counts_t& c = h.counts[i];
        std::fprintf(out, "%s %s: calls %u, returns %u, faults %u, fatal stops %u, blocks %u\n", h.rows[i].group,
                     h.rows[i].entry->name, c.calls, c.returns, c.faults, c.fatal, c.blocks);
        reached += c.returns + c.faults > 0;
    }
    std::fprintf(out, "returned: %u of %zu rows (%.1f %%)\n", reached, h.rows.size(),
                 100.0 * reached / double(h.rows.size()));
    std::fclose(out);
}

[[noreturn]] void crash(const siginfo_t*, const void*) { std::abort(); }

// The guest addresses the arguments point at, made per input.
constexpr uint32_t region_bottom = 0x100000;

struct places_t {
    uint32_t region = 0, hole = 0, freed = 0, read_only = 0;
    std::vector<uint32_t> strings;
    uint32_t default_procedure = 0, reader = 0;
    std::array<uint32_t, 20> stock{};
};

places_t make_places(api_world_t& world, FuzzedDataProvider& input)
{
    windows::windows_process_t& p = *world.p;
    places_t places;
    // The region ends before a page nothing maps, low in the address space,
    // which allocations, from the top down, reach last.
    windows::windows_process_t::reservation_t region;
    for (uint32_t hole = region_bottom + region_size; !region.host && hole < region_bottom + 0x10000000;
         hole += region_size) {
        const windows::windows_process_t::reservation_t probe = p.reserve_virtual(region_size, hole);
        if (!probe.host)
            continue;
        p.free_virtual(hole);
        region = p.reserve_virtual(region_size, hole - region_size);
        if (region.host && region.end != hole) {
            p.free_virtual(region.address);
            region = {};
        }
    }
    if (!region.host) {
        std::fprintf(stderr, "The argument region cannot be had\n");
        std::abort();
    }
    places.hole = region.end;
    places.region = region.end - region_size;
    const size_t length = input.ConsumeIntegralInRange<uint16_t>(0, 0xFFFF);
    const bool at_end = input.ConsumeIntegralInRange<uint8_t>(0, 0xFF) & 1;
    const std::vector<uint8_t> fill = input.ConsumeBytes<uint8_t>(length);
    if (region.host && !fill.empty())
        std::memcpy(region.host + (places.region - region.address) + (at_end ? region_size - fill.size() : 0),
                    fill.data(), fill.size());
    places.freed = p.reserve_virtual(0x1000, 0).address;
    p.free_virtual(places.freed);
    places.read_only = world.stub_block;
    const windows::windows_process_t::reservation_t strings = p.reserve_virtual(0x1000, 0);
    for (uint32_t i = 0; i < sizeof(dictionary) / sizeof(*dictionary); ++i) {
        if (strings.host)
            std::strcpy(reinterpret_cast<char*>(strings.host) + 64 * i, dictionary[i]);
        places.strings.push_back(strings.address + 64 * i);
    }
    places.default_procedure = p.get_proc_address("user32.dll", "DefWindowProcA");
    places.reader = world.reader();
    for (uint32_t i = 0; i < places.stock.size(); ++i)
        places.stock[i] = world.environment().handle_table->stock_object(i).handle();
    return places;
}

uint32_t argument(FuzzedDataProvider& input, const places_t& places, const std::vector<uint32_t>& results)
{
    switch (argument_kind(input.ConsumeIntegralInRange<uint8_t>(0, uint8_t(argument_kind::count) - 1))) {
    case argument_kind::edge:
        return edge_values[input.ConsumeIntegralInRange<uint8_t>(0, 7)];
    case argument_kind::literal:
        return input.ConsumeIntegral<uint32_t>();
    case argument_kind::handle: {
        const uint8_t choice = input.ConsumeIntegral<uint8_t>();
        const uint8_t index = choice & 63;
        const uint32_t earlier = results.empty() ? 0 : results[index % results.size()];
        switch (handle_form(choice >> 6)) {
        case handle_form::result: return earlier;
        case handle_form::next_below: return earlier - 1;
        case handle_form::next_above: return earlier + 1;
        case handle_form::stock: return places.stock[index % places.stock.size()];
        }
        return 0;
    }
    case argument_kind::region:
        return places.region + input.ConsumeIntegralInRange<uint16_t>(0, 0xFFFF);
    case argument_kind::special: {
        const uint8_t choice = input.ConsumeIntegralInRange<uint8_t>(0, special_count - 1);
        switch (special_pointer(std::min<uint8_t>(choice, uint8_t(special_pointer::first_string)))) {
        case special_pointer::null: return 0;
        case special_pointer::hole: return places.hole;
        case special_pointer::freed: return places.freed;
        case special_pointer::read_only: return places.read_only;
        case special_pointer::first_string: return places.strings[choice - uint8_t(special_pointer::first_string)];
        }
        return 0;
    }
    case argument_kind::procedure:
        switch (procedure_kind(input.ConsumeIntegralInRange<uint8_t>(0, uint8_t(procedure_kind::count) - 1))) {
        case procedure_kind::default_window_procedure: return places.default_procedure;
        case procedure_kind::faulting: return places.hole;
        case procedure_kind::reader: return places.reader;
        case procedure_kind::count: break;
        }
        return 0;
    case argument_kind::count:
        break;
    }
    return 0;
}

// A field read through a null host pointer, as a faulty body would make it:
// the fault handler's crash path, not the sanitizer's null check.
uint32_t read_null_host_pointer()
{
    static volatile uintptr_t field_offset = 8;
    return *reinterpret_cast<volatile uint32_t*>(field_offset);
}

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%Xh", value);
    return text;
}

const char* outcome_name(outcome_t outcome)
{
    switch (outcome) {
    case outcome_t::returned: return "returned";
    case outcome_t::fault: return "fault";
    case outcome_t::blocked: return "blocked";
    case outcome_t::fatal: return "fatal stop";
    }
    return "";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    harness_t& h = harness();
    h.program = fs_test::read_host_file(VELMOX_API_FIXTURE);
    h.trace = std::getenv("VELMOX_API_TRACE") && std::strcmp(std::getenv("VELMOX_API_TRACE"), "1") == 0;
    h.harness_rows = std::getenv("VELMOX_API_HARNESS_ROWS") != nullptr;
    h.rows_file = std::getenv("VELMOX_API_ROWS");
    if (h.rows_file)
        std::atexit(write_rows_file);
    // Guest accesses to holes become the guest's page faults; any other
    // fault ends in abort(), which libFuzzer reports with the input.
    i386::set_crash_hook(crash);
    i386::install_host_fault_handler();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    harness_t& h = harness();
    FuzzedDataProvider input(data, size);
    api_world_t world(h.program);
    if (!world.ready) {
        std::fprintf(stderr, "The spinning program did not start: %s\n", world.host.fatal.c_str());
        std::abort();
    }
    const places_t places = make_places(world, input);
    std::vector<uint32_t> results;
    const uint16_t row_count = uint16_t(h.rows.size() + h.harness_rows);
    for (uint32_t call = 0; call < max_calls && input.remaining_bytes() > 0; ++call) {
        const uint16_t number = input.ConsumeIntegralInRange<uint16_t>(0, row_count - 1);
        if (number == h.rows.size()) {
            if (h.trace)
                std::fprintf(stderr, "harness.read_null()\n");
            results.push_back(read_null_host_pointer());
            continue;
        }
        const call_row_t& row = h.rows[number];
        // The rows the caller pops take their words as the table gives
        // them, and a few more for the variadic ones.
        const uint32_t words = row.entry->args + (row.caller_pops ? 4 : 0);
        std::vector<uint32_t> arguments;
        for (uint32_t i = 0; i < words; ++i)
            arguments.push_back(argument(input, places, results));
        uint32_t result = 0;
        row_counts_t& counts = h.counts[number];
        ++counts.calls;
        const outcome_t outcome = world.call(row.index, arguments, &result);
        if (h.trace) {
            // One line a call, after what the call printed itself.
            std::string line = std::string(row.group) + " " + row.entry->name + "(";
            for (size_t i = 0; i < arguments.size(); ++i)
                line += (i ? ", " : "") + hex(arguments[i]);
            line += ")";
            if (outcome == outcome_t::returned)
                line += " = " + hex(result);
            else if (outcome == outcome_t::fault)
                line += ": fault " + hex(world.last_fault_code());
            else if (outcome == outcome_t::fatal)
                line += ": fatal stop: " + world.stop_text;
            else
                line += std::string(": ") + outcome_name(outcome);
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        switch (outcome) {
        case outcome_t::returned: ++counts.returns, results.push_back(result); break;
        case outcome_t::fault: ++counts.faults; break;
        case outcome_t::fatal: ++counts.fatal; return 0;
        case outcome_t::blocked: ++counts.blocks; return 0;
        }
    }
    return 0;
}
