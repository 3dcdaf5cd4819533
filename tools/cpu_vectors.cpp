#include "tools/cpu_vectors.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cpu/i386.h"
#include "lib/exception.h"
#include "lib/json_reader.h"

namespace velmox_vectors {

namespace {

using i386::i386_t;

constexpr uint32_t ram_size = 16u << 20;
constexpr uint32_t step_limit = 1'000'000;
constexpr uint32_t step_slice = 10'000;


// --- Reading. ---

[[noreturn]] void damaged(json_reader_t& reader, const char* what) { throw zul::parse_error_t(reader, what); }

json_item_t step(json_reader_t& reader)
{
    const json_item_t item = reader.next();
    if (item == json_item_t::end)
        damaged(reader, "Unexpected end of data");
    return item;
}

void skip_value(json_reader_t& reader)
{
    if (reader.type != json_item_t::object_begin && reader.type != json_item_t::array_begin)
        return;
    for (int depth = 1; depth > 0;) {
        const json_item_t item = step(reader);
        depth += item == json_item_t::object_begin || item == json_item_t::array_begin;
        depth -= item == json_item_t::object_end || item == json_item_t::array_end;
    }
}

uint32_t read_number(json_reader_t& reader)
{
    if (reader.type != json_item_t::number || reader.number < 0 || reader.number > 4294967295.0)
        damaged(reader, "Expected a number");
    return uint32_t(reader.number);
}

void read_state(json_reader_t& reader, vector_state_t& state)
{
    if (reader.type != json_item_t::object_begin)
        damaged(reader, "Expected a state object");
    for (json_item_t item = step(reader); item != json_item_t::object_end; item = step(reader)) {
        if (reader.name == "regs" && item == json_item_t::object_begin) {
            for (item = step(reader); item != json_item_t::object_end; item = step(reader)) {
                std::string name(reader.name);
                state.regs[name] = read_number(reader);
            }
        } else if (reader.name == "ram" && item == json_item_t::array_begin) {
            for (item = step(reader); item != json_item_t::array_end; item = step(reader)) {
                if (item != json_item_t::array_begin)
                    damaged(reader, "Expected an [address, byte] pair");
                step(reader);
                const uint32_t address = read_number(reader);
                step(reader);
                const uint32_t value = read_number(reader);
                if (step(reader) != json_item_t::array_end || value > 0xFF || address >= ram_size)
                    damaged(reader, "Bad [address, byte] pair");
                state.ram.emplace_back(address, uint8_t(value));
            }
        } else {
            skip_value(reader);
        }
    }
}

void read_exception(json_reader_t& reader, vector_test_t& test)
{
    for (json_item_t item = step(reader); item != json_item_t::object_end; item = step(reader)) {
        if (reader.name == "flag_address" && item == json_item_t::number) {
            const uint32_t address = read_number(reader);
            if (address >= ram_size - 1)
                damaged(reader, "Bad flag address");
            test.flag_address = address;
        } else {
            skip_value(reader);
        }
    }
}

// Byte `byte` of the FLAGS word a recorded exception pushed: at SS:(SP - 2)
// of the initial state, where the recorded address is one byte low for an
// odd SP; the recorded address where the state lacks SS or SP.
uint32_t pushed_flags_byte(const vector_test_t& test, uint32_t byte)
{
    const auto ss = test.initial.regs.find("ss"), sp = test.initial.regs.find("sp");
    if (ss == test.initial.regs.end() || sp == test.initial.regs.end())
        return *test.flag_address + byte;
    return ss->second * 16 + ((sp->second - 2 + byte) & 0xFFFF);
}

// --- Registers by name. ---

enum class kind_t { reg16, reg32, segment, ip, flags };

struct register_name_t {
    const char* name;
    kind_t kind;
    unsigned index;
};

constexpr register_name_t register_names[] = {
    {"ax", kind_t::reg16, i386::EAX},  {"cx", kind_t::reg16, i386::ECX},  {"dx", kind_t::reg16, i386::EDX},
    {"bx", kind_t::reg16, i386::EBX},  {"sp", kind_t::reg16, i386::ESP},  {"bp", kind_t::reg16, i386::EBP},
    {"si", kind_t::reg16, i386::ESI},  {"di", kind_t::reg16, i386::EDI},  {"eax", kind_t::reg32, i386::EAX},
    {"ecx", kind_t::reg32, i386::ECX}, {"edx", kind_t::reg32, i386::EDX}, {"ebx", kind_t::reg32, i386::EBX},
    {"esp", kind_t::reg32, i386::ESP}, {"ebp", kind_t::reg32, i386::EBP}, {"esi", kind_t::reg32, i386::ESI},
    {"edi", kind_t::reg32, i386::EDI}, {"es", kind_t::segment, i386::ES}, {"cs", kind_t::segment, i386::CS},
    {"ss", kind_t::segment, i386::SS}, {"ds", kind_t::segment, i386::DS}, {"fs", kind_t::segment, i386::FS},
    {"gs", kind_t::segment, i386::GS}, {"ip", kind_t::ip, 16},           {"eip", kind_t::ip, 32},
    {"flags", kind_t::flags, 16},      {"eflags", kind_t::flags, 32},
};

const register_name_t* find_register(const std::string& name)
{
    for (const register_name_t& r : register_names)
        if (name == r.name)
            return &r;
    return nullptr;
}

void set_register(i386_t& cpu, const register_name_t& r, uint32_t value)
{
    switch (r.kind) {
    case kind_t::reg16: cpu.regs[r.index] = (cpu.regs[r.index] & 0xFFFF0000) | (value & 0xFFFF); break;
    case kind_t::reg32: cpu.regs[r.index] = value; break;
    case kind_t::segment: cpu.seg[r.index].load_real(uint16_t(value)); break;
    case kind_t::ip: cpu.eip = r.index == 16 ? value & 0xFFFF : value; break;
    case kind_t::flags:
        // The recorded 80286 holds FLAGS bits 12-15 at 0 in real mode.
        if (r.index == 16)
            cpu.set_flags16(uint16_t(value & 0x0FFF));
        else
            cpu.set_eflags(value & ~0xF000u);
        break;
    }
}

uint32_t get_register(const i386_t& cpu, const register_name_t& r)
{
    switch (r.kind) {
    case kind_t::reg16: return cpu.regs[r.index] & 0xFFFF;
    case kind_t::reg32: return cpu.regs[r.index];
    case kind_t::segment: return cpu.seg[r.index].selector;
    case kind_t::ip: return r.index == 16 ? cpu.eip & 0xFFFF : cpu.eip;
    case kind_t::flags: return r.index == 16 ? cpu.get_flags16() : cpu.get_eflags();
    }
    return 0;
}

std::string hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%Xh", value);
    return text;
}

} // namespace

std::vector<vector_test_t> read_tests(const std::string& text)
{
    const std::string document = "{\"tests\":" + text + "}";
    json_reader_t reader(document.data(), document.size());
    std::vector<vector_test_t> tests;
    if (reader.begin_document() != json_item_t::array_begin || reader.name != "tests")
        damaged(reader, "Expected an array of tests");
    for (json_item_t item = step(reader); item != json_item_t::array_end; item = step(reader)) {
        if (item != json_item_t::object_begin)
            damaged(reader, "Expected a test object");
        vector_test_t test;
        for (item = step(reader); item != json_item_t::object_end; item = step(reader)) {
            if (reader.name == "name" && item == json_item_t::string)
                test.name = reader.text;
            else if (reader.name == "idx" && item == json_item_t::number)
                test.idx = read_number(reader);
            else if (reader.name == "exception" && item == json_item_t::object_begin)
                read_exception(reader, test);
            else if (reader.name == "initial")
                read_state(reader, test.initial);
            else if (reader.name == "final")
                read_state(reader, test.final);
            else
                skip_value(reader);
        }
        tests.push_back(std::move(test));
    }
    return tests;
}

// The CPU's machine: HLT ends a test; everything else keeps the bare
// interface's behaviour, so an unimplemented service stops the run.
struct runner_t::machine_t : i386::i386_interface_t {
    struct cpu_deleter_t {
        void operator()(i386_t* cpu) const { i386_t::destroy(cpu); }
    };
    std::unique_ptr<i386_t, cpu_deleter_t> cpu;
    bool halted = false;

    void fatal_error(const char* format, ...) override __attribute__((format(printf, 2, 3)))
    {
        zul::string_t<char> text;
        va_list args;
        va_start(args, format);
        text.append_vformat(format, args);
        va_end(args);
        throw zul::string_exception_t(std::string_view(text));
    }
    void hlt() override
    {
        halted = true;
        cpu->eip++;
        cpu->keep_running = 0;
    }
    void make_cpu() { cpu.reset(i386_t::create(this, ram_size, false)); }
};

runner_t::runner_t(const options_t& options) : options(options), machine(std::make_unique<machine_t>())
{
    machine->make_cpu();
}

runner_t::~runner_t() = default;

file_result_t runner_t::run_text(const std::string& form, const std::string& text)
{
    file_result_t result;
    std::vector<vector_test_t> tests;
    try {
        tests = read_tests(text);
    } catch (const std::exception& error) {
        result.failed = 1;
        result.mismatches.push_back(error.what());
        return result;
    }
    const auto mask_entry = options.form_masks.find(form);
    const uint32_t flags_mask = mask_entry != options.form_masks.end() ? mask_entry->second : options.default_mask;
    const auto skip_entry = options.skips.find(form);

    result.tests = unsigned(tests.size());
    for (const vector_test_t& test : tests) {
        if (skip_entry != options.skips.end()) {
            const auto reason = skip_entry->second.find(test.idx);
            if (reason != skip_entry->second.end()) {
                result.skipped.push_back(test.name + " [" + std::to_string(test.idx) + "]: " + reason->second);
                continue;
            }
        }
        if (options.fresh)
            machine->make_cpu();
        i386_t& cpu = *machine->cpu;
        cpu.registers().reset();
        cpu.pending_vector = cpu.pending_error = 0;
        cpu.int_shadow = 0;
        cpu.intr_line = 0;
        cpu.error_text.clear();
        std::vector<std::string> problems;
        std::map<std::string, uint32_t> expected;
        for (const auto& [name, value] : test.initial.regs) {
            const register_name_t* r = find_register(name);
            if (!r) {
                problems.push_back("unknown register " + name);
                continue;
            }
            set_register(cpu, *r, value);
            expected[name] = value;
        }
        for (const auto& [name, value] : test.final.regs)
            expected[name] = value;
        cpu.select_handler_table();
        for (const auto& [address, value] : test.initial.ram)
            cpu.ram[address] = value;
        cpu.flush_tlb();

        machine->halted = false;
        try {
            // In slices, so that a pending error text ends the test soon.
            for (uint32_t run = 0; run < step_limit && !machine->halted; run += step_slice)
                cpu.execute_inner<0>(step_slice);
        } catch (const std::exception& error) {
            problems.push_back(std::string("stopped: ") + error.what());
        }
        if (problems.empty() && !machine->halted)
            problems.push_back("no HLT within " + std::to_string(step_limit) + " instructions");
        if (problems.empty()) {
            for (const auto& [name, value] : expected) {
                const register_name_t* r = find_register(name);
                const uint32_t mask = r->kind == kind_t::flags ? ~flags_mask : 0xFFFFFFFF;
                const uint32_t actual = get_register(cpu, *r);
                if ((actual ^ value) & mask)
                    problems.push_back(name + " " + hex(actual) + ", expected " + hex(value));
            }
            for (const auto& [address, value] : test.final.ram) {
                // The pushed FLAGS word is compared under the form's mask.
                uint8_t mask = 0xFF;
                for (uint32_t byte = 0; byte < 2; byte++)
                    if (test.flag_address && address == pushed_flags_byte(test, byte))
                        mask = uint8_t(~flags_mask >> (8 * byte));
                if ((cpu.ram[address] ^ value) & mask)
                    problems.push_back("RAM " + hex(address) + " " + hex(cpu.ram[address]) + ", expected " +
                                       hex(value));
            }
        }
        // The next test finds zeroed RAM wherever this one wrote.
        for (const auto& [address, value] : test.initial.ram)
            cpu.ram[address] = 0;
        for (const auto& [address, value] : test.final.ram)
            cpu.ram[address] = 0;

        if (problems.empty()) {
            result.passed++;
            continue;
        }
        result.failed++;
        std::string line = test.name + ":";
        for (const std::string& problem : problems)
            line += " " + problem + ";";
        line.pop_back();
        result.mismatches.push_back(line);
    }
    return result;
}

file_result_t runner_t::run_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        file_result_t result;
        result.failed = 1;
        result.mismatches.push_back("cannot read " + path);
        return result;
    }
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return run_text(std::filesystem::path(path).stem().string(), bytes.str());
}

bool read_mask_file(const std::string& path, options_t& options, std::string& error)
{
    std::ifstream file(path);
    if (!file) {
        error = "cannot read mask file " + path;
        return false;
    }
    std::string line;
    for (unsigned number = 1; std::getline(file, line); number++) {
        // Only a whole line is a comment: a reason may name an exception
        // such as #GP.
        const size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos || line[first] == '#')
            continue;
        std::istringstream fields(line);
        std::string form, mask;
        fields >> form;
        char* end = nullptr;
        if ((fields >> mask) && mask == "skip") {
            std::string idx, reason;
            const unsigned long value = (fields >> idx) ? std::strtoul(idx.c_str(), &end, 10) : 0;
            std::getline(fields >> std::ws, reason);
            if (!end || *end || value > 0xFFFFFFFF || reason.empty()) {
                error = path + ":" + std::to_string(number) + ": expected FORM skip IDX reason";
                return false;
            }
            options.skips[form][uint32_t(value)] = reason;
            continue;
        }
        fields.clear();
        fields.str(line);
        fields >> form;
        const unsigned long value = (fields >> mask) ? std::strtoul(mask.c_str(), &end, 16) : 0;
        if (!end || *end || value > 0xFFFFFFFF) {
            error = path + ":" + std::to_string(number) + ": expected FORM HEX reason";
            return false;
        }
        options.form_masks[form] = uint32_t(value);
    }
    return true;
}

int run_command_line(int argc, char** argv)
{
    options_t options;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; i++) {
        const std::string arg = argv[i];
        if (arg == "--fresh") {
            options.fresh = true;
        } else if (arg == "-v") {
            options.verbose = true;
        } else if ((arg == "--mask" || arg == "--mask-file") && i + 1 < argc) {
            const std::string value = argv[++i];
            std::string error;
            if (arg == "--mask-file") {
                if (!read_mask_file(value, options, error)) {
                    std::fprintf(stderr, "%s\n", error.c_str());
                    return 2;
                }
                continue;
            }
            const size_t equals = value.find('=');
            char* end = nullptr;
            const unsigned long mask = std::strtoul(value.c_str() + (equals == std::string::npos ? 0 : equals + 1), &end, 16);
            if (*end || mask > 0xFFFFFFFF) {
                std::fprintf(stderr, "Bad mask '%s'\n", value.c_str());
                return 2;
            }
            if (equals == std::string::npos)
                options.default_mask = uint32_t(mask);
            else
                options.form_masks[value.substr(0, equals)] = uint32_t(mask);
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "Unknown option '%s'\n", arg.c_str());
            return 2;
        } else {
            paths.push_back(arg);
        }
    }
    if (paths.empty()) {
        std::fprintf(stderr, "usage: velmox-vectors [--fresh] [-v] [--mask [FORM=]HEX] [--mask-file PATH] FILE|FOLDER...\n");
        return 2;
    }
    // A file or folder that holds no test ran nothing: that is a failure
    // too, so that a wrong path or an emptied file cannot pass.
    bool empty = false;
    std::vector<std::string> files;
    for (const std::string& path : paths) {
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            std::vector<std::string> found;
            for (const auto& entry : std::filesystem::directory_iterator(path, error))
                if (entry.path().extension() == ".json")
                    found.push_back(entry.path().string());
            if (found.empty()) {
                std::printf("no tests in %s\n", path.c_str());
                empty = true;
            }
            std::sort(found.begin(), found.end());
            files.insert(files.end(), found.begin(), found.end());
        } else {
            files.push_back(path);
        }
    }
    runner_t runner(options);
    unsigned passed = 0, failed = 0;
    for (const std::string& file : files) {
        const file_result_t result = runner.run_file(file);
        passed += result.passed;
        failed += result.failed;
        const std::string name = std::filesystem::path(file).filename().string();
        if (result.tests == 0 && result.failed == 0) {
            std::printf("no tests in %s\n", file.c_str());
            empty = true;
            continue;
        }
        std::printf("%s: %u passed, %u failed", name.c_str(), result.passed, result.failed);
        if (!result.skipped.empty()) {
            std::printf(", %zu skipped\n  skipped:", result.skipped.size());
            for (size_t i = 0; i < result.skipped.size(); i++)
                std::printf("%s %s", i ? ";" : "", result.skipped[i].c_str());
        }
        std::printf("\n");
        const size_t shown = options.verbose ? result.mismatches.size() : std::min<size_t>(3, result.mismatches.size());
        for (size_t i = 0; i < shown; i++)
            std::printf("  %s\n", result.mismatches[i].c_str());
    }
    std::printf("%u passed, %u failed\n", passed, failed);
    return failed == 0 && !empty ? 0 : 1;
}

} // namespace velmox_vectors
