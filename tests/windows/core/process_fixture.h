#pragma once

// A win32 machine whose Windows environment gets processes built by hand:
// each on a flat CPU of its own over a host reservation (so that pages that
// are not committed fault), allocated in the handle table and added to the
// environment's processes.

#include "tests/cpu/flat_fixture.h"
#include "tests/machine/machine_fixture.h"
#include "tests/windows/core/heap_handle.h"

#include "cpu/i386.h"
#include "windows/core/heap.h"
#include "windows/core/process.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <memory>

namespace windows_test {

class process_fixture_t : public machine_test::machine_fixture_t {
protected:
    // The processes' CPUs go with the machine, while their host still lives.
    ~process_fixture_t() override { machine.reset(); }

    windows::windows_t& environment()
    {
        if (!machine)
            make(osenv_t::win32);
        return *machine->windows;
    }

    // A 16-bit process runs on a paged CPU.
    windows::live_handle_t<windows::process_t> add_process(uint32_t flags = 0, bool sixteen_bit = false)
    {
        windows::windows_t& w = environment();
        i386::i386_t* cpu = i386::i386_t::create(&cpu_host, sixteen_bit ? 0x100000 : 0, !sixteen_bit);
        auto emulated = std::make_unique<windows::windows_process_t>(w, *cpu, sixteen_bit);
        auto object = std::make_unique<windows::process_t>(*w.handle_table, w.take_process_id(), flags,
                                                           w.running_process, std::move(emulated));
        windows::process_t* process = object.get();
        const uint32_t handle = w.handle_table->allocate(std::move(object));
        windows::live_handle_t<windows::process_t> holder(handle, process);
        w.processes.push_back(holder);
        return holder;
    }

    // A heap of the process over a first guest block of `size` bytes.
    windows::live_handle_t<windows::heap_t> add_heap(const windows::live_handle_t<windows::process_t>& process,
                                                     uint32_t size, bool growable = true)
    {
        return make_heap_handle(environment(), process.handle(), size, growable);
    }
    // A process with a process heap of 64 KiB.
    windows::live_handle_t<windows::process_t> add_process_with_heap()
    {
        windows::live_handle_t<windows::process_t> process = add_process();
        process->process->process_heap = add_heap(process, 0x10000);
        return process;
    }

    i386::testing::host_machine_t cpu_host;
};

} // namespace windows_test
