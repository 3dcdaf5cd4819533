// Calls the Windows API rows on the real dispatch road with arguments from
// the input: per input a child process of one machine and spinning program
// made at the first input, then up to 64 calls. Built twice: over a 32-bit
// program with the DLL rows and the COM methods (through their interfaces'
// vtables), and with VELMOX_API16 over
// a kit-made 16-bit program with the 16-bit module rows, whose arguments
// are words, last argument first, and whose pointers are far pointers over
// LDT selectors. Guest exceptions, error returns and the fatal stop of an
// unimplemented path are fine; a host crash, a sanitizer report, a hang or
// a large host allocation is a fault. A call that does not come back to
// the spinner within its ticks ends the input as blocked, as does the end
// of the game's process.
//
// VELMOX_API_TRACE=1 prints each call and its outcome; VELMOX_API_ROWS=file
// writes, at exit, per row the calls, returns, faults, fatal stops and
// blocks, and per table how many rows came back to the spinner (returned
// or faulted). VELMOX_API_HARNESS_ROWS=1
// adds the harness's own rows after the table's: one reads a null host
// pointer, the harness test's crash, and one leaks host objects.

#include "tests/windows/api/api_input.h"
#include "tests/windows/api/api_rows.h"
#include "tests/windows/api/api_world.h"
#include "tests/windows/api/child_runs.h"

#include "cpu/host_fault.h"
#include "lib/cothread.h"
#include "windows/core/ldt.h"

#ifdef VELMOX_API16
#include "tests/windows/ne_kit/assembled.h"

#include "programs/api16_data.h"
#include "programs/api16_world.h"
#endif

#include <fuzzer/FuzzedDataProvider.h>
#include <sanitizer/lsan_interface.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace windows_api_fuzz;

#ifdef VELMOX_API16
constexpr bool bits16 = true;
#else
constexpr bool bits16 = false;
#endif

struct row_counts_t {
    uint32_t calls = 0, returns = 0, faults = 0, fatal = 0, blocks = 0;
};

struct harness_t {
    std::vector<call_row_t> rows = bits16 ? call_rows16() : call_rows();
    // Shared with the inputs' child processes.
    row_counts_t* counts = shared_array<row_counts_t>(rows.size());
    std::vector<const char*> interfaces = windows_api_fuzz::interfaces();
    std::string program;
    bool trace = false;
    bool harness_rows = false;
    const char* rows_file = nullptr;
    input_limits_t limits;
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
    struct tally_t {
        const char* name;
        uint32_t reached = 0, rows = 0;
    };
    tally_t tallies[] = {{bits16 ? "api_table16" : "api_table32"}, {"com_api_table"}};
    for (size_t i = 0; i < h.rows.size(); ++i) {
        const row_counts_t& c = h.counts[i];
        std::fprintf(out, "%s %s: calls %u, returns %u, faults %u, fatal stops %u, blocks %u\n", h.rows[i].group,
                     h.rows[i].entry->name, c.calls, c.returns, c.faults, c.fatal, c.blocks);
        tally_t& tally = tallies[h.rows[i].table == table_t::com];
        ++tally.rows;
        tally.reached += c.returns + c.faults > 0;
    }
    for (const tally_t& tally : tallies)
        if (tally.rows)
            std::fprintf(out, "%s returned: %u of %u rows (%.1f %%)\n", tally.name, tally.reached, tally.rows,
                     100.0 * tally.reached / double(tally.rows));
    const uint32_t reached = tallies[0].reached + tallies[1].reached;
    std::fprintf(out, "returned: %u of %zu rows (%.1f %%)\n", reached, h.rows.size(),
                 100.0 * reached / double(h.rows.size()));
    std::fclose(out);
}

[[noreturn]] void crash(const siginfo_t*, const void*) { std::abort(); }

// The guest addresses the arguments point at, made per input.
constexpr uint32_t region_bottom = 0x100000;
constexpr uint32_t forged_objects = 256;

struct places_t {
    // Guest addresses, or far pointers in a 16-bit process.
    uint32_t region = 0, hole = 0, freed = 0, read_only = 0;
    // The region's guest address, for the harness's own reads, and its
    // host bytes.
    uint32_t region_address = 0;
    uint8_t* region_host = nullptr;
    std::vector<uint32_t> strings;
    std::array<uint32_t, size_t(procedure_kind::count)> procedures{};
    std::array<uint32_t, 20> stock{};
    std::vector<uint32_t> closed, other_type;
    // Guest COM objects the harness writes, one per argument, round the
    // block.
    uint32_t forged = 0;
    mutable uint32_t next_forged = 0;
};

// A call the harness makes itself before the input's, for its handles.
uint32_t prepare(api_world_t& world, const char* group, const char* name, std::vector<uint32_t> arguments)
{
    const harness_t& h = harness();
    const uint16_t number = row_number(h.rows, group, name);
    uint32_t result = 0;
    if (number == h.rows.size() ||
        world.call(world.entry_of(h.rows[number]), arguments, &result) != outcome_t::returned) {
        std::fprintf(stderr, "The harness's call of %s failed\n", name);
        std::abort();
    }
    return result;
}

// The places every input shares, made once in the world the inputs' child
// processes start from.
places_t make_places(api_world_t& world)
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
    places.region_address = places.region;
    // In a 16-bit process the pointers are far: the region and the strings
    // each have a data selector, and the hole is the region's last word,
    // whose dword read passes the limit.
    const auto far_base = [&](uint32_t base, uint32_t size) {
        return uint32_t(windows::ldt_t(p.descriptor_tables).allocate(base, size, false)) << 16;
    };
    if constexpr (bits16) {
        places.region = far_base(places.region, region_size);
        places.hole = places.region | 0xFFFE;
    }
    places.region_host = region.host + (places.region_address - region.address);
    places.freed = p.reserve_virtual(0x1000, 0).address;
    p.free_virtual(places.freed);
    places.read_only = world.stub_block;
    const windows::windows_process_t::reservation_t strings = p.reserve_virtual(0x1000, 0);
    const uint32_t strings_base = bits16 ? far_base(strings.address, 0x1000) : strings.address;
    if constexpr (bits16)
        places.freed = far_base(places.freed, 0x1000);
    for (uint32_t i = 0; i < sizeof(dictionary) / sizeof(*dictionary); ++i) {
        if (strings.host)
            std::strcpy(reinterpret_cast<char*>(strings.host) + 64 * i, dictionary[i]);
        places.strings.push_back(strings_base + 64 * i);
    }
    for (uint32_t i = 0; i < places.stock.size(); ++i)
        places.stock[i] = world.environment().handle_table->stock_object(i).handle();
    places.procedures[size_t(procedure_kind::faulting)] = places.hole;
    if constexpr (bits16) {
        // The 16-bit program has no procedures of its own.
        places.procedures.fill(p.get_proc_address("USER.EXE", "DEFWINDOWPROC"));
        places.procedures[size_t(procedure_kind::faulting)] = places.hole;
        const uint32_t brush = prepare(world, "GDI.EXE", "CREATESOLIDBRUSH", {0xFF, 0});
        const uint32_t memory = prepare(world, "KERNEL.EXE", "GLOBALALLOC", {0x100, 0, 0x42});
        places.other_type = {prepare(world, "USER.EXE", "GETDC", {0}), brush, memory,
                             prepare(world, "KERNEL.EXE", "GETCURRENTTASK", {})};
        const uint32_t closed_brush = prepare(world, "GDI.EXE", "CREATESOLIDBRUSH", {0xFF00, 0});
        prepare(world, "GDI.EXE", "DELETEOBJECT", {closed_brush});
        const uint32_t closed_memory = prepare(world, "KERNEL.EXE", "GLOBALALLOC", {0x100, 0, 0x42});
        prepare(world, "KERNEL.EXE", "GLOBALFREE", {closed_memory});
        places.closed = {closed_brush, closed_memory};
        return places;
    }
    places.forged = p.reserve_virtual(12 * forged_objects, 0).address;
    places.procedures[size_t(procedure_kind::default_window_procedure)] =
        p.get_proc_address("user32.dll", "DefWindowProcA");
    for (uint32_t kind = uint32_t(procedure_kind::reader); kind < uint32_t(procedure_kind::count); ++kind)
        places.procedures[kind] = world.procedure(kind - uint32_t(procedure_kind::reader));

    const uint32_t event = prepare(world, "kernel32.dll", "CreateEventA", {0, 1, 0, 0});
    const uint32_t brush = prepare(world, "gdi32.dll", "CreateSolidBrush", {0xFF});
    places.other_type = {event, prepare(world, "user32.dll", "GetDesktopWindow", {}),
                         prepare(world, "user32.dll", "GetDC", {0}),
                         prepare(world, "kernel32.dll", "HeapCreate", {0, 0x1000, 0}), brush};
    const uint32_t closed_event = prepare(world, "kernel32.dll", "CreateEventA", {0, 1, 0, 0});
    prepare(world, "kernel32.dll", "CloseHandle", {closed_event});
    const uint32_t window = prepare(world, "user32.dll", "CreateWindowExA",
                                    {0, places.strings[4], 0, 0, 0, 0, 10, 10, 0, 0, 0, 0});
    prepare(world, "user32.dll", "DestroyWindow", {window});
    const uint32_t closed_brush = prepare(world, "gdi32.dll", "CreateSolidBrush", {0xFF00});
    prepare(world, "gdi32.dll", "DeleteObject", {closed_brush});
    places.closed = {closed_event, window, closed_brush};
    return places;
}

uint32_t handle_value(uint8_t choice, const places_t& places, const std::vector<uint32_t>& results)
{
    const uint8_t index = choice & 31;
    const uint32_t earlier = results.empty() ? 0 : results[index % results.size()];
    switch (handle_form(choice >> 5)) {
    case handle_form::result: return earlier;
    case handle_form::next_below: return earlier - 1;
    case handle_form::next_above: return earlier + 1;
    case handle_form::stock: return places.stock[index % places.stock.size()];
    case handle_form::closed: return places.closed[index % places.closed.size()];
    case handle_form::other_type: return places.other_type[index % places.other_type.size()];
    case handle_form::process_above: return earlier + process_bits_step;
    case handle_form::process_below: return earlier - process_bits_step;
    }
    return 0;
}

struct call_t {
    const call_row_t* row = nullptr;
    uint16_t number = 0;
    std::vector<uint32_t> arguments;
};

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%Xh", value);
    return text;
}

std::string call_text(const call_t& call)
{
    std::string line = std::string(call.row->group) + " " + call.row->entry->name + "(";
    for (size_t i = 0; i < call.arguments.size(); ++i)
        line += (i ? ", " : "") + hex(call.arguments[i]);
    return line + ")";
}

call_t read_arguments(FuzzedDataProvider& input, api_world_t& world, const places_t& places,
                      const std::vector<uint32_t>& results, uint16_t number, bool nested);

uint32_t argument_value(FuzzedDataProvider& input, api_world_t& world, const places_t& places,
                        const std::vector<uint32_t>& results, bool nested, bool& pointer)
{
    pointer = true;
    switch (argument_kind(input.ConsumeIntegralInRange<uint8_t>(0, uint8_t(argument_kind::count) - 1))) {
    case argument_kind::edge:
        pointer = false;
        return edge_values[input.ConsumeIntegralInRange<uint8_t>(0, 7)];
    case argument_kind::literal:
        pointer = false;
        return bits16 ? input.ConsumeIntegral<uint16_t>() : input.ConsumeIntegral<uint32_t>();
    case argument_kind::handle:
        pointer = false;
        return handle_value(input.ConsumeIntegral<uint8_t>(), places, results);
    case argument_kind::region:
        return places.region + input.ConsumeIntegralInRange<uint16_t>(0, 0xFFFF);
    case argument_kind::written:
        pointer = false;
        return world.read32(places.region_address + input.ConsumeIntegralInRange<uint16_t>(0, 0xFFFF));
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
    case argument_kind::procedure: {
        procedure_kind kind =
            procedure_kind(input.ConsumeIntegralInRange<uint8_t>(0, uint8_t(procedure_kind::count) - 1));
        if (kind == procedure_kind::reentrant) {
            // One level only: a nested call's own re-entrant procedure is
            // the default window procedure.
            if (nested)
                kind = procedure_kind::default_window_procedure;
            else if (input.remaining_bytes() > 0) {
                const uint16_t number = input.ConsumeIntegralInRange<uint16_t>(0, uint16_t(harness().rows.size() - 1));
                const call_t inner = read_arguments(input, world, places, results, number, true);
                std::vector<uint32_t> words = inner.arguments;
                words.resize(std::min<size_t>(words.size(), nested_words));
                world.set_nested_call(world.entry_of(*inner.row), words);
                ++harness().counts[inner.number].calls;
                if (harness().trace)
                    std::fprintf(stderr, "nested: %s\n", call_text(inner).c_str());
            }
        }
        return places.procedures[size_t(kind)];
    }
    case argument_kind::com_object: {
        const harness_t& h = harness();
        const char* name = h.interfaces[input.ConsumeIntegralInRange<uint8_t>(0, uint8_t(h.interfaces.size() - 1))];
        if (bits16) {
            input.ConsumeIntegral<uint8_t>();
            return 0;
        }
        const uint32_t object = places.forged + 12 * (places.next_forged++ % forged_objects);
        const uint32_t handle = handle_value(input.ConsumeIntegral<uint8_t>(), places, results);
        const uint32_t words[3] = {world.vtable_of(name), handle, 0};
        world.write(object, words, sizeof(words));
        return object;
    }
    case argument_kind::count:
        break;
    }
    return 0;
}

// An argument's words: a dword, or in a 16-bit process a word, or a far
// pointer's offset and selector.
void argument(FuzzedDataProvider& input, api_world_t& world, const places_t& places,
              const std::vector<uint32_t>& results, bool nested, std::vector<uint32_t>& words)
{
    bool pointer = false;
    const uint32_t value = argument_value(input, world, places, results, nested, pointer);
    if (!bits16) {
        words.push_back(value);
        return;
    }
    words.push_back(value & 0xFFFF);
    if (pointer)
        words.push_back(value >> 16);
}

// The row's argument words from the input.
call_t read_arguments(FuzzedDataProvider& input, api_world_t& world, const places_t& places,
                      const std::vector<uint32_t>& results, uint16_t number, bool nested)
{
    const harness_t& h = harness();
    call_t call;
    call.number = number;
    call.row = &h.rows[call.number];
    // The rows the caller pops take their words as the table gives them,
    // and a few more for the variadic ones.
    const uint32_t words = call.row->entry->args + (call.row->caller_pops ? 4 : 0);
    while (call.arguments.size() < words)
        argument(input, world, places, results, nested, call.arguments);
    call.arguments.resize(words);
    return call;
}

// The region's fill, at its start or ending at its end: the input's first
// bytes.
void fill_region(const places_t& places, FuzzedDataProvider& input)
{
    const size_t length = input.ConsumeIntegralInRange<uint16_t>(0, 0xFFFF);
    const bool at_end = input.ConsumeIntegralInRange<uint8_t>(0, 0xFF) & 1;
    const std::vector<uint8_t> fill = input.ConsumeBytes<uint8_t>(length);
    if (!fill.empty())
        std::memcpy(places.region_host + (at_end ? region_size - fill.size() : 0), fill.data(), fill.size());
}

// A field read through a null host pointer, as a faulty body would make it:
// the fault handler's crash path, not the sanitizer's null check.
uint32_t read_null_host_pointer()
{
    static volatile uintptr_t field_offset = 8;
    return *reinterpret_cast<volatile uint32_t*>(field_offset);
}

// Objects a faulty body made and lost: several, since a stale copy of a
// pointer on the stack hides its object from the leak check.
uint32_t leak_host_objects()
{
    uint32_t sum = 0;
    for (uint32_t i = 0; i < 8; ++i)
        sum += (*new std::vector<uint32_t>(16, i))[0];
    return sum;
}

// The cothreads' stacks are mappings the leak check does not scan, and a
// call that blocks keeps the only pointers to some of its objects there:
// each suspended one is scanned from its saved stack pointer up, a running
// one whole.
void scan_cothread_stacks(const api_world_t& world)
{
    const zul::cothread_manager_t& cothreads = world.cothreads();
    for (const auto& cothread : cothreads.cothreads) {
        if (!cothread->stack)
            continue;
        const auto* bottom = reinterpret_cast<const uint8_t*>(cothread->stack);
        const auto* top = bottom + 8 * cothread->stack_words;
        const auto* live = reinterpret_cast<const uint8_t*>(cothread->saved_sp);
        if (cothread.get() == cothreads.current || live < bottom || live >= top)
            live = bottom;
        __lsan_register_root_region(live, size_t(top - live));
    }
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

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    harness_t& h = harness();
    h.limits = input_limits_t::from_arguments(*argc, *argv);
#ifdef VELMOX_API16
    // A code segment started at 1:0000 and automatic data with a stack
    // roomy enough for the widest call's words.
    ne_kit::module_t module;
    module.name = "API16";
    module.segments = {ne_kit::assembled(programs::api16_world),
                       ne_kit::assembled(programs::api16_data, ne_kit::segment_t::data, 0x800)};
    module.data_segment = 2;
    module.stack_size = 0x4000;
    module.heap_size = 0x400;
    module.cs_ip = 0x00010000;
    const std::vector<uint8_t> program = module.build();
    h.program.assign(program.begin(), program.end());
#else
    h.program = fs_test::read_host_file(VELMOX_API_FIXTURE);
#endif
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

namespace {

// The world and places the inputs start from, made at the first input.
struct prepared_t {
    std::unique_ptr<api_world_t> world;
    places_t places;
    child_runs_t runs{harness().limits};
};

prepared_t& prepared()
{
    static prepared_t* instance = [] {
        // Kept for the whole run, and partly reachable only through guest
        // memory and cothread stacks, which the leak checks do not scan.
        __lsan::ScopedDisabler kept;
        auto* made = new prepared_t;
        made->world = std::make_unique<api_world_t>(harness().program);
        if (!made->world->ready) {
            std::fprintf(stderr, "The spinning program did not start: %s\n", made->world->host.fatal.c_str());
            std::abort();
        }
        made->places = make_places(*made->world);
        return made;
    }();
    return *instance;
}

void run_input(api_world_t& world, const places_t& places, FuzzedDataProvider& input)
{
    harness_t& h = harness();
    fill_region(places, input);
    std::vector<uint32_t> results;
    const uint16_t row_count = uint16_t(h.rows.size() + (h.harness_rows ? 2 : 0));
    for (uint32_t number = 0; number < max_calls && input.remaining_bytes() > 0; ++number) {
        // The harness's own rows come after the table's.
        const uint16_t row = input.ConsumeIntegralInRange<uint16_t>(0, row_count - 1);
        if (row >= h.rows.size()) {
            const bool read = row == h.rows.size();
            if (h.trace)
                std::fprintf(stderr, "%s\n", read ? "harness.read_null()" : "harness.leak()");
            results.push_back(read ? read_null_host_pointer() : leak_host_objects());
            continue;
        }
        const call_t call = read_arguments(input, world, places, results, row, false);
        uint32_t result = 0;
        row_counts_t& counts = h.counts[call.number];
        ++counts.calls;
        const outcome_t outcome = world.call(world.entry_of(*call.row), call.arguments, &result);
        if (h.trace) {
            // One line a call, after what the call printed itself.
            std::string line = call_text(call);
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
        case outcome_t::fatal: ++counts.fatal; return;
        case outcome_t::blocked: ++counts.blocks; return;
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    prepared_t& start = prepared();
    start.runs.run(data, size, [&] {
        FuzzedDataProvider input(data, size);
        run_input(*start.world, start.places, input);
        scan_cothread_stacks(*start.world);
    });
    return 0;
}
