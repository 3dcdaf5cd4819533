#pragma once

#include "lib/cothread.h"
#include "lib/shared_budget.h"

#include <memory>

namespace windows {

class windows_process_t;
struct api_table_entry_t;

// Raised at the point where a dropped call is suspended, so that the frames
// of its handler release what they hold (live handles, locks, host files,
// buffers) on the way back to the cothread's body, which takes it. Of no
// exception family, so that no handler's catch takes it for a failure.
struct call_dropped_t {};

// One API call in progress, or an idle record of the environment's pool:
// the cothread on which the call's handler runs. A handler that waits or
// calls guest code switches to the root and stays suspended on it, to be
// resumed later on the same host stack.
class call_record_t {
public:
    static constexpr uint32_t stack_bytes = 65536;
    // The calls one thread may have in progress at once: a window procedure
    // that sends into itself ends there, as its stack overflow would end it
    // on Windows, long before the host's maps or memory run out.
    static constexpr uint32_t thread_nesting = 4096;
    // The records, each a host stack and its guard page (two host maps),
    // that all machines of the host process hold at once, for threads that
    // nest together.
    static constexpr uint32_t record_bound = 16384;
    // The idle records kept for reuse; a call that ends past them gives its
    // record back to the host.
    static constexpr uint32_t pool_size = 32;

    // A new record with its cothread, counted in `record_bound`; null past
    // it. The only way records are made.
    static std::unique_ptr<call_record_t> make(zul::cothread_manager_t& cothreads);
    // The records that exist now, in all machines.
    static uint64_t held();

    call_record_t(const call_record_t&) = delete;
    call_record_t& operator=(const call_record_t&) = delete;
    ~call_record_t();

    // The cothread's function: runs each call it is given, then returns to
    // the root; never returns itself.
    static void cothread_body(void* record);

    zul::cothread_manager_t* const manager;
    zul::cothread_manager_t::cothread_t* const cothread;
    // Set while a call runs or is suspended; null once its handler returned.
    windows_process_t* process = nullptr;
    const api_table_entry_t* row = nullptr;
    // The cothread's stack was overrun: the record is discarded, not pooled.
    uint8_t damaged = 0;
    // While a dropped call unwinds: where it switches back to, and the flag
    // its suspension point tests.
    zul::cothread_manager_t::cothread_t* dropped_by = nullptr;
    uint8_t dropping = 0;

    // Unwinds the suspended call, if any, back to the cothread's body; the
    // call never resumes. Runs from any other cothread.
    void drop();

private:
    explicit call_record_t(zul::cothread_manager_t& cothreads);

    // One for each record, taken by `make` and given back by the
    // destructor.
    static zul::shared_budget_t held_records;
};

} // namespace windows
