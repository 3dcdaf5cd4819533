#pragma once

// A win32 machine with one process on the machine's CPU, its export stubs
// and internal code, a calling thread and a committed stack: a test writes a
// call frame at ESP, puts EIP on a stub and runs one slice.

#include "tests/machine/machine_fixture.h"
#include "tests/windows/core/reserving_host.h"
#include "tests/windows/core/test_row.h"

#include "cpu/i386.h"
#include "windows/core/call_record.h"
#include "windows/core/export_tables.h"
#include "windows/core/module.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace windows_test {

using windows::api_table_entry_t;
using windows::call_record_t;
using windows::guest_block_t;
using windows::live_handle_t;
using windows::process_t;
using windows::thread_t;
using windows::windows_process_t;

// Handlers for rows that the tests make themselves. The process object
// deletes it as a windows_process_t, so its own members need no destructor.
class test_process_t : public windows_process_t {
public:
    using windows_process_t::windows_process_t;

    // Switches to the root in mid-call; EFFFh resumes it. Returns 100 + its
    // entry's number, and notes the order in which the calls end.
    uint32_t suspending(const api_table_entry_t&)
    {
        const uint32_t entry = entered++;
        machine->cothreads.switch_to(machine->cothreads.root.get());
        ended[ended_count++] = entry;
        return 100 + entry;
    }
    // Switches to the root in mid-call, as many levels deep as it is run;
    // EFFFh resumes the innermost.
    uint32_t pausing(const api_table_entry_t&)
    {
        machine->cothreads.switch_to(machine->cothreads.root.get());
        return 1;
    }
    // Parks as a waiting body does, holding a local that counts its end.
    uint32_t parking(const api_table_entry_t&)
    {
        const uint32_t entry = entered++;
        struct held_t {
            uint32_t& released;
            ~held_t() { ++released; }
        } held{released};
        yield("Parking", 0, 0);
        ended[ended_count++] = entry;
        return 100 + entry;
    }
    uint32_t throwing(const api_table_entry_t&) { throw zul::string_exception_t("Row failed"); }
    uint32_t throwing_other(const api_table_entry_t&) { throw 7; }
    // Notes the cothread it runs on.
    uint32_t counting(const api_table_entry_t&)
    {
        ran_on = machine->cothreads.current;
        return ++counted;
    }
    // Overwrites its own stack's guard word.
    uint32_t overrunning(const api_table_entry_t&)
    {
        machine->cothreads.current->stack[0] = 0;
        return 1;
    }

    uint32_t entered = 0;
    std::array<uint32_t, 4> ended{};
    uint32_t ended_count = 0;
    uint32_t released = 0;
    uint32_t counted = 0;
    const zul::cothread_manager_t::cothread_t* ran_on = nullptr;
};

class dispatch_fixture_t : public machine_test::machine_fixture_t {
protected:
    static constexpr uint32_t stack_size = 0x10000;

    // The holders go before their table, the machine while its host lives.
    ~dispatch_fixture_t() override
    {
        thread.reset();
        holder.reset();
        paged.reset();
        machine.reset();
    }

    void SetUp() override
    {
        config.host = &space_host;
        system_t& m = start(osenv_t::win32);
        ASSERT_TRUE(m.cpu->flat);
        make_process();
    }

    windows::windows_t& environment() { return *machine->windows; }
    i386::i386_t& cpu() { return *process().cpu; }
    test_process_t& process() { return static_cast<test_process_t&>(*holder->process); }

    void make_process()
    {
        windows::windows_t& w = environment();
        auto emulated = std::make_unique<test_process_t>(w, *machine->cpu, false);
        holder = w.create_process_object(w.take_process_id(), 0, w.running_process, std::move(emulated));
        ASSERT_TRUE(holder);
        w.processes.push_back(holder);
        w.set_running_process(holder);
        test_process_t& p = process();
        p.create_api_stubs();
        p.create_internal_code();
        stack = p.reserve_virtual(stack_size, 0);
        ASSERT_NE(stack.host, nullptr);
        add_thread();
    }

    void add_thread()
    {
        windows::windows_t& w = environment();
        auto made = std::make_unique<thread_t>(*w.handle_table, holder);
        thread_t* object = made.get();
        thread = live_handle_t<thread_t>(w.handle_table->allocate(std::move(made)), object);
        process().calling_thread = thread;
    }

    uint32_t stub(const char* name) { return process().get_proc_address("kernel32.dll", name); }

    // A further process on a paged CPU of its own, not the running one.
    test_process_t& paged_process(bool sixteen_bit)
    {
        windows::windows_t& w = environment();
        i386::i386_t* processor = i386::i386_t::create(machine.get(), 0x100000, false);
        auto emulated = std::make_unique<test_process_t>(w, *processor, sixteen_bit);
        test_process_t& made = *emulated;
        paged = w.create_process_object(w.take_process_id(), 0, w.running_process, std::move(emulated));
        w.processes.push_back(paged);
        return made;
    }

    // The frame of a near call at ESP: the return address, then the
    // arguments, the first lowest.
    uint32_t place_frame(uint32_t return_address, std::initializer_list<uint32_t> arguments)
    {
        const uint32_t esp = stack.end - 0x100;
        uint8_t* at = stack.host + (esp - stack.address);
        std::memcpy(at, &return_address, 4);
        for (uint32_t argument : arguments) {
            at += 4;
            std::memcpy(at, &argument, 4);
        }
        cpu().regs[i386::ESP] = esp;
        return esp;
    }

    // One slice from the stub; the hook ends it. An error that ends the
    // run gives the machine's report.
    std::string run_stub(uint32_t address)
    {
        i386::i386_t& c = cpu();
        c.eip = address;
        c.run(1000);
        if (c.error_text.empty())
            return "";
        c.error_text.clear();
        return space_host.reports.empty() ? "?" : space_host.reports.back();
    }

    reserving_host_t space_host;
    live_handle_t<process_t> holder;
    live_handle_t<process_t> paged;
    live_handle_t<thread_t> thread;
    windows_process_t::reservation_t stack;
};

} // namespace windows_test
