// The 16-bit task start and DOS3CALL through their thunks, in a hand-built
// 16-bit process: the PSP's command tail, the start registers and the entry
// point under the start code's return, INITTASK, and the DOS functions with
// their carry flag.

#include "tests/windows/thunks/thunk16_fixture.h"

#include "lib/exception.h"
#include "windows/core/ldt.h"
#include "windows/core/thread.h"

#include <string>

namespace windows_test {
namespace {

using ::testing::HasSubstr;

constexpr uint32_t return_address = 0x04570123;

struct task16_test : thunk16_fixture_t {
    // A program with DGROUP (segment 2) and a 2000h-byte stack, as the main
    // module, started with the arguments.
    const windows::module_t& start_program(const char16_t* arguments)
    {
        ne_kit::module_t program;
        program.name = "TASK";
        program.segments = {ne_kit::code(std::vector<uint8_t>(0x10, 0xC3)),
                            ne_kit::data(std::vector<uint8_t>(0x10, 0), 0x1000)};
        program.data_segment = 2;
        program.stack_size = 0x2000;
        program.heap_size = 0x300;
        program.cs_ip = 0x00010004;
        const windows::module_t* module = load("TASK.EXE", program);
        p().main_module = module->base();
        p().set_command_line("D:\\TASK.EXE", arguments);
        return *module;
    }
    void put_stack(uint32_t offset, uint32_t value) { std::memcpy(stack.host + offset, &value, 4); }
    uint32_t stack_dword(uint32_t offset) const
    {
        uint32_t value;
        std::memcpy(&value, stack.host + offset, 4);
        return value;
    }
    uint16_t low(uint8_t index) const { return uint16_t(p().cpu->regs[index]); }
    bool carry() const { return p().cpu->get_eflags() & 1; }
    void set_low(uint8_t index, uint16_t value)
    {
        p().cpu->regs[index] = (p().cpu->regs[index] & 0xFFFF0000) | value;
    }
    // DOS3CALL with AX and the other words given; the DS:DX text, if any,
    // in the stack block at 2000h.
    uint32_t dos(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0)
    {
        p().cpu->seg[i386::DS].base = stack.address;
        set_low(i386::EAX, ax);
        set_low(i386::EBX, bx);
        set_low(i386::ECX, cx);
        set_low(i386::EDX, dx);
        return call("DOS3CALL", {});
    }
    void put_text(uint32_t offset, const std::string& text)
    {
        std::memcpy(stack.host + offset, text.c_str(), text.size() + 1);
    }
};

TEST_F(task16_test, the_psp_holds_at_most_126_bytes_of_the_tail)
{
    struct row_t {
        std::u16string arguments;
        std::string tail;
    };
    const std::u16string long_arguments(200, u'x');
    const std::vector<row_t> rows = {
        {u"alpha beta", " alpha beta"},
        {u"", ""},
        {long_arguments, " " + std::string(125, 'x')},
    };
    for (const row_t& row : rows) {
        SCOPED_TRACE(row.tail.size());
        make_process();
        p().process_heap = add_heap(process, 0x20000);
        start_program(row.arguments.c_str());
        put_stack(stack_pointer, return_address);
        EXPECT_EQ(call("__INTERNALTHREADATTACH", {}), 0u);
        ASSERT_NE(p().psp_selector, 0);
        const std::vector<uint8_t> psp = segment_bytes(p().psp_selector, 256);
        EXPECT_EQ(descriptor_limit(descriptor(p().psp_selector)), 0xFFu);
        EXPECT_EQ(psp[0], 0xCD);
        EXPECT_EQ(psp[1], 0x20);
        EXPECT_EQ(psp[0x80], row.tail.size());
        EXPECT_EQ(std::string(psp.begin() + 0x81, psp.begin() + 0x81 + long(row.tail.size())), row.tail);
        EXPECT_EQ(psp[0x81 + row.tail.size()], 0x0D);
    }
}

TEST_F(task16_test, the_attach_sets_the_start_registers_and_the_entry_under_the_return)
{
    EXPECT_EQ(call("GETDOSENVIRONMENT", {}), 0u);
    const windows::module_t& program = start_program(u"");
    p().cpu->regs[i386::EBX] = 0x12340000;
    put_stack(stack_pointer, return_address);
    call("__INTERNALTHREADATTACH", {});
    const uint16_t data = uint16_t(program.initial_stack >> 16);
    EXPECT_EQ(p().cpu->regs[i386::EBX], 0x12342000u);
    EXPECT_EQ(low(i386::ECX), 0x300);
    EXPECT_EQ(low(i386::EDI), program.base() >> 12);
    EXPECT_EQ(low(i386::ESI), 0);
    EXPECT_EQ(low(i386::EBP), 0);
    EXPECT_EQ(dx(), 0u);
    EXPECT_EQ(p().cpu->seg[i386::DS].selector, data);
    EXPECT_EQ(p().cpu->seg[i386::ES].selector, p().psp_selector);
    EXPECT_EQ(low(i386::ESP), stack_pointer - 4);
    EXPECT_EQ(stack_dword(stack_pointer - 4), return_address);
    EXPECT_EQ(stack_dword(stack_pointer), program.entry_point);
    EXPECT_EQ(program.entry_point, uint32_t(program.sections[1].value) << 16 | 4);

    // The environment selector maps the block of environment strings.
    const uint32_t environment = call("GETDOSENVIRONMENT", {});
    EXPECT_EQ(environment & 0xFFFF, 0u);
    EXPECT_EQ(uint16_t(environment >> 16), p().environment_selector);
    EXPECT_EQ(descriptor_limit(descriptor(p().environment_selector)), 0xFFFu);

    // A later attach makes no second PSP.
    const uint16_t psp = p().psp_selector;
    put_stack(stack_pointer, return_address);
    p().cpu->regs[i386::ESP] = stack_pointer;
    call("__INTERNALTHREADATTACH", {});
    EXPECT_EQ(p().psp_selector, psp);

    // INITTASK: the PSP from ES, the tail's offset, the stack size in CX.
    set_low(i386::EBX, 0x2000);
    const uint32_t answer = call("INITTASK", {});
    EXPECT_EQ(answer, 0x10000u | psp);
    EXPECT_EQ(low(i386::EBX), 0x80);
    EXPECT_EQ(low(i386::ECX), 0x2000);
    EXPECT_EQ(low(i386::EBP), low(i386::ESP));
}

TEST_F(task16_test, dos3call_opens_reads_writes_and_reports_failures_in_the_carry_flag)
{
    // The bodies' last error lives in the calling thread.
    p().CreateThread(0, 0, 0, 0, 4, 0);
    p().calling_thread = p().threads.back();
    put_text(0x2000, "D:\\NEW.TXT");
    // Missing: carry and AX FFFFh; 3Ch creates it.
    dos(0x3D00, 0, 0, 0x2000);
    EXPECT_TRUE(carry());
    EXPECT_EQ(low(i386::EAX), 0xFFFF);
    dos(0x3C00, 0, 0, 0x2000);
    ASSERT_FALSE(carry());
    const uint16_t written = low(i386::EAX);
    put_text(0x2100, "hello");
    EXPECT_EQ(dos(0x4000, written, 5, 0x2100) & 0xFFFF, 5u);
    EXPECT_FALSE(carry());
    dos(0x3E00, written);
    EXPECT_FALSE(carry());

    // AL 40h: reading, share deny none. AL 3 fails without a call.
    dos(0x3D40, 0, 0, 0x2000);
    ASSERT_FALSE(carry());
    const uint16_t read = low(i386::EAX);
    EXPECT_EQ(dos(0x3F00, read, 16, 0x2200) & 0xFFFF, 5u);
    EXPECT_FALSE(carry());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stack.host + 0x2200), 5), "hello");
    // End of file is no failure.
    EXPECT_EQ(dos(0x3F00, read, 16, 0x2200) & 0xFFFF, 0u);
    EXPECT_FALSE(carry());
    EXPECT_EQ(dos(0x4200, read, 0, 2) & 0xFFFF, 2u);
    EXPECT_FALSE(carry());
    dos(0x3E00, read);
    dos(0x3D03, 0x1111, 0, 0x2000);
    EXPECT_TRUE(carry());
    EXPECT_EQ(low(i386::EAX), 0x3D03);

    // A bad handle: carry with DOS error 6, for reads, writes and seeks.
    for (const uint16_t ax : {0x3F00, 0x4000, 0x4200}) {
        SCOPED_TRACE(ax);
        dos(ax, 0x7777, 4, 0x2200);
        EXPECT_TRUE(carry());
        EXPECT_EQ(low(i386::EAX), 6);
    }
    dos(0x3E00, 0x7777);
    EXPECT_TRUE(carry());
}

TEST_F(task16_test, dos3call_answers_version_directory_time_and_refuses_the_rest)
{
    set_low(i386::EBX, 0x1234);
    dos(0x3000, 0x1234, 0x5678);
    EXPECT_EQ(low(i386::EAX), 0x0303);
    EXPECT_EQ(low(i386::EBX), 0x1234);
    EXPECT_EQ(low(i386::ECX), 0x5678);

    // The directory without its drive; nothing for another drive.
    struct row_t {
        const char* directory;
        uint8_t drive;
        std::string text;
    };
    for (const row_t& row : {row_t{"D:\\", 0, ""}, row_t{"D:\\GAME\\DATA", 0, "GAME\\DATA"},
                             row_t{"D:\\GAME", 4, "GAME"}, row_t{"D:\\GAME", 3, ""}}) {
        SCOPED_TRACE(row.directory);
        p().current_directory = row.directory;
        std::memset(stack.host + 0x2300, 0x55, 64);
        set_low(i386::ESI, 0x2300);
        dos(0x4700, 0, 0, row.drive);
        EXPECT_FALSE(carry());
        EXPECT_STREQ(reinterpret_cast<const char*>(stack.host + 0x2300), row.text.c_str());
    }
    p().current_directory = "D:\\";
    dos(0x1900);
    EXPECT_EQ(low(i386::EAX) & 0xFF, 3);

    // 13:05:09.870 local time (the test runs in UTC).
    environment().start_unix_time = 946731909;  // 2000-01-01 13:05:09
    environment().start_time = host.time - machine_test::fake_host_t::tps * 870 / 1000;
    dos(0x2C00);
    EXPECT_EQ(low(i386::ECX), 0x0D05);
    EXPECT_EQ(low(i386::EDX), 0x0957);
    dos(0x2A00);
    EXPECT_EQ(low(i386::ECX), 2000);
    EXPECT_EQ(low(i386::EDX), 0x0101);
    EXPECT_EQ(low(i386::EAX) & 0xFF, 6);

    dos(0x3500);
    EXPECT_EQ(uint32_t(p().cpu->seg[i386::ES].selector) << 16 | low(i386::EBX),
              p().get_proc_address("**INTERNAL.DLL", "__INTERNALINTSTUB"));

    set_low(i386::ESI, 0x5151);
    set_low(i386::EDI, 0x6161);
    set_low(i386::EBP, 0x7171);
    try {
        dos(0x4401, 0x2222, 0x3333, 0x4444);
        ADD_FAILURE() << "served";
    } catch (const zul::string_exception_t& error) {
        EXPECT_THAT(error.what(), HasSubstr("Unsupported DOS3CALL: AX=4401 BX=2222 CX=3333 DX=4444 SI=5151 "
                                            "DI=6161 BP=7171 DS="));
    }
}

} // namespace
} // namespace windows_test
