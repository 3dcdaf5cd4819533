#pragma once

#include <cstdint>

namespace zul {
struct logger_t;
}

namespace i386 {

// Owner of one host address-space reservation: the flat configuration's
// CPU object followed by the guest's 4 GiB. Offsets are relative to the
// start of the reservation.
class i386_memory_interface_t {
public:
    virtual ~i386_memory_interface_t() = default;
    // Granularity in bytes of commit and decommit around this range.
    virtual uint64_t page_size(uint64_t offset, uint64_t length) = 0;
    // Zero-filled host memory for the range, or null.
    virtual uint8_t* commit(uint64_t offset, uint64_t length, bool read_only) = 0;
    virtual bool decommit(uint64_t offset, uint64_t length) = 0;
};

// The CPU's whole view of its machine; the CPU never calls the machine or
// the host otherwise. The base behaviours let a bare machine run code that
// needs none of these services.
class i386_interface_t {
public:
    virtual ~i386_interface_t() = default;
    // An owned reservation of `size` bytes for the flat configuration, or null.
    virtual i386_memory_interface_t* create_memory_interface(uint64_t size);
    // The log channel of that name; the base gives one shared channel that
    // writes to standard output.
    virtual zul::logger_t* logger(const char* name);
    // Ends the run. The machine's implementation throws; the CPU throws the
    // same text itself should an implementation return.
    virtual void fatal_error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // One line of the CPU's diagnostics, with its newline (an access that
    // nothing serves, a page fault); the base writes it to standard error.
    virtual void diagnostic(const char* line);
    // The vector to deliver, 0 for none.
    virtual uint8_t interrupt_acknowledge();
    virtual void interrupt_return();
    virtual void hlt();
    // The hook instruction 0F 0B nn nn.
    virtual void custom_op(uint16_t operation);
    // The idle-patch trap: the token to execute instead.
    virtual uint16_t idle_trap(uint16_t token);
    // DIV/IDIV whose quotient does not fit: the quotient to use instead.
    virtual uint64_t divide_overflow(bool is_signed, uint32_t width, uint64_t quotient);
};

} // namespace i386
