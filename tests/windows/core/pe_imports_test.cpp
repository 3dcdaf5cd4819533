// Import binding: the emulated DLLs' stubs, the game's own DLLs by name and
// ordinal, forwarders, and the errors of imports that cannot be bound.

#include "tests/windows/core/pe_fixture.h"

#include "lib/exception.h"

namespace windows_test {
namespace {

using ::testing::HasSubstr;
using windows::module_t;
using windows::windows_process_t;

// The helpers walk the import tables in the file's own bytes, so what the loader put into guest
// memory is checked against a separate reading of the file.
struct pe_imports_test : pe_fixture_t {
    // The text at a file offset.
    static std::string text_at(const std::vector<uint8_t>& file, size_t offset)
    {
        return std::string(reinterpret_cast<const char*>(file.data() + offset));
    }

    // Calls `visit` (DLL, lookup entry, guest address of its slot) for every
    // import of the file loaded as `module`.
    template <typename F>
    void for_each_import(const std::vector<uint8_t>& file, const module_t& module, F visit)
    {
        // Directory 1 holds the import descriptors, 20 bytes each; one whose name RVA at offset 12
        // is 0 ends them. Stepping by file offset needs the whole list to lie in one section.
        for (size_t descriptor = file_offset(file, directory_rva(file, 1)); get32(file, descriptor + 12) != 0;
             descriptor += 20) {
            const std::string dll = text_at(file, file_offset(file, get32(file, descriptor + 12)));
            const uint32_t table = get32(file, descriptor + 16);
            // Without a lookup table the address table serves as one. That works only on the
            // file's bytes, as binding overwrites the same table in the image.
            size_t lookup = file_offset(file, get32(file, descriptor) ? get32(file, descriptor) : table);
            // Lookup entries and slots run in parallel up to a zero entry: the third import has
            // its slot at base + table + 8.
            for (uint32_t slot = 0; get32(file, lookup) != 0; ++slot, lookup += 4)
                visit(dll, get32(file, lookup), module.base() + table + 4 * slot);
        }
    }
    std::string import_name(const std::vector<uint8_t>& file, uint32_t entry)
    {
        // The text follows a 16-bit hint, hence the 2.
        return text_at(file, file_offset(file, entry + 2));
    }

    // Every slot holds its export: a stub, or a game DLL's routine by name
    // or ordinal.
    void expect_bound(const std::vector<uint8_t>& file, const module_t& module)
    {
        // Counted so that a walk that finds no import at all cannot pass.
        int slots = 0;
        for_each_import(file, module, [&](const std::string& dll, uint32_t entry, uint32_t slot) {
            uint32_t expected = 0;
            // A set top bit marks an import by ordinal: 80000007h is ordinal 7. Otherwise the
            // entry is the RVA of a hint and a name.
            if (entry & 0x80000000) {
                for (const auto& [handle, candidate] : p().modules)
                    if (candidate->path.ends_with(dll.c_str()))
                        expected = candidate->find_ordinal(uint16_t(entry & 0x7FFF));
            } else {
                expected = p().get_proc_address(dll.c_str(), import_name(file, entry).c_str());
            }
            // Checked apart from the comparison below, which would also hold if the export were
            // unknown and the slot were 0.
            EXPECT_NE(expected, 0u) << dll << " " << entry;
            EXPECT_EQ(guest32(slot), expected) << dll << " " << entry;
            ++slots;
        });
        EXPECT_GT(slots, 0);
    }

    // The load's error, which must be the only one.
    std::string load_error(const dospath_t& path)
    {
        // Taken before the load, since a failed one must also remove the DLLs it had already
        // brought in and give back their address space.
        const size_t modules = p().modules.size();
        const auto space = free_space();
        try {
            p().pe_load(path, 0);
        } catch (const zul::string_exception_t& error) {
            EXPECT_EQ(p().modules.size(), modules) << path.c_str();
            EXPECT_EQ(free_space(), space) << path.c_str();
            return error.what();
        }
        ADD_FAILURE() << path.c_str() << " loaded";
        return {};
    }

    // Both descriptors of user.exe without their lookup tables.
    static std::vector<uint8_t> without_lookup_tables(std::vector<uint8_t> file)
    {
        // Zeroes the lookup table RVA at offset 0 of each descriptor. The loop's end test reads
        // offset 12, so the patch does not cut the walk short.
        for (size_t descriptor = file_offset(file, directory_rva(file, 1)); get32(file, descriptor + 12) != 0;
             descriptor += 20)
            put32(file, descriptor, 0);
        return file;
    }
};

TEST_F(pe_imports_test, emulated_dlls_bind_to_their_stubs)
{
    make_process();
    for (const char* name : {"plain.exe", "crt.exe"}) {
        const module_t* module = p().pe_load(name, 0);
        expect_bound(fixture(name), *module);
    }
    // An import DLL without extension is found with ".dll" added.
    std::vector<uint8_t> file = fixture("plain.exe");
    // "KERNEL32" has 8 characters, so the NUL replaces the dot. The check below reads the
    // unpatched fixture, which has the same tables and still gives the full DLL name.
    put(file, find_text(file, "KERNEL32.dll") + 8, {0});
    const module_t* module = p().pe_load(write_copy("bare.exe", file), 0);
    expect_bound(fixture("plain.exe"), *module);
}

TEST_F(pe_imports_test, game_dlls_bind_by_name_and_by_ordinal)
{
    const std::vector<uint8_t> user = fixture("user.exe");
    for (bool lookup_tables : {true, false}) {
        // A new process for each round, so that gamedll.dll is loaded afresh and 10000000h is free
        // for it.
        windows_process_t& process = make_process();
        // The patched copy has no gamedll.dll beside it on E:, so there the DLL must be found
        // outside the program's own folder.
        const dospath_t path = lookup_tables ? dospath_t("user.exe") : write_copy("user.exe", without_lookup_tables(user));
        const module_t* module = process.pe_load(path, 0);
        const module_t* dll = process.modules.at(0x10000000).get();
        ASSERT_TRUE(dll->path.ends_with("\\gamedll.dll"));
        EXPECT_NE(dll->find_ordinal(7), 0u);
        expect_bound(user, *module);
    }
}

TEST_F(pe_imports_test, forwarders_are_followed)
{
    windows_process_t& process = make_process();
    const module_t* module = process.pe_load("fwduser.exe", 0);
    const std::vector<uint8_t> file = fixture("fwduser.exe");
    int forwarded = 0;
    for_each_import(file, *module, [&](const std::string& dll, uint32_t entry, uint32_t slot) {
        if (dll != "fwd.dll")
            return;
        EXPECT_EQ(import_name(file, entry), "Ticks");
        // The slot gets the address of the final routine in kernel32.dll, not one inside fwd.dll.
        EXPECT_EQ(guest32(slot), process.get_proc_address("kernel32.dll", "GetTickCount"));
        ++forwarded;
    });
    // Shows that the checks in the visitor ran, and ran once.
    EXPECT_EQ(forwarded, 1);

    // The process already holds fwd.dll from the load above, and it must still be there after this
    // failure.
    EXPECT_THAT(load_error("fwdloop.exe"), HasSubstr("Missing implementation for Ping in fwd.dll\n"));
}

TEST_F(pe_imports_test, a_forwarder_by_ordinal_loads_its_dll)
{
    windows_process_t& process = make_process();
    std::vector<uint8_t> dll = fixture("fwd.dll");
    const std::string target = "GAMEDLL.#7";
    const size_t text = find_text(dll, "KERNEL32.GetTickCount");
    // The 10 characters and their NUL fit over the longer old text, and the copied NUL hides what
    // is left of it.
    std::copy(target.c_str(), target.c_str() + target.size() + 1, dll.begin() + text);
    write_copy("fwd.dll", dll);
    write_copy("gamedll.dll", fixture("gamedll.dll"));
    // Set before the load so that the DLL copies on E: are the ones found; the path check below
    // confirms it for gamedll.dll.
    process.current_directory = "E:\\";
    const module_t* module = process.pe_load(write_copy("fwduser.exe", fixture("fwduser.exe")), 0);
    const module_t* game = process.modules.at(0x10000000).get();
    // The name comes from the forwarder's text, capitals included, with ".dll" added.
    EXPECT_STREQ(game->path.c_str(), "E:\\GAMEDLL.dll");
    const std::vector<uint8_t> file = fixture("fwduser.exe");
    for_each_import(file, *module, [&](const std::string& name, uint32_t, uint32_t slot) {
        if (name == "fwd.dll")
            EXPECT_EQ(guest32(slot), game->find_ordinal(7));
    });
}

TEST_F(pe_imports_test, unbound_imports_fail_the_load)
{
    make_process();
    // The default C runtime's start-up: every missing import in one error.
    const std::string runtime = load_error("crtdefault.exe");
    EXPECT_THAT(runtime, HasSubstr("Missing implementation for __getmainargs in msvcrt.dll\n"));
    EXPECT_THAT(runtime, HasSubstr("Missing implementation for _initterm in msvcrt.dll\n"));

    // The patch edits a fresh copy of the fixture, and the error is a part of the expected text.
    // In the ordinal row 80008009h is reported as 9, because 8009h masked with 7FFFh leaves 9.
    // "none" over the first four letters of gamedll.dll makes nonedll.dll, and a 3 at index 7
    // turns KERNEL32 into KERNEL33.
    struct row_t {
        const char* what;
        const char* file;
        std::function<void(std::vector<uint8_t>&)> patch;
        const char* error;
    } rows[] = {
        {"names are case-sensitive", "plain.exe",
         [](auto& f) { put(f, find_text(f, "GetTickCount"), {'g', 'e', 't', 't', 'i', 'c', 'k', 'c'}); },
         "Missing implementation for gettickcount in KERNEL32.dll\n"},
        {"ordinal of nothing", "user.exe",
         [](auto& f) {
             // In the lookup table and in the address table.
             for (size_t at = 0; at + 4 <= f.size(); at += 4)
                 if (get32(f, at) == 0x80000007)
                     put32(f, at, 0x80008009);
         },
         "Missing implementation for ordinal 9 in gamedll.dll\n"},
        {"forwarder chain", "plain.exe", [](auto& f) { put32(f, file_offset(f, directory_rva(f, 1)) + 8, 5); },
         "Unable to process import forwarder from KERNEL32.dll.dll"},
        {"absent DLL", "user.exe", [](auto& f) { put(f, find_text(f, "gamedll.dll"), {'n', 'o', 'n', 'e'}); },
         "Unable to locate DLL nonedll.dll"},
        // gamedll.dll loads, then the second DLL is missing: both go.
        {"absent second DLL", "user.exe", [](auto& f) { put(f, find_text(f, "KERNEL32.dll") + 7, {'3'}); },
         "Unable to locate DLL KERNEL33.dll"},
    };
    // The rows share one process. That works because load_error checks that each failed load
    // leaves the modules and the free space as they were.
    for (const row_t& row : rows) {
        std::vector<uint8_t> file = fixture(row.file);
        row.patch(file);
        EXPECT_THAT(load_error(write_copy(row.file, file)), HasSubstr(row.error)) << row.what;
    }
}

TEST_F(pe_imports_test, dlls_that_import_from_each_other)
{
    windows_process_t& process = make_process();
    // For ring_b.dll to bind, the loader must find ring_a.dll while the load of ring_a.dll is
    // still under way, instead of loading it again.
    const module_t* a = process.pe_load("ring_a.dll", 0);
    const module_t* b = nullptr;
    for (const auto& [handle, module] : process.modules)
        if (module->path.ends_with("\\ring_b.dll"))
            b = module.get();
    // Ends the test here, as b is dereferenced below.
    ASSERT_NE(b, nullptr);
    expect_bound(fixture("ring_a.dll"), *a);
    expect_bound(fixture("ring_b.dll"), *b);
}

TEST_F(pe_imports_test, a_second_load_finds_the_dll_loaded_first)
{
    windows_process_t& process = make_process();
    const module_t* dll = process.pe_load("gamedll.dll", 0);
    const size_t modules = process.modules.size();
    process.pe_load("user.exe", 0);
    // Only user.exe is new; its import of gamedll.dll is met by the module already there.
    EXPECT_EQ(process.modules.size(), modules + 1);
    EXPECT_EQ(process.modules.at(dll->base()).get(), dll);
}

} // namespace
} // namespace windows_test
