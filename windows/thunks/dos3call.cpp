// DOS3CALL, KERNEL.EXE's INT 21h: the DOS functions 16-bit Windows programs
// ask for, served by the environment's own file and time bodies rather than
// the machine's DOS.

#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"

#include "cpu/i386.h"
#include "board/system.h"

#include <cstring>

namespace windows {

namespace {

constexpr uint32_t generic_read = 0x80000000;
constexpr uint32_t generic_write = 0x40000000;
constexpr uint32_t create_always = 2;
constexpr uint32_t open_existing = 3;
constexpr uint32_t open_always = 4;
constexpr uint32_t invalid_handle = 0xFFFFFFFF;
constexpr uint32_t carry_flag = 1;

struct systemtime_t {
    uint16_t year, month, day_of_week, day, hour, minute, second, milliseconds;
};

} // namespace

uint32_t windows_process_t::DOS3CALL()
{
    i386::i386_registers_t& r = *cpu;
    const auto low = [&](uint8_t index) { return uint16_t(r.regs[index]); };
    const auto set = [&](uint8_t index, uint32_t value) {
        r.regs[index] = (r.regs[index] & 0xFFFF0000) | (value & 0xFFFF);
    };
    const uint8_t ah = uint8_t(low(i386::EAX) >> 8);
    const uint8_t al = uint8_t(low(i386::EAX));
    const uint32_t ds_dx = r.seg[i386::DS].base + low(i386::EDX);
    bool failed = false;

    const auto local_time = [&] {
        systemtime_t time{};
        guest_stack_buffer_t block(*cpu, sizeof time, &time, sizeof time, true);
        GetLocalTime(block.address());
        return time;
    };
    const auto open = [&](uint32_t access, uint32_t disposition) {
        const zul::string_t<char16_t> name = get_ustring<false>(ds_dx, -1);
        log(log_api, "   AH=3Dh: open file %ls\n", name);
        const uint32_t handle = CreateFileAW<false>(ds_dx, access, 0, 0, disposition, 0, 0);
        failed = handle == invalid_handle;
        set(i386::EAX, handle);
    };
    switch (ah) {
    case 0x19: {
        log(log_api, "   AH=19h: current drive\n");
        const char drive = current_directory.empty() ? 'C' : current_directory.c_str()[0];
        set(i386::EAX, (low(i386::EAX) & 0xFF00) | uint8_t((drive & ~0x20) - 'A'));
        break;
    }
    case 0x25:
        log(log_api, "   AH=25h: set interrupt vector %Xh\n", al);
        if (al != 0)
            machine->fatal_error("Unsupported interrupt vector install %Xh\n", al);
        break;
    case 0x2A: {
        log(log_api, "   AH=2Ah: get date\n");
        const systemtime_t time = local_time();
        set(i386::EAX, (low(i386::EAX) & 0xFF00) | uint8_t(time.day_of_week));
        set(i386::ECX, time.year);
        set(i386::EDX, uint32_t(time.month) << 8 | uint8_t(time.day));
        break;
    }
    case 0x2C: {
        log(log_api, "   AH=2Ch: get time\n");
        const systemtime_t time = local_time();
        set(i386::ECX, uint32_t(time.hour) << 8 | uint8_t(time.minute));
        set(i386::EDX, uint32_t(time.second) << 8 | uint8_t(time.milliseconds / 10));
        break;
    }
    case 0x30:
        log(log_api, "   AH=30h: get version\n");
        set(i386::EAX, 0x0303);
        break;
    case 0x35: {
        log(log_api, "   AH=35h: get interrupt vector %Xh\n", al);
        const uint32_t stub = get_proc_address("**INTERNAL.DLL", "__INTERNALINTSTUB");
        load_segment(r, i386::ES, uint16_t(stub >> 16));
        set(i386::EBX, stub);
        break;
    }
    case 0x3C:
        open(generic_read | generic_write, create_always);
        break;
    case 0x3D: {
        static constexpr uint32_t access[] = {generic_read, generic_write, generic_read | generic_write};
        static constexpr uint32_t disposition[] = {open_existing, open_always, open_always};
        if ((al & 7) < 3)
            open(access[al & 7], disposition[al & 7]);
        else
            failed = true;
        break;
    }
    case 0x3E:
        log(log_api, "   AH=3Eh: close file %Xh\n", low(i386::EBX));
        failed = CloseHandle(low(i386::EBX)) == 0;
        break;
    case 0x3F:
    case 0x40: {
        const bool write = ah == 0x40;
        log(log_api, write ? "   AH=40h: write file %Xh for %d bytes\n" : "   AH=3Fh: read file %Xh for %d bytes\n",
            low(i386::EBX), low(i386::ECX));
        // A failure of the body is reported as DOS does: the carry flag
        // with the error code (6 bad handle, 5 denied) in AX. End of file
        // and short writes are successes.
        uint32_t count = 0;
        {
            guest_stack_buffer_t block(*cpu, 4, &count, 4, true);
            const uint32_t address = block.address();
            failed = (write ? WriteFile(low(i386::EBX), ds_dx, low(i386::ECX), address, 0)
                            : ReadFile(low(i386::EBX), ds_dx, low(i386::ECX), address, 0)) == 0;
        }
        set(i386::EAX, failed ? GetLastError() : count);
        break;
    }
    case 0x42: {
        // Failure as for reads and writes; DX keeps the high word FFFFh.
        const uint32_t distance = uint32_t(low(i386::ECX)) << 16 | low(i386::EDX);
        log(log_api, "   AH=42h: set file %Xh position to %Xh\n", low(i386::EBX), distance);
        const uint32_t position = SetFilePointer(low(i386::EBX), distance, 0, al);
        failed = position == invalid_handle;
        set(i386::EAX, failed ? GetLastError() : position);
        set(i386::EDX, position >> 16);
        break;
    }
    case 0x47: {
        log(log_api, "   AH=47h: get current directory\n");
        const uint8_t drive = uint8_t(low(i386::EDX));
        const char current = char(current_directory.empty() ? 'C' : current_directory.c_str()[0] & ~0x20);
        zul::string_t<char16_t> text;
        if (drive == 0 || 'A' + drive - 1 == current) {
            const char* directory = current_directory.c_str();
            const size_t skip = std::min<size_t>(std::strlen(directory), 3);
            for (const char* c = directory + skip; *c; ++c)
                text.push_back(char16_t(uint8_t(*c)));
        }
        put_ustring<false>(r.seg[i386::DS].base + low(i386::ESI), 256, text);
        break;
    }
    case 0x4C:
        log(log_api, "   AH=4Ch: exit\n");
        ExitProcess(al);
        break;
    default:
        machine->fatal_error(
            "Unsupported DOS3CALL: AX=%04X BX=%04X CX=%04X DX=%04X SI=%04X DI=%04X BP=%04X DS=%04X ES=%04X\n",
            low(i386::EAX), low(i386::EBX), low(i386::ECX), low(i386::EDX), low(i386::ESI), low(i386::EDI),
            low(i386::EBP), r.seg[i386::DS].selector, r.seg[i386::ES].selector);
    }
    r.set_eflags((r.get_eflags() & ~carry_flag) | (failed ? carry_flag : 0));
    return uint32_t(low(i386::EDX)) << 16 | low(i386::EAX);
}

} // namespace windows
