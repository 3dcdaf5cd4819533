#pragma once

// The files fixture's process and calling thread (rows run through their
// thunks on a CreateThread-made thread, guest code run on until the call
// returns) with a process heap and the guest procedures loaded.

#include "tests/windows/core/heap_handle.h"
#include "tests/windows/kernel/files_fixture.h"
#include "tests/windows/user/window_support.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <set>

namespace windows_test {

class user_fixture_t : public files_fixture_t {
protected:
    void SetUp() override
    {
        files_fixture_t::SetUp();
        process().process_heap = make_heap_handle(environment(), holder.handle(), 0x20000);
        ASSERT_TRUE(procedures.load(process()));
        const windows_process_t::reservation_t freed = process().reserve_virtual(0x1000, 0);
        ASSERT_EQ(process().free_virtual(freed.address), 1u);
        unmapped = freed.address;
        process().body = [this] { return scripts.at(process().calling_thread.object())(); };
    }

    // A user32 row's EAX; its last error stays in the caller.
    uint32_t call(const char* name, std::vector<uint32_t> arguments)
    {
        return files_fixture_t::call(name, std::move(arguments), "user32.dll").eax;
    }
    std::string fails(const char* name, std::vector<uint32_t> arguments)
    {
        return failure_of(name, std::move(arguments), "user32.dll");
    }
    uint32_t last_error() const { return caller->last_error; }
    // A page given back to the address space: not mapped.
    uint32_t hole() const { return unmapped; }

    // A window of the calling thread with the guest window procedure.
    live_handle_t<wnd_t> window(uint32_t style = 0, uint32_t parent = 0, int32_t extra = 0)
    {
        return make_window(process(), caller, make_class(process(), window_procedure, extra), style, parent);
    }

    // One pass of the row's stub with the frame {spinner, arguments} below
    // the thread's stack top: the hook runs the row and ends the slice,
    // before the stub's RET. EAX.
    uint32_t through_stub(uint32_t stub, std::initializer_list<uint32_t> arguments)
    {
        uint32_t frame[8] = {process().spinner};
        std::copy(arguments.begin(), arguments.end(), frame + 1);
        const uint32_t esp = caller->stack.guest_address + stack_size - 0x200;
        std::memcpy(process().guest_span(esp, sizeof frame).host, frame, sizeof frame);
        cpu().regs[i386::ESP] = esp;
        cpu().eip = stub;
        cpu().run(16);
        return cpu().regs[i386::EAX];
    }

    // Runs the host script as a call of the thread (one row's body on that
    // thread's own cothread), switched to, until it first waits or ends.
    void start(const live_handle_t<thread_t>& thread, std::function<uint32_t()> script)
    {
        thread_t* const key = thread.object();
        ended.erase(key);
        scripts[key] = [this, key, script] {
            results[key] = script();
            ended.insert(key);
            return 0u;
        };
        environment().switch_thread(thread.handle());
        call_row(script_row);
    }
    // The scheduler and 10 ms ticks until every script has ended.
    bool settle(int slices = 1000)
    {
        for (int slice = 0; slice < slices && ended.size() < scripts.size(); ++slice) {
            tick();
            run(100);
        }
        return ended.size() == scripts.size();
    }
    uint32_t result(const live_handle_t<thread_t>& thread) { return results.at(thread.object()); }

    guest_procedures_t procedures;
    uint32_t unmapped = 0;
    const api_table_entry_t script_row = test_row("Script", &thread_process_t::running_body);
    std::map<thread_t*, std::function<uint32_t()>> scripts;
    std::map<thread_t*, uint32_t> results;
    std::set<thread_t*> ended;
};

} // namespace windows_test
