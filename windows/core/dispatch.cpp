// The road from a stub's hook instruction to an API handler and back: the
// environment's entry, the process's dispatcher, the pooled call records and
// the call runner on the record's cothread.

#include "windows/core/call_record.h"
#include "windows/core/code_patch.h"
#include "windows/core/export_tables.h"
#include "windows/core/ldt.h"
#include "windows/core/process.h"
#include "windows/core/thread.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include "cpu/guarded_access.h"
#include "cpu/guest_access.h"
#include "cpu/i386.h"
#include "lib/exception.h"
#include "lib/host_memory_error.h"
#include "board/system.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>

namespace windows {

namespace {

// Has the COM bit set and a row number of FFFh, so the dispatcher must test for it before it looks
// at either.
constexpr uint16_t callback_return_operand = 0xEFFF;
constexpr uint16_t first_code_patch_operand = 0xF000;
// FF00h + vector: the interrupt stubs of the descriptor tables.
constexpr uint16_t first_interrupt_operand = 0xFF00;
constexpr uint16_t com_operand_bit = 0x8000;
constexpr uint16_t row_mask = 0xFFF;
constexpr const char* unexpected_operand = "Unexpected custom op 0x%04x\n";

// Where Windows would raise a stack overflow in the guest, at the bound of
// a thread's nesting or of all records, the game ends as an exception that
// finds no stack to be delivered on ends it.
[[noreturn, gnu::cold]] void end_as_stack_overflow(system_t& machine, uint32_t caller, bool thread_bound)
{
    machine.fatal_error(thread_bound ? "Exception C00000FDh at %08Xh cannot be delivered: the thread's stack ran out "
                                       "with its calls nested %u deep"
                                     : "Exception C00000FDh at %08Xh cannot be delivered: the call stacks ran out "
                                       "with %u calls in progress at once",
                        caller, thread_bound ? call_record_t::thread_nesting : call_record_t::record_bound);
}

} // namespace

// Interrupt operands are tested first because they also lie above `first_code_patch_operand`; the
// low byte is the vector, so FF21h handles interrupt 21h.
void windows_t::handle_custom_op(uint16_t operation)
{
    windows_process_t* const process = running_process ? running_process->process.get() : nullptr;
    if (!process)
        system->fatal_error(unexpected_operand, operation);
    // Cleared before the call so that a request found afterwards comes from this call. The
    // exchange below clears it again before the switch itself runs.
    switch_request = 0;
    if (operation >= first_interrupt_operand)
        handle_interrupt(uint8_t(operation));
    else
        process->dispatch_custom_op(operation);
    // A switch the call asked for, now that control has left its cothread.
    if (switch_request != 0)
        switch_thread(std::exchange(switch_request, 0));
}

// Tests the operand from the most specific range to the widest. What is left is a table row: 1005h
// is row 5 of the DLL table for the process's bitness, 8012h row 18 of the COM table.
void windows_process_t::dispatch_custom_op(uint16_t operation)
{
    if (operation == callback_return_operand) {
        thread_t* const thread = calling_thread.object();
        if (!thread || thread->call_stack.empty())
            machine->fatal_error(unexpected_operand, operation);
        // The guest's callback has returned, so the call that made it, the innermost of the
        // calling thread, goes on where it left its cothread.
        resume_call(thread->call_stack.back());
        return;
    }
    if (operation >= first_code_patch_operand) {
        run_code_patch(code_patch_table, operation);
        return;
    }
    const bool com = operation & com_operand_bit;
    const api_table_entry_t* const table = com ? com_api_table : is_16bit ? api_table16 : api_table32;
    const uint32_t index = operation & row_mask;
    if (index >= (com ? com_row_count : dll_row_count))
        machine->fatal_error(unexpected_operand, operation);
    const api_table_entry_t& row = table[index];
    if (!row.handler) {
        // The return address is still on top of the guest stack here, as the stub has not returned
        // yet; it tells which module made the call.
        uint32_t caller = 0;
        const zul::string_t<char> module = read_return_address(caller) ? module_name_at(caller) : "(unknown)";
        machine->fatal_error("Unimplemented call: %s (called from %s:%Xh)", row.name, module.c_str(), caller);
    }
    run_row(row);
}

// Walks the rows from 0 to the wanted one instead of indexing directly, so that a table ending
// earlier is noticed at its null module: F003h needs rows 0 to 3 to be present.
void windows_process_t::run_code_patch(const code_patch_t* rows, uint16_t operation)
{
    const uint32_t row = operation & 0xFF;
    for (uint32_t listed = 0; listed <= row; ++listed)
        if (!rows[listed].module)
            machine->fatal_error(unexpected_operand, operation);
    cpu->instruction_count += rows[row].routine(*cpu, log_patches, cpu->flat ? cpu->guest_space() : nullptr);
    cpu->keep_running = 0;
}

// Takes a call record from the pool, or makes one, and starts the row on the record's cothread.
// The record stays in `active_calls` until `resume_call` finds the call finished.
void windows_process_t::run_row(const api_table_entry_t& row)
{
    // Kept out of the call path's code, which it would otherwise slow.
    const auto overflow = [this](bool thread_bound) __attribute__((cold, noinline)) {
        uint32_t caller = 0;
        read_return_address(caller);
        end_as_stack_overflow(*machine, caller, thread_bound);
    };
    // A thread's calls are all among the environment's, so its nesting
    // needs counting only once those are many.
    if (owner->active_calls.size() >= call_record_t::thread_nesting) [[unlikely]] {
        const thread_t* const thread = calling_thread.object();
        if (thread && thread->call_stack.size() >= call_record_t::thread_nesting)
            overflow(true);
    }
    // A new record passes through the pool as well, so the move below is the same for both cases.
    // No record at all means the bound of all records is reached.
    std::vector<std::unique_ptr<call_record_t>>& pool = owner->call_pool;
    if (pool.empty()) {
        std::unique_ptr<call_record_t> made = call_record_t::make(machine->cothreads);
        if (!made)
            overflow(false);
        pool.push_back(std::move(made));
    }
    owner->active_calls.push_back(std::move(pool.back()));
    pool.pop_back();
    // The raw pointer stays good while `active_calls` grows or shrinks around it, since the vector
    // moves the owning pointers and not the records.
    call_record_t* const record = owner->active_calls.back().get();
    record->process = this;
    record->row = &row;
    resume_call(record);
}

// Runs the record's cothread until it gives control back, either because the call is finished or
// because it has to wait for something, such as a guest callback. A null `process` marks the
// finished call, and its record is then pooled or destroyed.
void windows_process_t::resume_call(call_record_t* record)
{
    machine->cothreads.switch_to(record->cothread);
    if (!record->process) {
        std::vector<std::unique_ptr<call_record_t>>& active = owner->active_calls;
        // Searched from the back, where the newest calls are. The record need not be the last one,
        // as calls of several threads can be in progress together.
        auto listed = std::find_if(active.rbegin(), active.rend(), [record](const std::unique_ptr<call_record_t>& entry) {
            return entry.get() == record;
        });
        // Past the pool's size, a deep nesting that unwinds gives its
        // records back.
        if (!record->damaged && owner->call_pool.size() < call_record_t::pool_size)
            owner->call_pool.push_back(std::move(*listed));
        // A reverse iterator's base lies one element further on, so the step comes first: for the
        // last of three entries, `listed.base()` is the end and `std::next(listed).base()` is
        // index 2, the entry itself.
        active.erase(std::next(listed).base());
    }
    // A handler's failure is thrown here, on the stack that resumed the call, because an exception
    // cannot unwind from the cothread's stack into this one. Clearing the text first keeps the
    // next resume from throwing it again.
    if (!error_text.empty()) {
        const zul::string_exception_t error(error_text);
        error_text.clear();
        throw error;
    }
}

// Runs on the record's cothread. The record is on its thread's call stack while the handler runs,
// which is how a callback's return finds the call to resume.
void windows_process_t::run_api_call(call_record_t& record, const api_table_entry_t& row)
{
    if (calling_thread)
        calling_thread->call_stack.push_back(&record);
    uint32_t caller = 0;
    // The caller is looked up for the trace alone; below level 2, or when the stack cannot be
    // read, it stays 0.
    if (log_api->level >= 2) {
        const uint32_t stack = is_16bit ? cpu->seg[i386::SS].base + (cpu->regs[i386::ESP] & 0xFFFF)
                                        : cpu->regs[i386::ESP];
        if (const span_t top = guest_span(stack, 4); top.host) {
            std::memcpy(&caller, top.host, 4);
            caller = far_to_linear(caller);
        }
    }
    cpu->flags_sys |= i386::eflags_if;
    quiet_call = row.flags & api_table_entry_t::quiet;
    try {
        const uint32_t result = (this->*row.handler)(row);
        // Written after the handler has returned, so guest callbacks that ran in between and
        // changed EAX do not disturb the result.
        cpu->regs[i386::EAX] = result;
        log(log_api, "   Returning %Xh (caller was %Xh)\n", result, caller);
    } catch (const std::bad_alloc&) {
        // `std::bad_alloc` is itself a `std::exception`, so this clause has to come before the
        // general one.
        error_text = zul::host_memory_error_t().what();
    } catch (const std::exception& error) {
        const char* const text = zul::failure_text(error);
        // An empty text needs a substitute, since `resume_call` takes an empty `error_text` to
        // mean that the call succeeded.
        error_text = *text ? text : "An unhandled exception has occurred.";
    } catch (const call_dropped_t&) {
        // The record is off its thread's call stack already.
        throw;
    } catch (...) {
        error_text = "An unhandled exception has occurred.";
    }
    if (calling_thread && !calling_thread->call_stack.empty())
        calling_thread->call_stack.pop_back();
}

// Reads the top of the guest's stack without raising a guest fault. On failure it returns false
// and leaves `address` at 0.
bool windows_process_t::read_return_address(uint32_t& address)
{
    address = 0;
    uint32_t value = 0;
    if (cpu->flat) {
        if (!i386::try_read(*cpu, cpu->regs[i386::ESP], &value, 4))
            return false;
    } else {
        const uint32_t stack = cpu->seg[i386::SS].base + (is_16bit ? cpu->regs[i386::ESP] & 0xFFFF : cpu->regs[i386::ESP]);
        const uint32_t pending = cpu->pending_vector;
        value = cpu->memory_read<0, 32>(stack);
        // A changed vector means the read itself faulted. The former value is put back so that
        // this probe leaves no exception pending for the guest.
        if (cpu->pending_vector != pending) {
            cpu->pending_vector = pending;
            return false;
        }
    }
    address = far_to_linear(value);
    return true;
}

uint32_t windows_process_t::far_to_linear(uint32_t far_pointer) const
{
    // A 16-bit caller's address is selector:offset from 0001:0000h on.
    if (!is_16bit || far_pointer < 0x10000 || !descriptor_tables)
        return far_pointer;
    const uint16_t selector = uint16_t(far_pointer >> 16);
    uint32_t descriptor[2];
    // Masking the selector's low three bits gives the descriptor's byte offset, and bit 2 selects
    // the local table: 0017h reads 10h bytes into the table at `table_offset`.
    std::memcpy(descriptor, descriptor_tables + (selector & 0xFFF8) + ((selector & 4) ? ldt_t::table_offset : 0),
                sizeof descriptor);
    // The base is scattered over the descriptor: dwords 5678FFFFh and 12009A34h give 5678h,
    // 340000h and 12000000h, together 12345678h. Offset 10h then leads to 12345688h.
    const uint32_t base = (descriptor[0] >> 16) | ((descriptor[1] & 0xFF) << 16) | (descriptor[1] & 0xFF000000);
    return base + (far_pointer & 0xFFFF);
}

zul::string_t<char> windows_process_t::module_name_at(uint32_t address) const
{
    for (const auto& [handle, module] : modules) {
        const uint32_t base = module->base();
        // The end is computed in 64 bits: a module at FFFFF000h of 1000h bytes ends at 100000000h,
        // which 32 bits would wrap to 0.
        if (address >= base && uint64_t(address) < uint64_t(base) + module->image.size)
            return module->path.filename().text();
    }
    return "(unknown)";
}

} // namespace windows
