/*
 * Runs API calls on reusable cothreads and bounds how many records exist at once. The body takes
 * process and row from its record, runs the call, clears process and switches away; the next
 * switch in starts another pass, so both fields must be set before it.
 */
#include "windows/core/call_record.h"

#include "windows/core/windows_process.h"

#include <exception>

namespace windows {

constinit zul::shared_budget_t call_record_t::held_records{record_bound};

std::unique_ptr<call_record_t> call_record_t::make(zul::cothread_manager_t& cothreads)
{
    if (!held_records.take(1))
        return nullptr;
    try {
        return std::unique_ptr<call_record_t>(new call_record_t(cothreads));
    } catch (...) {
        // A throwing constructor means no destructor call, so the count goes back here.
        held_records.give(1);
        throw;
    }
}

uint64_t call_record_t::held() { return held_records.held(); }

call_record_t::call_record_t(zul::cothread_manager_t& cothreads)
    : manager(&cothreads), cothread(cothreads.create(stack_bytes, &cothread_body, this))
{
}

call_record_t::~call_record_t()
{
    manager->destroy(cothread);
    // Given back only once the cothread is destroyed, so the count still covers its stack until
    // then.
    held_records.give(1);
}

void call_record_t::drop()
{
    if (!process || damaged)
        return;
    // Set before the switch, because the body reads both fields to choose where to return.
    dropped_by = manager->current;
    dropping = 1;
    manager->switch_to(cothread);
    dropping = 0;
    dropped_by = nullptr;
}

void call_record_t::cothread_body(void* argument)
{
    call_record_t& record = *static_cast<call_record_t*>(argument);
    zul::cothread_manager_t& cothreads = *record.manager;
    for (;;) {
        windows_process_t& process = *record.process;
        try {
            process.run_api_call(record, *record.row);
        } catch (const call_dropped_t&) {
        }
        // Cleared before switching, so that a later drop finds nothing to unwind.
        record.process = nullptr;
        // However a dropped call ended, its dropper waits for it.
        zul::cothread_manager_t::cothread_t* const back = record.dropping ? record.dropped_by : cothreads.root.get();
        try {
            cothreads.switch_to(back);
        } catch (const std::exception& overrun) {
            // The guard word is gone: the way out must not test it again,
            // and the dispatcher raises the text on the root.
            if (process.error_text.empty())
                process.error_text = overrun.what();
            record.damaged = 1;
            cothreads.switch_unchecked(back);
        }
    }
}

} // namespace windows
