#include "windows/core/call_record.h"

#include "windows/core/windows_process.h"

#include <exception>

namespace windows {

call_record_t::call_record_t(zul::cothread_manager_t& cothreads)
    : manager(&cothreads), cothread(cothreads.create(stack_bytes, &cothread_body, this))
{
}

call_record_t::~call_record_t() { manager->destroy(cothread); }

void call_record_t::cothread_body(void* argument)
{
    call_record_t& record = *static_cast<call_record_t*>(argument);
    zul::cothread_manager_t& cothreads = *record.manager;
    for (;;) {
        windows_process_t& process = *record.process;
        process.run_api_call(record, *record.row);
        record.process = nullptr;
        try {
            cothreads.switch_to(cothreads.root.get());
        } catch (const std::exception& overrun) {
            // The guard word is gone: the way out must not test it again,
            // and the dispatcher raises the text on the root.
            if (process.error_text.empty())
                process.error_text = overrun.what();
            record.damaged = 1;
            cothreads.switch_unchecked(cothreads.root.get());
        }
    }
}

} // namespace windows
