/*
 * Builds and tears down the CPU object and turns C++ exceptions into state the run can act on.
 * Construction fills the decode and handler tables for both configurations, but the page tables
 * and RAM only for the paged one. Guest faults end up in the pending words; host failures also
 * leave a text and stop the run.
 */
#include "cpu/i386.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <new>

#include "cpu/live_cpus.h"
#include "lib/exception.h"
#include "lib/host_memory_error.h"
#include "lib/host_memory_guard.h"

namespace i386 {

// Gives the offset of `tlb_ring`: the ring takes 4096 bytes and each page table 8 MiB, all
// multiples of the object's alignment.
size_t i386_t::object_part_size()
{
    // The paged-only tables close the object without padding.
    return sizeof(i386_t) - sizeof(tlb_ring) - sizeof(tlb) - sizeof(phys_map);
}

i386_t::i386_t(i386_interface_t* iface, uint32_t ram_size, i386_memory_interface_t* mem_iface)
    : iface(iface), log_cpu(iface->logger("cpu")), log_page(iface->logger("cpupage")), ram_size(ram_size),
      mem_iface(mem_iface)
{
    flat = mem_iface != nullptr;
    build_decode_tables();
    build_handler_tables();
    install_fixed_records();
    std::memset(port_map, record_unmapped_port, sizeof port_map);
    // In the flat configuration these tables' addresses belong to the guest space, so they must
    // not be touched here.
    if (!flat) {
        std::fill(std::begin(phys_map), std::end(phys_map), page_unmapped);
        std::fill(std::begin(tlb), std::end(tlb), tlb_empty);
        ram = allocate_linear_memory(0, ram_size);
        // Up to 1 MiB of RAM the first 64 KiB reappear at 1 MiB: the
        // address wrap-around real-mode programs expect with the A20 gate
        // open.
        if (ram_size <= 0x100000) {
            // 640 KiB of RAM mirrors 64 KiB, while 32 KiB mirrors just its own 32 KiB.
            const uint32_t mirrored = std::min<uint32_t>(ram_size, 0x10000);
            map_ram(0x100000, mirrored, 0);
        }
    }
    select_handler_table();
    // Counted last, since a constructor that throws earlier never reaches the destructor's
    // decrement.
    live_cpu_count.fetch_add(1, std::memory_order_relaxed);
}

i386_t::~i386_t()
{
    live_cpu_count.fetch_sub(1, std::memory_order_relaxed);
    // The spans go while the blocks still exist; the map frees them after this body.
    for (const auto& [start, block] : linear_blocks)
        zul::host_memory_guard_t::remove_guest_span(block.host.get());
}

void i386_t::report_exception(const i386_exception_t& fault)
{
    // Replaces any fault already pending.
    pending_vector = pending_code(fault.vector);
    pending_error = fault.error_code;
}

void i386_t::report_exception(const i386_exception_t& fault, const char* text)
{
    report_exception(fault);
    if (text) {
        // An empty text gets a fallback, so the stop still carries a message.
        error_text.assign_cstr(*text ? text : "Unexpected exception");
        keep_running.store(0, std::memory_order_relaxed);
    }
}

// Call only from inside a catch block: the bare `throw` ends the process when no exception is
// being handled.
void capture_exception(i386_t& cpu) noexcept
{
    try {
        throw;
    } catch (const i386_exception_t& fault) {
        cpu.report_exception(fault);
    } catch (const std::exception& error) {
        // The text goes on without its type: a refused host allocation or
        // thread keeps the host memory text.
        cpu.report_exception(i386_exception_t{2, 0}, zul::failure_text(error));
    } catch (...) {
        cpu.report_exception(i386_exception_t{2, 0}, "Unexpected exception");
    }
}

void i386_t::fatal(const char* format, ...)
{
    zul::string_t<char> text;
    va_list args;
    va_start(args, format);
    text.append_vformat(format, args);
    va_end(args);
    // Passing the text through `%s` keeps percent signs in it from being read as a format again.
    iface->fatal_error("%s", text.c_str());
    throw zul::string_exception_t(std::string_view(text));
}

void i386_t::diagnose(const char* format, ...)
{
    zul::string_t<char> line;
    va_list args;
    va_start(args, format);
    line.append_vformat(format, args);
    va_end(args);
    iface->diagnostic(line.c_str());
}

} // namespace i386
