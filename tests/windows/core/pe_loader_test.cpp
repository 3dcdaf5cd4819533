// Loading PE images: mapping and placement, damaged headers, data-file
// loads, the code patches and the file read of a load while the program
// runs.

#include "tests/windows/core/pe_fixture.h"
#include "tests/windows/core/thread_fixture.h"

#include "cpu/exception.h"
#include "fs/filesystem_diskpath.h"
#include "lib/exception.h"
#include "windows/core/code_patch.h"

#include <filesystem>
#include <functional>
#include <future>
#include <thread>

namespace windows_test {
namespace {

using ::testing::HasSubstr;
using windows::module_t;
using windows::windows_process_t;

struct pe_loader_test : pe_fixture_t {
    // The guest bytes of the image, read through the CPU.
    std::vector<uint8_t> image_bytes(const module_t& module)
    {
        // The image's own size sets the length, so a comparison with the file's sections also
        // covers the gaps between them.
        std::vector<uint8_t> bytes(module.image.size);
        p().cpu->memory_read_block(bytes.data(), module.base(), module.image.size, false);
        return bytes;
    }

    // Every HIGHLOW target of the file's relocations holds its file value
    // plus the delta.
    void expect_relocated(const std::string& name, const module_t& module)
    {
        expect_relocated(name, fixture(name), module);
    }
    // Takes the file's bytes apart from the name, for a patched copy whose preferred base is not
    // the fixture's.
    void expect_relocated(const std::string& name, const std::vector<uint8_t>& file, const module_t& module)
    {
        const std::vector<uint8_t> image = image_bytes(module);
        // The preferred base is at offset 1Ch of the optional header. The difference may wrap: an
        // image moved from 400000h down to 110000h has the delta FFD10000h, and adding that in 32
        // bits still gives the right address.
        const uint32_t delta = module.base() - get32(file, layout(file).optional + 0x1C);
        // Directory 5 holds the relocation blocks. Its size, 4 bytes after its RVA, gives the end.
        size_t block = file_offset(file, directory_rva(file, 5));
        const size_t end = block + get32(file, layout(file).optional + 0x60 + 8 * 5 + 4);
        int checked = 0;
        while (block < end) {
            const uint32_t page = get32(file, block);
            const uint32_t size = get32(file, block + 4);
            for (size_t at = block + 8; at < block + size; at += 2) {
                const uint16_t entry = uint16_t(file[at] | file[at + 1] << 8);
                // Other types are passed over, among them the type 0 entries that pad a block.
                if (entry >> 12 != 3)
                    continue;
                // Entry 3010h in the block of page 1000h stands for RVA 1010h.
                const uint32_t rva = page + (entry & 0xFFF);
                // The file gives the value before relocation and the image the one after, both
                // found by the same RVA.
                EXPECT_EQ(get32(image, rva), get32(file, file_offset(file, rva)) + delta) << name << " " << rva;
                ++checked;
            }
            // SizeOfBlock counts its own 8 header bytes, so the sum is the next block's header.
            block += size;
        }
        // A file without such entries would otherwise pass with nothing compared.
        EXPECT_GT(checked, 0) << name;
    }
};

TEST_F(pe_loader_test, plain_exe_is_mapped_at_its_base)
{
    windows_process_t& process = make_process();
    const std::vector<uint8_t> file = fixture("plain.exe");
    const layout_t at = layout(file);
    module_t* module = process.pe_load("plain.exe", 0);
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module->base(), 0x400000u);
    EXPECT_EQ(process.modules.at(0x400000).get(), module);
    EXPECT_STREQ(module->path.c_str(), "D:\\plain.exe");
    EXPECT_EQ(module->emulated, 0);
    // The header stores the entry point as an RVA at offset 10h; the module holds the full
    // address.
    EXPECT_EQ(module->entry_point, 0x400000 + get32(file, at.optional + 0x10));
    EXPECT_EQ(module->stack_size, 0x200000u);
    EXPECT_EQ(module->heap_size, 0x100000u);
    EXPECT_EQ(module->version, 0x40000u);
    EXPECT_EQ(module->directories.size(), 16u);
    EXPECT_EQ(module->directories[1].rva, directory_rva(file, 1));
    ASSERT_EQ(module->sections.size(), at.section_count);
    EXPECT_EQ(module->sections[0].name, ".text");

    // Headers and sections as in the file, everything else zero.
    const std::vector<uint8_t> image = image_bytes(*module);
    // Starts from zeros, so a stray byte the loader leaves between sections shows up in the
    // comparison.
    std::vector<uint8_t> expected(image.size(), 0);
    // The headers count up to the end of the section table, 40 bytes for each section; what the
    // file has between there and the first section must read as zero.
    const size_t headers = at.sections + 40 * at.section_count;
    std::copy(file.begin(), file.begin() + headers, expected.begin());
    uint64_t extent = 0;
    for (uint16_t k = 0; k < at.section_count; ++k) {
        const size_t header = at.sections + 40 * k;
        const uint32_t rva = get32(file, header + 12);
        const uint32_t size = get32(file, header + 8);
        // The smaller of VirtualSize and raw size is copied. With 1Ah and 200h only 1Ah bytes come
        // from the file; the rest is padding of the file and must not appear in the image.
        const uint32_t raw = std::min(size, get32(file, header + 16));
        const size_t source = get32(file, header + 20);
        EXPECT_EQ(module->sections[k].address, rva);
        EXPECT_EQ(module->sections[k].size, size);
        EXPECT_EQ(module->sections[k].value, get32(file, header + 36));
        std::copy(file.begin() + source, file.begin() + source + raw, expected.begin() + rva);
        // The sum is made in 64 bits so that it cannot wrap.
        extent = std::max<uint64_t>(extent, uint64_t(rva) + size);
    }
    // The image ends with the last byte of its furthest section and is not rounded up to a page.
    EXPECT_EQ(module->image.size, extent);
    // The import address table holds the bound addresses.
    const uint32_t table = directory_rva(file, 12);
    const uint32_t table_size = get32(file, at.optional + 0x60 + 8 * 12 + 4);
    ASSERT_GT(table_size, 0u);
    // These addresses differ from the file's values by design, so they are taken over from the
    // image here; the import tests check them slot by slot.
    std::copy(image.begin() + table, image.begin() + table + table_size, expected.begin() + table);
    EXPECT_TRUE(image == expected);
}

TEST_F(pe_loader_test, section_sizes)
{
    windows_process_t& process = make_process();
    std::vector<uint8_t> file = fixture("plain.exe");
    const size_t table = layout(file).sections;
    // A section header is 40 bytes. Within it, 8 is the VirtualSize, 12 the RVA, 16 the raw size
    // and 20 the file offset of the data.
    const auto header = [&](int k) { return table + 40 * k; };
    // .text without VirtualSize, .data with less than its raw data, .rdata
    // without raw data.
    put32(file, header(0) + 8, 0);
    put32(file, header(1) + 8, 2);
    // Only the file offset is zeroed. The raw size stays, so the offset alone must tell the loader
    // that there is no data to copy.
    put32(file, header(2) + 20, 0);
    const module_t* module = process.pe_load(write_copy("sizes.exe", file), 0);
    const std::vector<uint8_t> image = image_bytes(*module);
    const auto bytes = [](const std::vector<uint8_t>& from, size_t at, size_t count) {
        return std::vector<uint8_t>(from.begin() + at, from.begin() + at + count);
    };
    const uint32_t text_raw = get32(file, header(0) + 16);
    // A VirtualSize of 0 falls back on the raw size.
    EXPECT_EQ(module->sections[0].size, text_raw);
    EXPECT_EQ(bytes(image, 0x1000, text_raw), bytes(file, get32(file, header(0) + 20), text_raw));
    EXPECT_EQ(module->sections[1].size, 2u);
    const size_t data = get32(file, header(1) + 20);
    // Two bytes come from the file, and the two after them are zero although the file has more
    // data there.
    EXPECT_EQ(bytes(image, 0x2000, 4), (std::vector<uint8_t>{file[data], file[data + 1], 0, 0}));
    EXPECT_EQ(bytes(image, 0x3000, 0x1C), std::vector<uint8_t>(0x1C, 0));
}

TEST_F(pe_loader_test, loads_are_traced_from_level_2)
{
    windows_process_t& process = make_process();
    std::vector<std::string> lines;
    // The sink collects into a local vector, so the loads that write to it must happen within this
    // test.
    environment().trace_sink = [&](std::string_view line) { lines.emplace_back(line); };
    process.log_api->level = 2;
    process.pe_load("plain.exe", 0);
    process.log_api->level = 1;
    // Loaded at level 1, which must add no line; the comparison below therefore expects the first
    // load alone.
    process.pe_load("res.exe", 0);
    EXPECT_EQ(lines, std::vector<std::string>{"Loading module D:\\plain.exe at 400000h\n"});
}

TEST_F(pe_loader_test, moved_images_are_relocated)
{
    windows_process_t& process = make_process();
    module_t* low = process.pe_load("low.exe", 0);
    // An image that cannot have its own base is placed at 1 MiB or above.
    EXPECT_GE(low->base(), 0x100000u);
    expect_relocated("low.exe", *low);

    module_t* first = process.pe_load("gamedll.dll", 0);
    EXPECT_EQ(first->base(), 0x10000000u);
    // 10000000h is taken by the first DLL by now, so this one has to go elsewhere. The order of
    // the two loads matters.
    module_t* second = process.pe_load("gamecopy.dll", 0);
    EXPECT_NE(second->base(), 0x10000000u);
    expect_relocated("gamecopy.dll", *second);
    // Exports follow the module to its real base: an RVA of 1000h is added to where the DLL lies,
    // not to where it was linked.
    EXPECT_EQ(second->find_export("named_add"), second->base() + 0x1000);
}

TEST_F(pe_loader_test, a_base_at_the_top_is_never_preferred)
{
    windows_process_t& process = make_process();
    std::vector<uint8_t> file = fixture("plain.exe");
    // Only the base field changes, not the addresses stored in the code. The loader must still add
    // new base minus 80000000h to each of them, and the check below needs the patched bytes to
    // work out the same delta.
    put32(file, layout(file).optional + 0x1C, 0x80000000);
    module_t* module = process.pe_load(write_copy("high.exe", file), 0);
    // The accepted range runs from 1 MiB up to, but not including, 2 GiB.
    EXPECT_GE(module->base(), 0x100000u);
    EXPECT_LT(module->base(), 0x80000000u);
    expect_relocated("high.exe", file, *module);
}

TEST_F(pe_loader_test, an_exhausted_address_space_ends_the_load)
{
    windows_process_t& process = make_process();
    // Takes blocks of 256 MiB until none is left, then of half that size, and so on down to 4 KiB,
    // so that not even a single page stays free.
    for (uint32_t size = 0x10000000; size >= 0x1000; size /= 2)
        while (process.va.allocate(size)) {
        }
    // Noted after the filling, as the failed load must keep this full state and not the one at the
    // start.
    const auto before = free_space();
    const size_t modules = process.modules.size();
    try {
        process.pe_load("plain.exe", 0);
        FAIL() << "loaded";
    } catch (const zul::string_exception_t& error) {
        EXPECT_THAT(error.what(), HasSubstr("Out of VA space for module"));
    }
    EXPECT_EQ(process.modules.size(), modules);
    EXPECT_EQ(free_space(), before);
}

TEST_F(pe_loader_test, a_data_file_load_reads_only_resources)
{
    windows_process_t& process = make_process();
    const std::vector<uint8_t> file = fixture("low.exe");
    // With 2 or 20h as the second argument the module gets no entry point; here the resources must
    // still be read.
    module_t* data = process.pe_load("res.exe", 2);
    EXPECT_EQ(data->entry_point, 0u);
    EXPECT_FALSE(data->resources.empty());

    // Moved, but neither relocated nor bound: the image is the file's.
    module_t* moved = process.pe_load("low.exe", 0x20);
    EXPECT_EQ(moved->entry_point, 0u);
    EXPECT_TRUE(moved->exports.empty());
    const uint32_t table = get32(file, file_offset(file, directory_rva(file, 1)) + 16);
    // The slot still holds the file's own value, where a normal load would have put the bound
    // address.
    EXPECT_EQ(guest32(moved->base() + table), get32(file, file_offset(file, table)));
}

// A row patches plain.exe (or res.exe) and names the error; after it the
// process is as it was and nothing is mapped at the would-be base.
struct damage_t {
    const char* what;
    const char* file;
    // Gets a fresh copy of the file for each row, so damage does not add up.
    std::function<void(std::vector<uint8_t>&)> patch;
    const char* error;
};

TEST_F(pe_loader_test, damaged_files_fail_and_leave_nothing_behind)
{
    // Each offset is worked out from the bytes as they stand, so a patch must fetch it before it
    // damages the fields that lead there.
    const auto pe = [](const std::vector<uint8_t>& f) { return layout(f).pe; };
    const auto optional = [](const std::vector<uint8_t>& f) { return layout(f).optional; };
    const auto section = [](const std::vector<uint8_t>& f) { return layout(f).sections; };
    // A 5Fh header is one byte short of the 60h at which the directories start. Offset 224 is 60h
    // plus 16 directories of 8 bytes, so the huge count fails at the seventeenth. A count of FFFFh
    // sections runs the table past the file's end. The resource row sets the first root entry to
    // 80000000h, a subdirectory at offset 0, which is the root itself: following it must end in an
    // error and not go round forever.
    const damage_t rows[] = {
        {"MZ signature", "plain.exe", [](auto& f) { put(f, 0, {'X'}); }, "Invalid file"},
        {"PE signature", "plain.exe", [&](auto& f) { put(f, pe(f), {'X'}); }, "Invalid file"},
        {"e_lfanew FFFFFFF0h", "plain.exe", [](auto& f) { put32(f, 0x3C, 0xFFFFFFF0); }, "Invalid file"},
        {"machine 8664h", "plain.exe", [&](auto& f) { put(f, pe(f) + 4, {0x64, 0x86}); }, "Invalid file"},
        {"not 32-bit", "plain.exe", [&](auto& f) { put(f, pe(f) + 0x16, {0x02, 0x00}); }, "Invalid file"},
        {"optional header 5Fh", "plain.exe", [&](auto& f) { put(f, pe(f) + 0x14, {0x5F, 0}); }, "Invalid file"},
        {"magic 020Bh", "plain.exe", [&](auto& f) { put(f, optional(f), {0x0B, 0x02}); }, "Invalid file"},
        {"section table past the end", "plain.exe", [&](auto& f) { put(f, pe(f) + 6, {0xFF, 0xFF}); },
         "Out of bounds subsetting size 40 from offset "},
        {"raw data past the end", "plain.exe", [&](auto& f) { put32(f, section(f) + 20, 0x10000000); },
         "Out of bounds subsetting size "},
        {"section at FFFFF000h", "plain.exe", [&](auto& f) { put32(f, section(f) + 12, 0xFFFFF000); },
         "Invalid file"},
        {"directory count FFFFFFFFh", "plain.exe", [&](auto& f) { put32(f, optional(f) + 0x5C, 0xFFFFFFFF); },
         "Out of bounds reading size 4 from offset 224/224"},
        {"import name running to the image end", "plain.exe",
         [](auto& f) {
             // The first lookup entry names a hint/name entry whose text
             // starts at the last byte of the image, which is not 0.
             const layout_t at = layout(f);
             // The last section ends the image, so its RVA plus its VirtualSize is the extent.
             const size_t last = at.sections + 40 * (at.section_count - 1);
             const uint32_t extent = get32(f, last + 12) + get32(f, last + 8);
             const size_t descriptor = file_offset(f, directory_rva(f, 1));
             // The hint takes the bytes at extent - 3 and extent - 2, which leaves the last byte
             // as the start of the text.
             put32(f, file_offset(f, get32(f, descriptor)), extent - 3);
             // With X in the last byte there is no NUL before the end, and reading the name has to
             // stop at the image's bound.
             put(f, file_offset(f, extent - 1), {'X'});
         },
         "Out of bounds ("},
        {"IAT outside the image", "plain.exe",
         [](auto& f) { put32(f, file_offset(f, directory_rva(f, 1)) + 16, 0x7FFFFF00); }, "Out of bounds ("},
        {"resource subdirectory pointing at the root", "res.exe",
         [](auto& f) { put32(f, file_offset(f, directory_rva(f, 2)) + 20, 0x80000000); },
         "Out of bounds subsetting size 16 from offset "},
    };
    // One process serves all rows, so anything a failed load leaves behind is seen at once and
    // blamed on its own row.
    windows_process_t& process = make_process();
    const size_t modules = process.modules.size();
    const auto before = free_space();
    for (const damage_t& row : rows) {
        std::vector<uint8_t> file = fixture(row.file);
        row.patch(file);
        try {
            process.pe_load(write_copy(row.file, file), 0);
            ADD_FAILURE() << row.what << ": loaded";
        } catch (const zul::string_exception_t& error) {
            EXPECT_THAT(error.what(), HasSubstr(row.error)) << row.what;
        }
        EXPECT_EQ(process.modules.size(), modules) << row.what;
        EXPECT_EQ(free_space(), before) << row.what;
        // The read itself must fault, which shows that the memory at the base is unmapped again
        // and not merely missing from the module list.
        EXPECT_THROW(guest32(0x400000), i386::i386_exception_t) << row.what;
    }
}

TEST_F(pe_loader_test, missing_and_empty_files_cannot_be_opened)
{
    windows_process_t& process = make_process();
    write_copy("empty.exe", {});
    // An empty file gives the same error as an absent one. The bare name is reported with the full
    // path the loader tried, on D:.
    for (const char* name : {"E:\\empty.exe", "absent.exe"}) {
        try {
            process.pe_load(name, 0);
            ADD_FAILURE() << name;
        } catch (const zul::file_error_t& error) {
            EXPECT_STREQ(error.what(), (std::string("Failed to open PE file ") +
                                        (name[0] == 'E' ? "E:\\empty.exe" : "D:\\absent.exe"))
                                           .c_str());
        }
    }
}

TEST_F(pe_loader_test, files_are_read_up_to_100_mib)
{
    windows_process_t& process = make_process();
    std::vector<uint8_t> file = fixture("plain.exe");
    // The first section's data would start 16 bytes before the cut.
    put32(file, layout(file).sections + 20, 104857600 - 16);
    // The copy has to be written and closed before its size can be changed on the host.
    const dospath_t copy = write_copy("sparse.exe", file);
    // At 200 MiB the file does hold data at the section's offset, so the error can only come from
    // the loader's own limit.
    std::filesystem::resize_file(copies / "sparse.exe", 200u << 20);
    try {
        process.pe_load(copy, 0);
        FAIL() << "loaded";
    } catch (const zul::safe_buffer_error_t& error) {
        // 104857600 - 16 is 104857584, and the total after the slash is 100 MiB, not the file's
        // size.
        EXPECT_THAT(error.what(), HasSubstr("from offset 104857584/104857600"));
    }
}

struct patch_case_t {
    const char* what;
    bool flat;
    // Changes the row before it is tried.
    std::function<void(windows::code_patch_t&, const module_t&)> change;
    // True if the row must be installed; otherwise the bytes have to stay exactly as they were.
    bool patched;
};

TEST_F(pe_loader_test, code_patches_need_every_byte_and_a_flat_cpu)
{
    const patch_case_t cases[] = {
        {"matching row", true, [](auto&, auto&) {}, true},
        {"one byte differs", true, [](auto& row, auto&) { row.expected[15] ^= 1; }, false},
        {"bytes ending at the extent", true,
         [](auto& row, const module_t& module) {
             // The expected bytes are copied from the new place, so they match and the position
             // alone can be the reason to refuse the row.
             row.rva = module.image.size - 16;
             std::memcpy(row.expected, module.image.host + row.rva, 16);
         },
         false},
        {"other module", true, [](auto& row, auto&) { row.module = "gamedllx"; }, false},
        {"paged CPU", false, [](auto&, auto&) {}, false},
    };
    for (const patch_case_t& c : cases) {
        windows_process_t& process = make_process(c.flat);
        module_t* module = process.pe_load("gamedll.dll", 0);
        const uint32_t rva = module->find_export("named_add") - module->base();
        // The row with a null module name ends the list. The name has no extension and is in
        // capitals, yet must match gamedll.dll.
        windows::code_patch_t rows[2] = {{"GAMEDLL", rva, nullptr, {}}, {nullptr, 0, nullptr, {}}};
        // Taken from the loaded image, so the row matches until the case changes it.
        std::memcpy(rows[0].expected, module->image.host + rva, 16);
        c.change(rows[0], *module);
        // Read after the change, because the case may have moved the row to another RVA.
        std::vector<uint8_t> before(module->image.host + rows[0].rva, module->image.host + rows[0].rva + 16);
        process.install_code_patches(*module, rows);
        std::vector<uint8_t> after(module->image.host + rows[0].rva, module->image.host + rows[0].rva + 16);
        if (c.patched) {
            std::vector<uint8_t> expected = before;
            // Only the first four of the sixteen compared bytes are overwritten.
            put(expected, 0, {0x0F, 0x0B, 0x00, 0xF0});
            EXPECT_EQ(after, expected) << c.what;
        } else {
            EXPECT_EQ(after, before) << c.what;
        }
    }
}

// The fixture folder, noting the host thread of each open; an open on
// another thread than the test's waits until the test lets it through.
class held_folder_t : public filesystem_diskpath_t {
public:
    // Keeps a reference to the caller's thread id, so that variable has to live for as long as
    // files are opened here.
    held_folder_t(std::shared_future<void> release, std::thread::id& opened_on)
        : filesystem_diskpath_t(VELMOX_PE_FIXTURES), release(std::move(release)), opened_on(opened_on)
    {
    }
    std::unique_ptr<zul::file_interface_t> open(const dospath_t& path, int mode) override
    {
        // Noted before the wait, so the id is set even while the open is held.
        opened_on = std::this_thread::get_id();
        // An open on the test's own thread must not wait: the same thread would have to release
        // it, and the test would hang.
        if (opened_on != test_thread)
            release.wait();
        return filesystem_diskpath_t::open(path, mode);
    }

private:
    std::shared_future<void> release;
    std::thread::id& opened_on;
    // Set when the folder is made, so it has to be made on the test's thread.
    const std::thread::id test_thread = std::this_thread::get_id();
};

struct pe_runtime_load : thread_fixture_t {
    void SetUp() override
    {
        thread_fixture_t::SetUp();
        // Mounted before any load runs, so that the open of gamedll.dll goes through the held
        // folder.
        drives.add_mount("D:", std::make_unique<held_folder_t>(release.get_future().share(), opened_on),
                         filesystem_collection_t::MOUNT_READ_ONLY, false);
        caller = make_running_thread();
        // The body that load_row runs on the guest thread. The base it returns is what the caller
        // finds in EAX.
        process().body = [this] {
            loaded = process().pe_load("D:\\gamedll.dll", 0);
            return loaded->base();
        };
    }
    // A job still held would keep the process's teardown waiting.
    ~pe_runtime_load() override { let_through(); }
    // May be called twice, by the test and by the destructor; a second set_value on the promise
    // would throw, hence the flag.
    void let_through()
    {
        if (!released)
            release.set_value();
        released = true;
    }

    std::promise<void> release;
    bool released = false;
    std::thread::id opened_on;
    live_handle_t<thread_t> caller;
    // Stays null until pe_load has returned, so it also tells whether the load came to its end.
    windows::module_t* loaded = nullptr;
    const api_table_entry_t load_row = test_row("Load", &thread_process_t::running_body);
};

TEST_F(pe_runtime_load, a_dll_loaded_while_the_program_runs_reads_its_file_in_a_host_job)
{
    // A second guest thread, so that there is something to run while the caller is parked.
    const live_handle_t<thread_t> spinner = make_thread();
    // A main module that is set sends the file read to a host job; the test below leaves it unset
    // and gets a direct read.
    process().main_module = 0x400000;
    call_row(load_row);
    // The file is still being read: the caller is parked, the DLL is not
    // registered and the spinner has the CPU tick after tick.
    ASSERT_TRUE(suspended());
    EXPECT_EQ(caller->wait_word.load(), 0xFFFFFFFFu);
    // Two rounds without checks let the scheduler settle on the spinner before the next loop
    // demands it every time.
    for (int t = 0; t < 2; ++t) {
        run();
        tick();
    }
    for (int t = 0; t < 5; ++t) {
        run();
        tick();
        EXPECT_EQ(running(), spinner.object());
        EXPECT_EQ(cpu().eip, process().spinner);
    }
    // Registration waits for the file, so the rest of the program cannot find a half-loaded DLL.
    EXPECT_FALSE(process().modules.contains(0x10000000));

    let_through();
    // Waits on the host until the job is done before the guest call is finished. The thread id is
    // read only after this, when the job has written it.
    caller->host_job->result.wait();
    finish_call(caller);
    ASSERT_FALSE(suspended());
    EXPECT_NE(opened_on, std::this_thread::get_id());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->base(), 0x10000000u);
    EXPECT_EQ(cpu().regs[i386::EAX], 0x10000000u);
    EXPECT_NE(loaded->find_export("named_add"), 0u);
    // The finished job is dropped, so the thread no longer refers to it.
    EXPECT_FALSE(caller->host_job);
}

// Until the main executable is loaded, its imports are read on the calling
// thread even when one runs.
TEST_F(pe_runtime_load, loads_before_the_main_module_read_directly)
{
    // Nothing calls let_through before the checks: a read on the test's thread passes the held
    // folder at once, while one in a host job would leave the caller suspended.
    call_row(load_row);
    EXPECT_FALSE(suspended());
    EXPECT_EQ(opened_on, std::this_thread::get_id());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->base(), 0x10000000u);
}

} // namespace
} // namespace windows_test
