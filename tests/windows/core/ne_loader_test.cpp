// Loading NE modules into a hand-built 16-bit process: placement and
// selectors, start values, entries and names, module references,
// relocations, resources, and damaged files that must leave nothing behind.

#include "tests/windows/core/ne_fixture.h"
#include "tests/windows/ne_kit/memtest.h"
#include "tests/windows/ne_kit/program_fixture.h"
#include "tests/windows/ne_kit/samples.h"

#include "lib/exception.h"
#include "windows/core/handle_table.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/resource.h"

#include <array>
#include <functional>

namespace windows_test {
namespace {

using ::testing::HasSubstr;
using ne_kit::additive;
using ne_kit::by_name;
using ne_kit::by_ordinal;
using ne_kit::code;
using ne_kit::data;
using ne_kit::empty_code;
using ne_kit::internal;
using ne_kit::internal_entry;
using ne_kit::os_fixup;
using ne_kit::segment_t;
using ne_kit::source_t;
using windows::module_t;

// Builds small NE modules with the kit, writes them to the folder behind drive D:, loads them with
// ne_load, and checks the sections, descriptors, guest bytes and lookup tables that result.
// Expected places come from the layout that build() fills in, so they follow the file instead of
// fixed offsets. make_process has to run before p() or load, which use the process it creates.
// Tests of failing loads compare the process before and after, by module count or by a whole
// snapshot. The last test goes through create_process instead and reads the new main thread's
// registers.
std::vector<uint8_t> filled(size_t size, uint8_t first)
{
    std::vector<uint8_t> bytes(size);
    // Values wrap after FFh: filled(3000, 7) holds 0 at index 249 and starts over at index 256.
    // Different first values tell the segments apart.
    for (size_t k = 0; k < size; ++k)
        bytes[k] = uint8_t(first + k);
    return bytes;
}

// Code in place, code moved, a 2,000-byte data segment (DGROUP of 1,800h
// bytes declared) and code without file data.
ne_kit::module_t placement_program()
{
    ne_kit::module_t program;
    program.name = "PLACE";
    program.segments = {
        code(filled(0x100, 1)),
        code(filled(3000, 7), 0),
        data(filled(2000, 3), 0x1800),
        empty_code(0x200),
    };
    // Segments are numbered from 1, so this is the data segment with 1800h bytes declared.
    program.data_segment = 3;
    program.stack_size = 0x1000;
    program.heap_size = 0x400;
    // The segment number is in the high word and the offset in the low one: segment 2, offset 10h.
    program.cs_ip = 0x00020010;
    return program;
}

struct ne_loader_test : ne_fixture_t {
    // Section 0 is the file's own image, so the file's segment numbers index the sections
    // directly. A number beyond the last one throws through at().
    uint16_t selector(const module_t& module, uint32_t segment) { return uint16_t(module.sections.at(segment).value); }
};

TEST_F(ne_loader_test, segments_get_their_place_and_a_selector_each)
{
    make_process();
    ne_kit::layout_t at;
    const ne_kit::module_t program = placement_program();
    const std::vector<uint8_t> file = program.build(&at);
    write("PLACE.EXE", file);
    const module_t* module = p().ne_load("PLACE.EXE", 0);
    const uint32_t base = module->base();
    EXPECT_EQ(p().modules.at(base).get(), module);
    EXPECT_STREQ(module->path.c_str(), "PLACE.EXE");
    EXPECT_EQ(module->emulated, 0);
    EXPECT_EQ(module->version, 3u);
    EXPECT_EQ(module->stack_size, 0x1000u);
    EXPECT_EQ(module->heap_size, 0x400u);
    // The instance is the image's page number in 16 bits: a base of 00410000h would give 0410h.
    EXPECT_EQ(p().instance_map16.at(uint16_t(base >> 12)), base);
    // The file itself and the four segments.
    ASSERT_EQ(module->sections.size(), 5u);
    EXPECT_EQ(module->sections[0].size, file.size());
    EXPECT_EQ(descriptor_base(descriptor(module->selector16)), base);
    // A limit is the offset of the last valid byte, hence one less than the size.
    EXPECT_EQ(descriptor_limit(descriptor(module->selector16)), file.size() - 1);

    // Segments that cannot stay in the file's image follow it from the next multiple of 16: a file
    // of 1234h bytes puts them at 1240h.
    const uint32_t behind = uint32_t((file.size() + 15) & ~size_t(15));
    struct row_t {
        uint32_t segment;
        uint32_t image_offset;
        uint32_t limit;
        // FBh is present, ring 3, readable code; F3h is present, ring 3, writable data. Both have
        // the accessed bit set.
        uint8_t access;
    };
    // Segment 1 has its 100h bytes in the file and is used there. Segments 2 and 3 get 64 KiB
    // each, so 3 and 4 start 10000h and 20000h behind the first moved one. Segment 4 keeps its
    // declared 200h bytes, limit 1FFh.
    for (const row_t& row : {row_t{1, at.segment_data[0], 0xFF, 0xFB}, row_t{2, behind, 0xFFFF, 0xFB},
                             row_t{3, behind + 0x10000, 0xFFFF, 0xF3}, row_t{4, behind + 0x20000, 0x1FF, 0xFB}}) {
        SCOPED_TRACE(row.segment);
        const uint64_t d = descriptor(selector(*module, row.segment));
        EXPECT_EQ(module->sections[row.segment].address, row.image_offset);
        EXPECT_EQ(descriptor_base(d), base + row.image_offset);
        EXPECT_EQ(descriptor_limit(d), row.limit);
        EXPECT_EQ(descriptor_access(d), row.access);
    }
    // Moved data is copied and the rest of its 64 KiB reads as zeros.
    std::vector<uint8_t> data = filled(2000, 3);
    // resize appends zeros, the expected rest of the segment. The local names hide the kit's data
    // and code helpers from here on.
    data.resize(0x10000);
    EXPECT_TRUE(segment_bytes(selector(*module, 3), 0x10000) == data);
    std::vector<uint8_t> code = filled(3000, 7);
    code.resize(0x10000);
    EXPECT_TRUE(segment_bytes(selector(*module, 2), 0x10000) == code);
    // Without file data the whole segment must read as zeros.
    EXPECT_TRUE(segment_bytes(selector(*module, 4), 0x200) == std::vector<uint8_t>(0x200, 0));

    // The loader replaces the segment number of CS:IP by the selector; the offset stays.
    EXPECT_EQ(module->entry_point, uint32_t(selector(*module, 2)) << 16 | 0x10);
    // The program names no SS:SP, so the stack goes on top of the data segment: 1800h + 1000h =
    // 2800h. The heap's 400h bytes are not part of it.
    EXPECT_EQ(module->initial_stack, uint32_t(selector(*module, 3)) << 16 | 0x2800);
}

TEST_F(ne_loader_test, a_self_loader_gets_its_boot_arguments)
{
    make_process();
    ne_kit::module_t program = placement_program();
    program.flags = ne_kit::module_t::self_loading;
    // The boot routine's offset is the word at 4 of segment 1; its other
    // segments relocate themselves, so segment 2's records stay unapplied.
    program.segments[0].bytes[4] = 0x34;
    // Low byte first, 34h 12h, so the word reads 1234h.
    program.segments[0].bytes[5] = 0x12;
    program.segments[1].relocations = {internal(source_t::far_pointer, {0x20}, 1, 0)};
    ne_kit::layout_t at;
    const std::vector<uint8_t> file = program.build(&at);
    write("BOOT.EXE", file);
    const module_t* module = p().ne_load("BOOT.EXE", 0);
    // The boot routine replaces the program's own CS:IP of 2:0010h.
    EXPECT_EQ(module->entry_point, uint32_t(selector(*module, 1)) << 16 | 0x1234);
    const uint16_t data = selector(*module, 3);
    // The boot arguments take the top 8 bytes, so SP starts at 27F8h instead of 2800h.
    EXPECT_EQ(module->initial_stack, uint32_t(data) << 16 | (0x2800 - 8));
    EXPECT_EQ(word_at(data, 0x2800 - 4), 0xFEDC);
    // The last word, at 27FEh, is a selector. Its base is the NE header, not the start of the file
    // as with selector16.
    const uint16_t header = word_at(data, 0x2800 - 2);
    EXPECT_EQ(descriptor_base(descriptor(header)), module->base() + at.ne);
    // The expected dword comes from the built file and not from filled(), so whatever the kit
    // stores at a relocated place is accounted for.
    uint32_t unapplied;
    std::memcpy(&unapplied, file.data() + at.segment_data[1] + 0x20, 4);
    EXPECT_EQ(dword_at(selector(*module, 2), 0x20), unapplied);
}

TEST_F(ne_loader_test, entry_tables_and_names)
{
    make_process();
    ne_kit::module_t library;
    library.name = "NAMES";
    library.segments = {code(filled(0x40, 0)), code(filled(0x40, 0x40))};
    // 02 01 01 10 00 01 20 00 (two fixed), 03 00 (unused), 01 FF 01 CD 3F
    // 02 30 00 (movable in segment 2).
    library.entries = {{1, 0x10}, {1, 0x20}, {}, {}, {}, {2, 0x30, true, true}};
    // A name refers to its entry by ordinal, and ordinals follow the position in the entry table:
    // the three unused places are 3 to 5, which makes the movable entry the sixth.
    library.resident_names = {{"FIRST", 1}, {"SIXTH", 6}};
    library.nonresident_names = {{"SECOND", 2}, {"GHOST", 9}};
    const module_t* module = load("NAMES.DLL", library);
    const uint32_t one = uint32_t(selector(*module, 1)) << 16;
    const uint32_t two = uint32_t(selector(*module, 2)) << 16;
    // The unused ordinals leave no key at all, which differs from a key with address 0.
    EXPECT_EQ(module->ordinals, (std::map<uint16_t, uint32_t>{{1, one | 0x10}, {2, one | 0x20}, {6, two | 0x30}}));
    // The module's own names (ordinal 0) add nothing; a name without an
    // entry is there with address 0.
    EXPECT_EQ(module->exports, (std::map<zul::string_t<char>, uint32_t>{{"FIRST", one | 0x10},
                                                                         {"SIXTH", two | 0x30},
                                                                         {"SECOND", one | 0x20},
                                                                         {"GHOST", 0}}));
}

TEST_F(ne_loader_test, a_library_entry_loads_its_data_selector)
{
    make_process();
    ne_kit::module_t library;
    library.name = "DATALIB";
    library.flags = ne_kit::module_t::library;
    std::vector<uint8_t> prologues(0x20, 0x90);
    // Two 3-byte ways to copy DS into AX: push ds, pop ax, nop at 0, and mov ax, ds, nop at 10h.
    // Both are as long as mov ax with a 16-bit constant, so one can replace the other in place.
    for (uint8_t k : {0, 1, 2}) {
        prologues[k] = std::array<uint8_t, 3>{0x1E, 0x58, 0x90}[k];
        prologues[0x10 + k] = std::array<uint8_t, 3>{0x8C, 0xD8, 0x90}[k];
    }
    // Starts with the first prologue's byte, but the bytes after it remain 90h, and its entry
    // below differs from the others by its false.
    prologues[0x18] = 0x1E;
    library.segments = {code(prologues), data(filled(0x100, 0), 0x100)};
    library.data_segment = 2;
    library.entries = {{1, 0}, {1, 0x10}, {1, 0x18, false}};
    const module_t* module = load("DATALIB.DLL", library);
    const uint16_t data = selector(*module, 2);
    // A library's start value still carries its data segment's selector in the high word.
    EXPECT_EQ(module->initial_stack >> 16, data);
    const std::vector<uint8_t> patched = segment_bytes(selector(*module, 1), 0x20);
    // B8h is mov ax with a constant, stored low byte first: selector 0117h would read B8 17 01.
    // The function then loads its own library's data selector instead of taking the caller's DS.
    for (uint32_t at : {0u, 0x10u}) {
        EXPECT_EQ(patched[at], 0xB8);
        EXPECT_EQ(patched[at + 1] | patched[at + 2] << 8, data);
    }
    EXPECT_EQ(patched[0x18], 0x1E);

    // A program's entries are left as they are.
    library.flags = 0;
    // A name of its own keeps this module apart from the library that is still loaded.
    library.name = "DATAPRG";
    const module_t* program = load("DATAPRG.EXE", library);
    EXPECT_EQ(segment_bytes(selector(*program, 1), 3), (std::vector<uint8_t>{0x1E, 0x58, 0x90}));
}

// Relocations of every source type to internal targets, emulated modules
// and a kit DLL from the current directory.
TEST_F(ne_loader_test, relocations_bind_internal_targets_and_imports)
{
    make_process();
    ne_kit::module_t helper;
    helper.name = "HELPER";
    helper.segments = {code(filled(0x10, 0))};
    helper.entries = {{1, 4}};
    helper.resident_names = {{"HELP", 1}};
    // The file has to be there before the program loads, because the import makes the loader look
    // for it in the current directory.
    write("HELPER.DLL", helper.build());

    ne_kit::module_t program;
    program.name = "RELOC";
    segment_t first = code(std::vector<uint8_t>(0x100, 0));
    first.bytes[0x40] = 0x11;
    first.bytes[0x41] = 0x22;  // the additive selector lands on 2211h
    // Several locations in one record form a chain, and each of them gets the same target. The
    // low-byte record keeps ABh of the offset 01ABh.
    first.relocations = {
        internal(source_t::far_pointer, {0x00, 0x10, 0x20}, 2, 0x0100),
        additive(internal(source_t::selector, {0x40}, 2, 0)),
        internal_entry(source_t::offset, {0x50}, 1),
        internal(source_t::low_byte, {0x58}, 2, 0x01AB),
        by_ordinal(source_t::far_pointer, {0x60, 0x70}, "KERNEL", 15),
        by_name(source_t::far_pointer, {0x80}, "GDI", "SETBKCOLOR"),
        by_name(source_t::far_pointer, {0x90}, "HELPER", "HELP"),
        os_fixup({0xA0}),
    };
    program.segments = {first, code(filled(0x200, 0))};
    // Ordinal 1 is segment 2, offset 123h; the record at 50h reaches it through this table instead
    // of naming the segment.
    program.entries = {{2, 0x0123}};
    const module_t* module = load("RELOC.EXE", program);
    const uint16_t one = selector(*module, 1);
    const uint32_t two = uint32_t(selector(*module, 2)) << 16;
    // Looked up by name while the program binds ordinal 15, so the check also holds the two tables
    // of the emulated module to one address.
    const uint32_t allocate = p().get_proc_address("KERNEL.EXE", "GLOBALALLOC");
    const uint32_t color = p().get_proc_address("GDI.EXE", "SETBKCOLOR");
    ASSERT_NE(allocate, 0u);
    ASSERT_NE(color, 0u);
    const module_t* loaded_helper = nullptr;
    for (const auto& [handle, candidate] : p().modules)
        if (candidate->path.ends_with("HELPER.DLL"))
            loaded_helper = candidate.get();
    ASSERT_NE(loaded_helper, nullptr);
    for (uint32_t at : {0x00, 0x10, 0x20})
        EXPECT_EQ(dword_at(one, at), two | 0x100) << at;
    // The sum is kept in 16 bits: selector 0107h would give 2318h.
    EXPECT_EQ(word_at(one, 0x40), uint16_t(0x2211 + (two >> 16)));
    // An offset record stores a word; the entry's selector is left out.
    EXPECT_EQ(word_at(one, 0x50), 0x0123);
    // 59h bytes are read so that index 58h is the last of them.
    EXPECT_EQ(segment_bytes(one, 0x59)[0x58], 0xAB);
    EXPECT_EQ(dword_at(one, 0x60), allocate);
    EXPECT_EQ(dword_at(one, 0x70), allocate);
    EXPECT_EQ(dword_at(one, 0x80), color);
    EXPECT_EQ(dword_at(one, 0x90), loaded_helper->find_export("HELP"));
    // The operating system's fixup leaves the location's zeros as they were.
    EXPECT_EQ(dword_at(one, 0xA0), 0u);
}

TEST_F(ne_loader_test, mutually_importing_dlls_load_once)
{
    make_process();
    const auto dll = [](const char* name, const char* other) {
        ne_kit::module_t made;
        made.name = name;
        segment_t only = code(std::vector<uint8_t>(0x10, 0));
        // The module needs ordinal 1 of the other one, so neither can be bound before the other
        // has its entries.
        only.relocations = {by_ordinal(source_t::far_pointer, {0}, other, 1)};
        made.segments = {only};
        made.entries = {{1, 8}};
        return made;
    };
    // RINGB is just written here; loading RINGA has to bring it in.
    write("RINGB.DLL", dll("RINGB", "RINGA").build());
    const size_t before = p().modules.size();
    const module_t* a = load("RINGA.DLL", dll("RINGA", "RINGB"));
    // Two more, not three: when RINGB asks for RINGA, the load under way must be found instead of
    // being started again.
    EXPECT_EQ(p().modules.size(), before + 2);
    const module_t* b = nullptr;
    for (const auto& [handle, candidate] : p().modules)
        if (candidate->path.ends_with("RINGB.DLL"))
            b = candidate.get();
    ASSERT_NE(b, nullptr);
    // Both directions are bound to selector:8, including the import of RINGB, which was resolved
    // while RINGA was still loading.
    EXPECT_EQ(dword_at(selector(*a, 1), 0), b->find_ordinal(1));
    EXPECT_EQ(dword_at(selector(*b, 1), 0), a->find_ordinal(1));
}

// Modules that import each other in a chain: each load nests the next, on
// a call's 64 KiB host stack when a program starts another. A chain deeper
// than 8 loads fails, however deep, and leaves none of its modules. The
// sanitizer tree's frames are about three times the release tree's, so 8
// of its loads take more than 64 KiB: there the walk gets a stack that
// holds them, and the release tree checks that 64 KiB is enough.
TEST_F(ne_loader_test, a_chain_of_modules_nests_eight_loads_at_most)
{
#if __has_feature(address_sanitizer)
    constexpr size_t stack_bytes = 256 * 1024;
#else
    constexpr size_t stack_bytes = 64 * 1024;
#endif
    make_process();
    const auto link = [](size_t k) { return "N" + std::to_string(k); };
    const size_t before = p().modules.size();
    const struct row_t {
        size_t links;
        bool loads;
    } rows[] = {{300, false}, {9, false}, {8, true}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.links);
        for (size_t k = 1; k <= row.links; ++k) {
            ne_kit::module_t made;
            made.name = link(k);
            segment_t only = code(std::vector<uint8_t>(0x10, 0));
            const std::string next = link(k + 1);
            // The last link imports nothing and so ends the chain. For the row of 8 this rewrites
            // N8, which then no longer refers to the N9 left on disk.
            if (k < row.links)
                only.relocations = {by_ordinal(source_t::far_pointer, {0}, next.c_str(), 1)};
            made.segments = {only};
            made.entries = {{1, 8}};
            write(link(k) + ".DLL", made.build());
        }
        std::string error;
        // The error is turned into text on the small stack itself, so no exception has to unwind
        // out of run_on_stack.
        fs_test::run_on_stack(stack_bytes, [&] {
            error = fs_test::error_text([&] { p().ne_load(dospath_t((link(1) + ".DLL").c_str()), 0); });
        });
        if (row.loads) {
            EXPECT_EQ(error, "<no error>");
            EXPECT_EQ(p().modules.size(), before + row.links);
        } else {
            // N9 is the ninth load in both failing rows, so the message is the same for 9 links
            // and for 300.
            EXPECT_EQ(error, "Unable to load N9.DLL: its imports nest more than 8 DLLs deep");
            // The eight modules loaded on the way down have to be gone again.
            EXPECT_EQ(p().modules.size(), before);
        }
    }
}

TEST_F(ne_loader_test, resources_are_keyed_and_found)
{
    make_process();
    ne_kit::module_t program;
    program.name = "RES";
    program.segments = {code(filled(0x10, 0))};
    // The high bit marks a number: 8003h and 8001h become #3 and #1 in the key. The second
    // resource has 0 in both places and is keyed by its strings.
    program.resources = {{0x8003, "", 0x8001, "", filled(40, 9)}, {0, "CUSTOM", 0, "NAME", filled(20, 1)}};
    // No such file exists, so a load that follows the references fails.
    program.references = {"NOWHERE"};
    ne_kit::layout_t at;
    write("RES.EXE", program.build(&at));
    // A data-file load reads the resources and nothing else: the missing
    // reference is not looked for.
    for (const uint32_t flags : {0x62u, 0u}) {
        SCOPED_TRACE(flags);
        // The plain load does follow references, so this one is removed, and the layout is taken
        // again from the rewritten file.
        if (flags == 0)
            program.references.clear(), write("RES.EXE", program.build(&at));
        const module_t* module = p().ne_load("RES.EXE", flags);
        // The resource directory starts at the table's file offset, because the file lies
        // unchanged at the start of the image.
        EXPECT_EQ(module->directories.at(2).rva, at.resource_table);
        const uint32_t first = module->find_resource_entry(u"\\#3\\#1", 0x409);
        ASSERT_NE(first, 0u);
        EXPECT_NE(module->find_resource_entry(u"\\CUSTOM\\NAME", 0), 0u);
        const uint64_t entry = module->resource_entry(first);
        const std::vector<uint8_t> file = program.build();
        // The low dword is a guest address; less the base it is an offset into the file.
        const uint32_t offset = uint32_t(entry) - module->base();
        EXPECT_EQ(uint32_t(entry >> 32), 48u);  // 40 bytes in units of 16
        EXPECT_TRUE(std::equal(file.begin() + offset, file.begin() + offset + 40, filled(40, 9).begin()));
        EXPECT_TRUE(p().find_resource<false>(module->base(), 3, 1, 0));
        // The program defines no entries, so this holds for both ways of loading.
        EXPECT_EQ(module->ordinals.empty(), true);
    }
}

// One change to a valid file each, and its error; the process is left as
// the load found it.
TEST_F(ne_loader_test, damaged_files_fail_cleanly)
{
    make_process();
    ne_kit::module_t good;
    good.name = "GOODDLL";
    good.segments = {code(filled(0x10, 0))};
    good.entries = {{1, 0}};
    // The base file imports from this DLL. A row that fails after the DLL was loaded must unload
    // it too, since the snapshot was taken without it.
    write("GOODDLL.DLL", good.build());

    ne_kit::module_t base = placement_program();
    base.flags = ne_kit::module_t::library;
    // A far pointer to its own location: a chain looping there keeps
    // finding its offset.
    base.segments[0].relocations = {by_ordinal(source_t::far_pointer, {0x20}, "GOODDLL", 1),
                                    internal(source_t::far_pointer, {0x30}, 1, 0x30)};
    base.entries = {{1, 0x10}};
    ne_kit::layout_t at;
    // Rows change a copy of these bytes, so the damage of one row does not reach the next.
    const std::vector<uint8_t> valid = base.build(&at);
    const uint32_t ne = at.ne;
    // The count word is here and the first record follows at +2: its location is at +4 and the
    // imported ordinal at +8, which the rows below overwrite.
    const uint32_t records = at.relocation_records[0];

    using change_t = std::function<void(std::vector<uint8_t>&)>;
    struct row_t {
        const char* what;
        change_t change;
        // A part of the message, which may carry offsets or names around it.
        const char* error;
    };
    // The inner function copies both numbers, because it runs long after this call has returned.
    const auto set16 = [](uint32_t where, uint16_t value) {
        return change_t([=](std::vector<uint8_t>& f) { ne_kit::put16(f, where, value); });
    };
    // Values sit just beyond what the file allows. The stack row asks for 1800h + F000h = 10800h
    // bytes, more than a segment holds. The entry row moves the entry to FFh in a segment of 100h
    // bytes, where the 3 bytes of a prologue no longer fit. Data segment 5 is one more than the
    // four there are.
    const std::vector<row_t> rows = {
        {"MZ signature", set16(0, 0x4D5A), "Invalid file"},
        {"relocation-table offset", set16(0x18, 0x1C), "Invalid file"},
        {"NE signature", set16(ne, 0x4550), "Invalid file"},
        {"target system", [&](auto& f) { f[ne + 0x36] = 1; }, "Invalid file"},
        {"e_lfanew past the end", [&](auto& f) { ne_kit::put32(f, 0x3C, uint32_t(f.size() + 4)); },
         "Out of bounds subsetting"},
        {"truncated file", [&](auto& f) { f.resize(0x30); }, "Out of bounds reading"},
        {"segment table past the end", set16(ne + 0x1C, 0x4000), "Out of bounds subsetting"},
        {"segment data past the end", set16(at.segment_table + 8, 0xFFFF), "Out of bounds subsetting"},
        {"segment shift 32", set16(ne + 0x32, 32), "Invalid file"},
        {"data segment beyond the count", set16(ne + 0x0E, 5), "Invalid file"},
        {"stack past 64 KiB", set16(ne + 0x12, 0xF000), "Invalid file"},
        {"entry past its segment", [&](auto& f) { ne_kit::put16(f, at.entry_table + 3, 0xFF); },
         "Out of bounds subsetting size 3 from offset 255/256"},
        {"entry table unterminated", set16(ne + 6, 2), "Out of bounds"},
        {"relocation past its segment", set16(records + 4, 0x1FE), "Out of bounds"},
        {"relocation chain loop", [&](auto& f) { ne_kit::put16(f, at.segment_data[0] + 0x30, 0x30); },
         "NE relocation error: circular loop detected"},
        {"missing import", set16(records + 8, 7), "Missing implementation for ordinal 7 in GOODDLL.DLL\n"},
        {"missing library", [&](auto& f) { std::memcpy(f.data() + at.imported_names + 1 + 1, "BADD", 4); },
         "Missing import library BADDDLL.DLL"},
        {"resource shift 32",
         [&](auto& f) {
             // The base file has no resources, and its resource table ends where the resident
             // names begin. Moving the names' offset up by 2 makes the table look present, so its
             // first word, the shift, gets read.
             ne_kit::put16(f, ne + 0x26, uint16_t(at.resident_names - ne + 2));
             ne_kit::put16(f, at.resource_table, 32);
         },
         "Invalid file"},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<uint8_t> file = valid;
        row.change(file);
        write("DAMAGED.DLL", file);
        // Taken per row, so a leftover is reported under the row that caused it.
        const snapshot_t before = snapshot();
        try {
            p().ne_load("DAMAGED.DLL", 0);
            ADD_FAILURE() << "loaded";
        } catch (const zul::string_exception_t& error) {
            EXPECT_THAT(error.what(), HasSubstr(row.error));
        }
        EXPECT_TRUE(snapshot() == before);
    }
    // The valid file loads, with the DLL it needs.
    write("DAMAGED.DLL", valid);
    EXPECT_NO_THROW(p().ne_load("DAMAGED.DLL", 0));
    // A file that is not there has an error type of its own, unlike one with bad contents.
    EXPECT_THROW(p().ne_load("ABSENT.DLL", 0), zul::file_error_t);
}

TEST_F(ne_loader_test, a_full_ldt_fails_the_load_cleanly)
{
    make_process();
    windows::ldt_t ldt(descriptor_block.data());
    // Takes descriptors until 0 says that none is left, so the load fails at its first selector.
    while (ldt.allocate(0x10000, 16, false) != 0) {
    }
    write("PLACE.EXE", placement_program().build());
    // The snapshot comes after the filling: the full table is the state that the failed load must
    // keep.
    const snapshot_t before = snapshot();
    try {
        p().ne_load("PLACE.EXE", 0);
        ADD_FAILURE() << "loaded";
    } catch (const zul::string_exception_t& error) {
        EXPECT_STREQ(error.what(), "Out of selectors for module PLACE.EXE");
    }
    EXPECT_TRUE(snapshot() == before);
}

// The fuzzer's seeds are valid modules: mutations start from a load that
// reaches every reader.
TEST_F(ne_loader_test, the_sample_modules_load)
{
    make_process();
    // A sample that imports the kit's DLL finds it in the current directory.
    write("KITDLL.DLL", ne_kit::kit_dll().build());
    for (const auto& [name, module] : ne_kit::sample_programs()) {
        SCOPED_TRACE(name);
        const module_t* loaded = load(name, module);
        // Shows that the entry table was read, which a load that merely returns would not.
        EXPECT_FALSE(loaded->ordinals.empty());
    }
}

// The process start's own road: a 16-bit program made by create_process
// gets its modules, and its main thread starts at the start code with
// SS:SP = DGROUP:SP.
TEST_F(ne_loader_test, create_process_of_a_16_bit_program)
{
    start(osenv_t::win32);
    drives.make_directory("C:\\GAME");
    put_module(drives, "C:\\GAME\\MEMTEST.EXE", ne_kit::memtest_program());
    put_module(drives, "C:\\GAME\\MEMLIB.DLL", ne_kit::memlib_library());
    drives.set_current_directory("C:\\GAME");
    windows::windows_t& w = environment();
    const uint32_t handle = w.create_process("MEMTEST.EXE", u"", "C:\\GAME", {}, 0);
    ASSERT_NE(handle, 0u);
    // The cast is unchecked and relies on create_process having returned a process handle.
    windows::windows_process_t& game = *static_cast<windows::process_t&>(*w.handle_table->lookup(handle)).process;
    EXPECT_TRUE(game.is_16bit);

    const module_t* program = game.find_module(game.main_module, 0);
    ASSERT_NE(program, nullptr);
    EXPECT_STREQ(program->path.c_str(), "MEMTEST.EXE");
    // The test names no library to the process; it comes in with the program's load.
    EXPECT_NE(game.find_loaded_module("MEMLIB.DLL"), nullptr);
    for (const char* emulated : {"KERNEL.EXE", "USER.EXE", "GDI.EXE", "SYSTEM16.DLL"})
        EXPECT_NE(game.find_loaded_module(emulated), nullptr) << emulated;

    ASSERT_TRUE(game.main_thread);
    // The values the thread will start with: EIP still stands at the start code.
    const i386::i386_registers_t& r = game.main_thread->saved_registers;
    EXPECT_EQ(r.seg[i386::CS].selector, game.thread_start_code >> 16);
    EXPECT_EQ(r.eip, game.thread_start_code & 0xFFFF);
    // The thread does not begin in the program. EBX hands the start code the program's
    // selector:offset, here segment 1 and offset 0.
    EXPECT_EQ(r.regs[i386::EBX], program->entry_point);
    EXPECT_EQ(program->entry_point, uint32_t(selector(*program, 1)) << 16);
    // Segment 4 serves as both stack and data, so SS and DS hold the same selector.
    EXPECT_EQ(r.seg[i386::SS].selector, selector(*program, 4));
    // SP is the low word; the upper half of ESP is left out of the check.
    EXPECT_EQ(r.regs[i386::ESP] & 0xFFFF, ne_kit::memtest_stack_pointer);
    EXPECT_EQ(r.seg[i386::DS].selector, selector(*program, 4));
    // Protected mode is on and the paging bit is clear.
    EXPECT_EQ(r.cr[0], 1u);
}

} // namespace
} // namespace windows_test
