#pragma once

// A win32 machine whose Windows environment gets processes built by hand:
// each on a flat CPU of its own, allocated in the handle table and added to
// the environment's processes.

#include "tests/machine/machine_fixture.h"

#include "cpu/i386.h"
#include "windows/core/process.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <memory>

namespace windows_test {

class process_fixture_t : public machine_test::machine_fixture_t {
protected:
    windows::windows_t& environment()
    {
        if (!machine)
            make(osenv_t::win32);
        return *machine->windows;
    }

    windows::live_handle_t<windows::process_t> add_process(uint32_t flags = 0)
    {
        windows::windows_t& w = environment();
        i386::i386_t* cpu = i386::i386_t::create(machine.get(), 0, true);
        auto emulated = std::make_unique<windows::windows_process_t>(w, *cpu, false);
        auto object = std::make_unique<windows::process_t>(*w.handle_table, w.take_process_id(), flags,
                                                           w.running_process, std::move(emulated));
        windows::process_t* process = object.get();
        const uint32_t handle = w.handle_table->allocate(std::move(object));
        windows::live_handle_t<windows::process_t> holder(handle, process);
        w.processes.push_back(holder);
        return holder;
    }
};

} // namespace windows_test
