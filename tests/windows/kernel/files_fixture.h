#pragma once

// The thread fixture's process and a calling thread on a win32 machine
// whose C: is the folder "c" of a host folder, so that a test sees what
// lands outside the drive too. The current directory is C:\GAME, the main
// module C:\GAME\GAME.EXE. A test calls a kernel32 row through its thunk
// with a frame at ESP and runs the caller until its call has returned.

#include "tests/fs/fake_layer.h"
#include "tests/fs/fs_test_support.h"
#include "tests/windows/core/thread_fixture.h"
#include "tests/windows/kernel/guest_region.h"

#include "lib/exception.h"
#include "windows/core/file.h"
#include "windows/core/handle_table.h"
#include "windows/core/module.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace windows_test {

class files_fixture_t : public thread_fixture_t, protected guest_region_t {
protected:
    static constexpr uint32_t sentinel = 0x5EE1;
    // The region's host view, over the machine fixture's host.
    using guest_region_t::host;

    struct result_t {
        uint32_t eax;
        uint32_t error;
    };

    files_fixture_t()
    {
        std::filesystem::create_directories(folder / "c" / "GAME");
        drives.clear();
        drives.mount("C:", folder / "c", "", 0, false);
        drives.set_current_directory("C:\\");
    }

    void SetUp() override
    {
        thread_fixture_t::SetUp();
        caller = make_running_thread();
        windows_process_t& p = process();
        p.current_directory = "C:\\GAME";
        p.modules[main_handle] = std::make_unique<windows::module_t>(dospath_t("C:\\GAME\\GAME.EXE"),
                                                                     windows::guest_block_t(&environment(), holder.handle()));
        p.main_module = main_handle;
        memory = p.reserve_virtual(memory_size, 0);
        ASSERT_NE(memory.host, nullptr);
    }

    const api_table_entry_t& row(const char* name, const char* dll = "kernel32.dll")
    {
        const api_table_entry_t* entry = windows::api_table32;
        while (entry->name && std::strcmp(entry->name, dll) != 0)
            ++entry;
        for (++entry; entry->name && entry->ordinal != 0xFFFF; ++entry)
            if (std::strcmp(entry->name, name) == 0)
                return *entry;
        ADD_FAILURE() << name;
        return *windows::api_table32;
    }

    // Starts the row on the running thread with its arguments after a
    // return address at ESP, the thread's last error set to `sentinel`.
    void start_call(const live_handle_t<thread_t>& thread, const api_table_entry_t& entry,
                    std::vector<uint32_t> arguments)
    {
        arguments.insert(arguments.begin(), 0x401234u);
        const uint32_t esp = cpu().regs[i386::ESP];
        std::memcpy(process().guest_span(esp, uint32_t(4 * arguments.size())).host, arguments.data(),
                    4 * arguments.size());
        thread->last_error = sentinel;
        call_row(entry);
    }
    // The row's call on the caller: EAX and the caller's last error once it
    // returned.
    result_t call(const char* name, std::vector<uint32_t> arguments, const char* dll = "kernel32.dll")
    {
        const api_table_entry_t& entry = row(name, dll);
        EXPECT_EQ(size_t(entry.args), arguments.size()) << name;
        start_call(caller, entry, std::move(arguments));
        finish_call(caller);
        return {cpu().regs[i386::EAX], caller->last_error};
    }
    // The text of the fatal error that the call ends the run with.
    std::string fatal_of(const char* name, std::vector<uint32_t> arguments, const char* dll = "kernel32.dll")
    {
        space_host.fatal.clear();
        EXPECT_THROW(call(name, std::move(arguments), dll), zul::string_exception_t);
        return space_host.fatal;
    }
    // The error text a call ends the run with, "" when it returned. The text
    // is raised at once when the call's host job ended before the caller
    // yielded, else it stays with the CPU when the call resumes in guest time.
    std::string failure_of(const char* name, std::vector<uint32_t> arguments, const char* dll = "kernel32.dll")
    {
        try {
            call(name, std::move(arguments), dll);
        } catch (const std::exception& error) {
            return error.what();
        }
        std::string text = cpu().error_text.c_str();
        cpu().error_text.clear();
        return text;
    }

    // A name of the ANSI or the wide form at `address`.
    template <bool W>
    uint32_t name(uint32_t address, const std::string& text)
    {
        if constexpr (W)
            return put(address, std::u16string(text.begin(), text.end()));
        else
            return put(address, text);
    }

    // Host files below C:.
    // The relative path in DOS form ('\' separators).
    std::filesystem::path host_path(std::string relative) const
    {
        std::replace(relative.begin(), relative.end(), '\\', '/');
        return folder / "c" / relative;
    }
    void write_file(const std::string& relative, const std::string& contents)
    {
        fs_test::write_host_file(host_path(relative), contents);
    }
    std::string read_file(const std::string& relative) const { return fs_test::read_host_file(host_path(relative)); }
    bool exists(const std::string& relative) const { return std::filesystem::exists(host_path(relative)); }

    windows::file_t* file_of(uint32_t handle) const
    {
        windows::handle_base_t* object = environment_handles().lookup(handle);
        return object && object->type == windows::file_t::handle_type ? static_cast<windows::file_t*>(object)
                                                                       : nullptr;
    }
    windows::handle_table_t& environment_handles() const { return *machine->windows->handle_table; }

    static constexpr uint32_t main_handle = 0x400000;
    static constexpr uint32_t memory_size = 0x40000;

    fs_test::temp_folder_t folder;
    live_handle_t<thread_t> caller;
};

} // namespace windows_test
