#pragma once

// The API fuzzers' world: a win32 machine on the reserving host whose game
// is a spinning program (programs/api_world.c, or the kit-made 16-bit
// api16_world), started and run until the desktop thread waits in its loop
// and the game's main thread spins. A call writes {spinner, arguments} at
// the spinning stack, aims CS:EIP at the row's stub and runs the machine
// until CS:EIP is back at the spinner, a tick at a time of 10 ms of host
// time. In a 16-bit process the spinner is a far return address and the
// arguments are words.

#include "tests/fs/fs_test_support.h"
#include "tests/machine/machine_fixture.h"
#include "tests/windows/api/api_rows.h"
#include "tests/windows/core/reserving_host.h"

#include "board/system.h"
#include "cpu/guarded_access.h"
#include "cpu/i386.h"
#include "lib/cothread.h"
#include "windows/core/handle_table.h"
#include "windows/core/messages.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/virtual_keys.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace windows_api_fuzz {

enum class outcome_t { returned, fault, blocked, fatal };

struct api_world_t : machine_test::machine_fixture_t {
    static constexpr uint64_t tick = machine_test::fake_host_t::tps / 100;

    // Null `ready` when the program did not come to spin.
    explicit api_world_t(const std::string& program)
    {
        config.host = &host;
        // A throttled speed, so that the fake host's clock follows the
        // instructions run.
        config.mips = 100;
        start(osenv_t::win32);
        drives.make_directory("C:\\GAME");
        auto file = drives.open("C:\\GAME\\API.EXE", 2);
        file->write(reinterpret_cast<const uint8_t*>(program.data()), uint32_t(program.size()));
        file.reset();
        drives.set_current_directory("C:\\GAME");
        windows::windows_t& w = *machine->windows;
        const uint32_t handle = w.create_process("API.EXE", u"", "C:\\GAME", {{"Path", "C:\\"}}, 0);
        if (!handle)
            return;
        game = windows::lookup_as<windows::process_t>(*w.handle_table, handle);
        if (!game)
            return;
        p = game->process.get();
        probe = machine->timers.add_timer("harness", [this](timers_t::id_t, uint64_t) { check(); });
        // The spinner is the jump to itself the main thread reaches.
        const bool spins = run_until(
            [this] {
                const windows::handle_table_t& table = *machine->windows->handle_table;
                if (!table.idle_thread || !table.desktop_bitmap || table.desktop_thread->relative_priority != 0 ||
                    !main_thread_runs())
                    return false;
                uint8_t code[2] = {};
                return read(p->cpu->seg[i386::CS].base + p->cpu->eip, code, 2) &&
                    code[0] == 0xEB && code[1] == 0xFE;
            },
            200);
        if (!spins)
            return;
        spinner = p->cpu->eip;
        spinner_selector = p->cpu->seg[i386::CS].selector;
        spin_esp = p->cpu->regs[i386::ESP];
        if (p->is_16bit) {
            stub_block = p->get_proc_address("**INTERNAL.DLL", windows::api_table16[1].name) - 8;
        } else {
            block = read32(spin_esp);
            stub_block = p->get_proc_address("**internal.dll", windows::api_table32[1].name) - 8;
        }
        ready = true;
    }
    ~api_world_t() override
    {
        if (machine && !machine->windows->processes.empty())
            machine->windows->set_running_process(machine->windows->processes[0]);
        game = {};
        machine.reset();
    }
    void TestBody() override {}

    windows::windows_t& environment() const { return *machine->windows; }
    const zul::cothread_manager_t& cothreads() const { return machine->cothreads; }

    // The game's process has not ended: ExitProcess, a fault nothing
    // handles or a call ending it destroys `p`.
    bool alive() const { return game && game->process; }
    bool main_thread_runs() const
    {
        const windows::windows_t& w = *machine->windows;
        return alive() && w.running_process.object() == game.object() && p->main_thread &&
            w.running_thread.object() == p->main_thread.object();
    }
    bool at_spinner() const
    {
        return main_thread_runs() && p->cpu->eip == spinner && p->cpu->seg[i386::CS].selector == spinner_selector;
    }

    // Runs the machine until `done` holds between slices, or `ticks` ticks
    // have passed; whether it held.
    bool run_until(std::function<bool()> done, uint32_t ticks)
    {
        until = std::move(done);
        deadline = host.time + ticks * tick;
        held = false;
        machine->timers.set_timer(probe, host.time, 0);
        machine->run();
        machine->timers.set_timer(probe, timers_t::never, 0);
        return held;
    }

    // Guest memory at a linear address, unless a hole is in the way. The
    // 16-bit process's space is read through its reservations.
    bool read(uint32_t address, void* destination, uint32_t size) const
    {
        if (p->cpu->flat)
            return i386::try_read(*p->cpu, address, destination, size);
        const windows::windows_process_t::span_t span = p->guest_span(address, size);
        if (span.host)
            std::memcpy(destination, span.host, size);
        return span.host;
    }
    bool write(uint32_t address, const void* source, uint32_t size) const
    {
        if (p->cpu->flat)
            return i386::try_write(*p->cpu, address, source, size);
        const windows::windows_process_t::span_t span = p->guest_span(address, size);
        if (span.host)
            std::memcpy(span.host, source, size);
        return span.host;
    }
    uint32_t read32(uint32_t address) const
    {
        uint32_t value = 0;
        read(address, &value, 4);
        return value;
    }
    // The 16-bit program has no block: its faults are not its own to handle.
    uint32_t faults() const { return block ? read32(block) : 0; }
    uint32_t last_fault_code() const { return block ? read32(block + 4) : 0; }
    // The program's procedures, in the order of its block.
    uint32_t procedure(uint32_t number) const { return read32(block + 12 + 4 * number); }
    // The call the re-entrant procedure makes, once.
    void set_nested_call(uint32_t stub, const std::vector<uint32_t>& arguments)
    {
        std::vector<uint32_t> words{stub, uint32_t(arguments.size()), 0};
        words.insert(words.end(), arguments.begin(), arguments.end());
        write(block + 40, words.data(), uint32_t(4 * words.size()));
    }

    // Where a call of the row starts: a DLL row's stub, or the stub at a COM
    // method's slot of its interface's vtable.
    uint32_t entry_of(const call_row_t& row) const
    {
        if (row.table != table_t::com)
            return stub_block + 8 * row.index;
        const auto vtable = p->com_classes.find(zul::string_t<char>(row.group));
        return vtable == p->com_classes.end() ? 0 : read32(vtable->second + 4 * row.slot);
    }
    // The vtable of an interface, 0 when the process has none.
    uint32_t vtable_of(const char* name) const
    {
        const auto vtable = p->com_classes.find(zul::string_t<char>(name));
        return vtable == p->com_classes.end() ? 0 : vtable->second;
    }

    // One call from the spinning stack, at the entry of a row: a far
    // pointer and words in a 16-bit process.
    outcome_t call(uint32_t entry, const std::vector<uint32_t>& arguments, uint32_t* result, uint32_t ticks = 50)
    {
        if (!alive())
            return outcome_t::blocked;
        i386::i386_t& cpu = *p->cpu;
        if (p->is_16bit) {
            std::vector<uint16_t> frame{uint16_t(spinner), spinner_selector};
            for (const uint32_t word : arguments)
                frame.push_back(uint16_t(word));
            const uint16_t sp = uint16_t(spin_esp - 2 * frame.size());
            if (!write(cpu.seg[i386::SS].base + sp, frame.data(), uint32_t(2 * frame.size())))
                return outcome_t::blocked;
            cpu.regs[i386::ESP] = (spin_esp & 0xFFFF0000) | sp;
            p->load_segment(cpu, i386::CS, uint16_t(entry >> 16));
            cpu.select_handler_table();
            cpu.eip = entry & 0xFFFF;
        } else {
            std::vector<uint32_t> frame{spinner};
            frame.insert(frame.end(), arguments.begin(), arguments.end());
            const uint32_t esp = spin_esp - 4 * uint32_t(frame.size());
            if (!write(esp, frame.data(), uint32_t(4 * frame.size())))
                return outcome_t::blocked;
            cpu.regs[i386::ESP] = esp;
            cpu.eip = entry;
        }
        const uint32_t before = faults();
        try {
            if (!run_until([this] { return at_spinner(); }, ticks) && (!alive() || !answered(ticks / 2)))
                return outcome_t::blocked;
        } catch (const zul::string_exception_t& error) {
            stop_text = error.what();
            return outcome_t::fatal;
        }
        *result = p->is_16bit ? (cpu.regs[i386::EDX] & 0xFFFF) << 16 | (cpu.regs[i386::EAX] & 0xFFFF)
                              : cpu.regs[i386::EAX];
        // The stdcall and Pascal rows have removed their words; the others
        // leave them.
        cpu.regs[i386::ESP] = spin_esp;
        return faults() != before ? outcome_t::fault : outcome_t::returned;
    }

    windows_test::reserving_host_t host;
    windows::live_handle_t<windows::process_t> game;
    windows::windows_process_t* p = nullptr;
    bool ready = false;
    uint32_t spinner = 0;
    uint16_t spinner_selector = 0;
    uint32_t spin_esp = 0;
    uint32_t block = 0;
    uint32_t stub_block = 0;
    // What stopped the machine, after a fatal stop.
    std::string stop_text;

private:
    // A call that waits, perhaps in a modal loop, gets Enter and then
    // Escape at the caller's focus, each with `ticks` more to come back.
    bool answered(uint32_t ticks)
    {
        const windows::live_handle_t<windows::thread_t>& main = p->main_thread;
        for (const uint32_t key : {windows::vk_return, windows::vk_escape}) {
            if (!alive() || !main || !main->focus_window)
                return false;
            const uint32_t focus = main->focus_window.handle();
            p->post_to_thread(main.handle(), 1, focus, windows::wm_keydown, key, 1, 0);
            p->post_to_thread(main.handle(), 1, focus, windows::wm_keyup, key, 0xC0000001, 0);
            if (run_until([this] { return at_spinner(); }, ticks))
                return true;
        }
        return false;
    }

    void check()
    {
        if (until() || host.time >= deadline) {
            held = host.time < deadline || until();
            machine->state = 2;
            return;
        }
        // Again after the next slice.
        machine->timers.set_timer(probe, host.time + 1, 0);
    }

    timers_t::id_t probe = 0;
    std::function<bool()> until;
    uint64_t deadline = 0;
    bool held = false;
};

} // namespace windows_api_fuzz
