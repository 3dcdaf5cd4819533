// Module lookup, LoadLibrary's search and entry call, FreeLibrary,
// GetProcAddress by name, ordinal and forwarder, and the resource calls,
// over the loader's fixtures on D: and a DLL with an entry point on F:.

#include "tests/windows/core/thread_fixture.h"

#include "tests/fs/fs_test_support.h"

#include "windows/core/module.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace windows_test {
namespace {

using testing::HasSubstr;

struct module_services : thread_fixture_t {
    module_services()
    {
        drives.mount("D:", VELMOX_PE_FIXTURES, "", 0, false);
        drives.mount("F:", VELMOX_KERNEL_PE_FIXTURES, "", 0, false);
    }
    void SetUp() override
    {
        thread_fixture_t::SetUp();
        caller = make_running_thread();
        thread_process_t& p = process();
        p.current_directory = "C:\\";
        windows::module_t* plain = p.pe_load("D:\\PLAIN.EXE", 0);
        ASSERT_NE(plain, nullptr);
        p.main_module = plain->base();
        p.image_path = u"D:\\PLAIN.EXE";
        text = p.reserve_virtual(0x1000, 0);
    }
    uint32_t put(const std::string& value)
    {
        std::memcpy(text.host, value.c_str(), value.size() + 1);
        return text.address;
    }
    // Runs a body on the calling thread to its end, answering the guest
    // entry point with `entry_result`; the EAX it gave.
    uint32_t run_body(std::function<uint32_t()> body, uint32_t entry_result = 1)
    {
        process().body = std::move(body);
        call_row(body_row);
        for (int slice = 0; suspended() && slice < 1'000'000; ++slice) {
            if (entered(cpu().eip)) {
                entries.push_back({cpu().eip, peek(cpu().regs[i386::ESP] + 8)});
                guest_return(3, entry_result);
            }
            if (running() != caller.object() && caller->wait_word.load() == 0)
                environment().switch_thread(caller.handle());
            run(10);
        }
        return cpu().regs[i386::EAX];
    }
    bool entered(uint32_t eip)
    {
        for (const auto& [handle, module] : process().modules)
            if (module->entry_point == eip && eip != 0 && handle != process().main_module)
                return true;
        return false;
    }
    uint32_t peek(uint32_t address)
    {
        uint32_t value = 0;
        if (auto span = process().guest_span(address, 4); span.host)
            std::memcpy(&value, span.host, 4);
        return value;
    }
    uint32_t load(const std::string& name, uint32_t flags = 0, uint32_t entry_result = 1)
    {
        const uint32_t at = put(name);
        return run_body([this, at, flags] { return process().LoadLibraryExAW<false>(at, 0, flags); }, entry_result);
    }
    uint32_t last_error() const { return caller->last_error; }

    live_handle_t<thread_t> caller;
    windows_process_t::reservation_t text;
    // (entry point, reason) of each entry call.
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    const api_table_entry_t body_row = test_row("Body", &thread_process_t::running_body);
};

TEST_F(module_services, get_module_handle)
{
    thread_process_t& p = process();
    const uint32_t kernel32 = p.GetModuleHandleAW<false>(put("KERNEL32"));
    EXPECT_NE(kernel32, 0u);
    EXPECT_EQ(p.GetModuleHandleAW<false>(put("kernel32.dll")), kernel32);
    EXPECT_EQ(p.GetModuleHandleAW<false>(0), p.main_module);
    // PLAIN.EXE becomes PLAIN.EXE.DLL in a 32-bit process.
    EXPECT_EQ(p.GetModuleHandleAW<false>(put("PLAIN.EXE")), 0u);
    EXPECT_EQ(last_error(), 126u);

    std::memcpy(text.host, u"D:\\PLAIN.EXE", 26);
    EXPECT_EQ(p.GetModuleFileNameAW<true>(0, text.address + 0x100, 100), 12u);
    EXPECT_EQ(p.GetModuleFileNameAW<false>(0, text.address + 0x100, 4), 4u);
    EXPECT_EQ(last_error(), 122u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(text.host + 0x100)), "D:\\");
    EXPECT_EQ(p.GetModuleFileNameAW<false>(0x12345000, text.address + 0x100, 4), 0u);
    EXPECT_EQ(last_error(), 6u);
}

TEST_F(module_services, load_library_searches_and_reuses)
{
    thread_process_t& p = process();
    // A loaded module, by its bare name with ".dll" added: no entry call.
    const uint32_t kernel32 = p.GetModuleHandleAW<false>(put("KERNEL32"));
    EXPECT_EQ(load("C:\\WINDOWS\\SYSTEM\\KERNEL32"), kernel32);
    // Beside the program, with ".dll" added.
    const uint32_t game = load("GAMEDLL");
    ASSERT_NE(game, 0u);
    EXPECT_EQ(p.find_module(game, 0)->path.text(), "D:\\GAMEDLL.dll");
    EXPECT_EQ(load("gamedll.dll"), game);
    EXPECT_EQ(p.find_module(game, 0)->load_count, 2u);
    // A full path is not looked for elsewhere.
    caller->last_error = 0;
    EXPECT_EQ(load("C:\\GAMEDLL.DLL"), 0u);
    EXPECT_EQ(last_error(), 126u);
    EXPECT_EQ(load("D:\\MISSING.DLL"), 0u);
    EXPECT_EQ(last_error(), 126u);

    // Loaded past 2^32 times, it stays while one load is left.
    p.find_module(game, 0)->load_count = UINT32_MAX;
    EXPECT_EQ(load("GAMEDLL"), game);
    EXPECT_EQ(p.FreeLibrary(game), 1u);
    ASSERT_NE(p.find_module(game, 0), nullptr);
    p.find_module(game, 0)->load_count = 2;

    EXPECT_EQ(p.FreeLibrary(game), 1u);
    EXPECT_EQ(p.FreeLibrary(game), 1u);
    EXPECT_EQ(p.find_module(game, 0), nullptr);
    EXPECT_EQ(p.FreeLibrary(game), 0u);
    EXPECT_EQ(last_error(), 6u);
    // An emulated DLL stays.
    EXPECT_EQ(p.FreeLibrary(kernel32), 1u);
    EXPECT_EQ(p.FreeLibrary(kernel32), 1u);
    EXPECT_NE(p.find_module(kernel32, 0), nullptr);

    EXPECT_THAT(process().error_text + [&] {
        try {
            load("GAMEDLL", 8);
        } catch (const std::exception& error) {
            return std::string(error.what());
        }
        return std::string();
    }(), HasSubstr("Unsupported LoadLibraryEx flags 8"));
}

// DLLs that import each other in a chain: each load nests the next on the
// call's 64 KiB host stack, so a chain deeper than the loader's bound of 8
// loads fails as a DLL that is missing, however deep, and leaves nothing.
TEST_F(module_services, a_chain_of_dlls_nests_eight_loads_at_most)
{
#if __has_feature(address_sanitizer)
    GTEST_SKIP() << "needs a tree without AddressSanitizer (the release tree runs it): the sanitizer's frames, about "
                    "three times the release tree's, do not hold 8 loads on a call's 64 KiB stack";
#endif
    fs_test::temp_folder_t folder;
    drives.mount("E:", folder.root, "", 0, false);
    thread_process_t& p = process();
    p.current_directory = "E:\\";
    auto fixture = [](const std::string& name) {
        std::ifstream file(std::string(VELMOX_PE_FIXTURES) + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    };
    auto replace = [](std::string& bytes, const std::string& from, const std::string& to) {
        const size_t at = bytes.find(from + '\0');
        ASSERT_NE(at, std::string::npos) << from;
        bytes.replace(at, from.size(), to);
    };
    // ring_b.dll and ring_a.dll import each other: two loads, the second one
    // finding the first. Link k of a chain is ring_a.dll exporting ring_b and
    // importing it from link k + 1, the last one from ring_b.dll.
    auto link = [](size_t k) {
        char name[16];
        std::snprintf(name, sizeof name, "r%05zu.dll", k);
        return std::string(name);
    };
    auto make_chain = [&](size_t links) {
        for (const char* ring : {"ring_a.dll", "ring_b.dll"})
            fs_test::write_host_file(folder / ring, fixture(ring));
        for (size_t k = 1; k <= links; ++k) {
            std::string bytes = fixture("ring_a.dll");
            replace(bytes, "ring_a", "ring_b");
            replace(bytes, "ring_b.dll", k == links ? "ring_b.dll" : link(k + 1));
            fs_test::write_host_file(folder / link(k), bytes);
        }
    };
    const size_t modules = p.modules.size();
    const struct row_t {
        size_t links;
        bool loads;
    } rows[] = {{200, false}, {7, false}, {6, true}};
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.links);
        make_chain(row.links);
        caller->last_error = 0;
        const uint32_t base = load("E:\\" + link(1));
        if (row.loads) {
            EXPECT_NE(base, 0u);
            EXPECT_EQ(p.modules.size(), modules + row.links + 2);
        } else {
            EXPECT_EQ(base, 0u);
            EXPECT_EQ(last_error(), 126u);
            EXPECT_EQ(p.modules.size(), modules);
        }
    }
}

TEST_F(module_services, entry_points_attach_and_detach)
{
    thread_process_t& p = process();
    // A refusing DLL stays loaded, and a second load gives its base.
    EXPECT_EQ(load("F:\\ENTRYDLL.DLL", 0, 0), 0u);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].second, 1u);
    const uint32_t base = load("F:\\ENTRYDLL.DLL");
    ASSERT_NE(base, 0u);
    EXPECT_EQ(entries.size(), 1u);
    // A data-file load calls nothing and carries bit 0.
    EXPECT_EQ(load("ENTRYDLL.DLL", 2), base + 1);
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(run_body([&] { return p.FreeLibrary(base); }), 1u);
    EXPECT_EQ(run_body([&] { return p.FreeLibrary(base); }), 1u);
    EXPECT_EQ(entries.size(), 1u);
    EXPECT_EQ(run_body([&] { return p.FreeLibrary(base); }), 1u);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].second, 0u);
    EXPECT_EQ(p.find_module(base, 0), nullptr);
}

TEST_F(module_services, get_proc_address)
{
    thread_process_t& p = process();
    const uint32_t kernel32 = p.GetModuleHandleAW<false>(put("KERNEL32"));
    const uint32_t ticks = p.get_proc_address("kernel32.dll", "GetTickCount");
    EXPECT_EQ(p.GetProcAddress(kernel32, put("GetTickCount")), ticks);
    EXPECT_EQ(p.GetProcAddress(kernel32, put("gettickcount")), 0u);
    EXPECT_EQ(last_error(), 127u);
    EXPECT_EQ(p.GetProcAddress(0, put("GetTickCount")), 0u);
    EXPECT_EQ(last_error(), 126u);

    const uint32_t game = load("GAMEDLL");
    const windows::module_t* module = p.find_module(game, 0);
    EXPECT_EQ(p.GetProcAddress(game, 7), module->find_ordinal(7));
    EXPECT_NE(p.GetProcAddress(game, 7), 0u);
    EXPECT_EQ(p.GetProcAddress(game, 8), 0u);
    EXPECT_EQ(last_error(), 127u);
    const uint32_t fwd = load("FWD");
    ASSERT_NE(fwd, 0u);
    EXPECT_EQ(p.GetProcAddress(fwd, put("Ticks")), ticks);
    EXPECT_EQ(p.GetProcAddress(fwd, put("Ping")), 0u);  // a forwarder loop
}

TEST_F(module_services, resources)
{
    thread_process_t& p = process();
    windows::module_t* res = p.pe_load("D:\\RES.EXE", 0);
    ASSERT_NE(res, nullptr);
    p.main_module = res->base();
    const uint32_t by_number = p.FindResourceAW<false>(0, 1, 10);
    ASSERT_NE(by_number, 0u);
    EXPECT_EQ(p.FindResourceAW<false>(0, put("#1"), 10), by_number);
    EXPECT_EQ(p.FindResourceExAW<false>(res->base(), 10, 1, 0x40C), 0u);
    const uint32_t data = p.LoadResource(0, by_number);
    ASSERT_NE(data, 0u);
    EXPECT_EQ(p.LoadResource(res->base(), by_number), data);
    EXPECT_EQ(p.SizeofResource(0, by_number), 7u);
    const uint32_t bytes = p.LockResource(data);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(p.guest_span(bytes, 7).host)), "German");
    EXPECT_EQ(p.FreeResource(data), 1u);
    EXPECT_EQ(p.FreeResource(0x100), 0u);
    EXPECT_EQ(p.LockResource(0x100), 0u);
    // Another module's handle finds no cache entry for it.
    const uint32_t kernel32 = p.GetModuleHandleAW<false>(put("KERNEL32"));
    EXPECT_EQ(p.LoadResource(kernel32, by_number), 0u);
    EXPECT_EQ(p.SizeofResource(kernel32, by_number), 0u);
}

} // namespace
} // namespace windows_test
