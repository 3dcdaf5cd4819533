// shell32's FindExecutable and ShellExecuteEx. No guest string reaches the
// host: a document or URL opens only by starting the table's program as an
// emulated process, which CreateProcess finds on the emulated drives or
// does not find.

#include "windows/shell/shell_associations.h"
#include "windows/core/windows_process.h"
#include "windows/core/guest_stack_buffer.h"
#include "windows/core/guest_stack_string.h"

#include <array>
#include <cstring>

namespace windows {

namespace {

constexpr uint32_t se_err_noassoc = 31, shell_success = 33;
constexpr uint32_t see_mask_noclose_process = 0x40, see_mask_flag_no_ui = 0x400;
constexpr uint32_t mb_iconhand = 0x10;
constexpr uint32_t max_path = 260;

// SHELLEXECUTEINFO, read whole whatever cbSize says.
struct execute_info_t {
    uint32_t cbSize, fMask, hwnd, lpVerb, lpFile, lpParameters, lpDirectory, nShow, hInstApp;
    uint32_t lpIDList, lpClass, hkeyClass, dwHotKey, hIcon, hProcess;
};
static_assert(sizeof(execute_info_t) == 60);
constexpr uint32_t h_process_offset = 56;

struct process_information_t {
    uint32_t hProcess, hThread, dwProcessId, dwThreadId;
};

} // namespace

template <bool W>
uint32_t windows_process_t::FindExecutableAW(uint32_t lpFile, uint32_t, uint32_t lpResult)
{
    const std::optional<zul::string_t<char16_t>> program = shell_program_for(get_ustring<W>(lpFile, -1));
    if (!program)
        return se_err_noassoc;
    put_ustring<W>(lpResult, max_path, *program);
    return shell_success;
}

template <bool W>
uint32_t windows_process_t::ShellExecuteExAW(uint32_t lpExecInfo)
{
    constexpr uint32_t unit = W ? 2 : 1;
    execute_info_t info;
    read_guest(lpExecInfo, &info, sizeof info);
    const zul::string_t<char16_t> verb =
        info.lpVerb ? shell_fold(get_ustring<W>(info.lpVerb, -1)) : zul::string_t<char16_t>(u"open");
    const zul::string_t<char16_t> file = get_ustring<W>(info.lpFile, -1);
    const zul::string_t<char16_t> parameters = get_ustring<W>(info.lpParameters, -1);
    log(log_api, "   fMask: %Xh\n", info.fMask);
    // Only "open" has a program to start; any other verb fails, telling
    // the user unless the caller asked for no user interface. The box has
    // no owner and always takes the 8-bit texts, in both forms.
    if (verb != u"open") {
        if (info.fMask & see_mask_flag_no_ui)
            return 0;
        const zul::string_t<char16_t> text = u"Unable to " + verb + u" \"" + file + u"\".";
        const guest_stack_string_t guest_text(*this, text, false);
        const guest_stack_string_t caption(*this, u"Can't launch program", false);
        MessageBoxAW<false>(0, guest_text.address(), caption.address(), mb_iconhand);
        return 0;
    }

    zul::string_t<char16_t> program;
    {
        guest_stack_buffer_t result(*cpu, max_path * unit, nullptr, 0, false);
        if (FindExecutableAW<W>(info.lpFile, 0, result.address()) < 32)
            return 0;
        program = get_ustring<W>(result.address(), -1);
    }
    const zul::string_t<char16_t> command = shell_command_line(program, file, parameters);
    std::array<uint32_t, 17> startup{};
    startup[0] = sizeof startup;
    process_information_t started{};
    uint32_t created = 0;
    {
        guest_stack_buffer_t line(*cpu, uint32_t(command.size() + 1) * unit, nullptr, 0, false);
        put_ustring<W>(line.address(), uint32_t(command.size() + 1), command);
        guest_stack_buffer_t startup_block(*cpu, sizeof startup, startup.data(), sizeof startup, false);
        guest_stack_buffer_t information(*cpu, sizeof started, &started, sizeof started, true);
        created = CreateProcessAW<W>(0, line.address(), 0, 0, 0, 0, 0, info.lpDirectory, startup_block.address(),
                                     information.address());
    }
    // A failed start keeps CreateProcess's last error (2) for the caller.
    if (!created) {
        const uint32_t none = 0;
        write_guest(lpExecInfo + h_process_offset, &none, 4);
        return 0;
    }
    uint32_t kept = started.hProcess;
    if (!(info.fMask & see_mask_noclose_process)) {
        CloseHandle(started.hProcess);
        kept = 0;
    }
    write_guest(lpExecInfo + h_process_offset, &kept, 4);
    CloseHandle(started.hThread);
    return shell_success;
}

#define VELMOX_SHELL_FORMS(W)                                                                                      \
    template uint32_t windows_process_t::FindExecutableAW<W>(uint32_t, uint32_t, uint32_t);                        \
    template uint32_t windows_process_t::ShellExecuteExAW<W>(uint32_t);
VELMOX_SHELL_FORMS(false)
VELMOX_SHELL_FORMS(true)

} // namespace windows
