#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "cpu/exception.h"
#include "cpu/handler.h"
#include "cpu/interface.h"
#include "cpu/registers.h"
#include "cpu/run_flag.h"
#include "cpu/visited_counters.h"
#include "lib/file.h"
#include "lib/string.h"


namespace i386 {

// Page entries, the element of both the TLB and the physical page map: a
// 4 KiB-aligned host address (bit 11 clear) or a handler entry (bit 11 set:
// record index in bits 0-7, bit 10 for physical addresses, and in the TLB
// the resolved physical page in bits 12-31).
inline constexpr uint64_t page_handler_bit = 0x800;
inline constexpr uint64_t page_physical_bit = 0x400;
inline constexpr uint64_t page_crossing = 0x800;    // record 0; substituted, never stored
inline constexpr uint64_t tlb_empty = 0x801;        // record 1, the TLB-miss record
inline constexpr uint64_t page_unmapped = 0xC03;    // record 3, unmapped memory

inline constexpr uint32_t tlb_ring_size = 1024;

// The pending-fault word holds the vector to deliver, non-zero whenever a
// fault is pending; #DE, whose vector is 0, is recorded as this value, and
// the vector is always the word's low byte.
inline constexpr uint32_t pending_divide_error = 0x100;
inline constexpr uint32_t pending_code(unsigned vector) { return vector ? vector : pending_divide_error; }

// Where a data access that is no plain RAM-page access goes: a handler
// entry's record with the address it takes (the whole access, whatever its
// page offset), or record 0 with the linear address for a RAM-page access
// that crosses into the next page.
struct data_route_t {
    const i386_handler_t* record;
    uint32_t address;
};
inline constexpr uint32_t page_count = 1u << 20;

// Fixed handler records, owned by the CPU itself.
enum fixed_record_t : uint8_t {
    record_page_cross = 0,
    record_tlb_miss = 1,
    record_unmapped_port = 2,
    record_unmapped_mmio = 3,
    record_ram = 4,
    record_open_bus = 5,
    first_free_record = 6,
};

// One entry of a dispatch table: the address of a handler's code.
using handler_address_t = const void*;

// Host block behind a range of linear memory, 4 KiB aligned.
struct host_block_deleter_t {
    void operator()(uint8_t* block) const { ::operator delete[](block, std::align_val_t{4096}); }
};
using host_block_t = std::unique_ptr<uint8_t, host_block_deleter_t>;

struct linear_block_t {
    host_block_t host;
    uint32_t length = 0;  // bytes of the host range, a multiple of 4096
};

// The emulated processor: the live register block, then run state, the
// memory and port maps and the dispatch tables. In the paged configuration
// the TLB and the physical page map close the object; in the flat one the
// guest's 4 GiB linear space begins where they would.
class i386_t : public i386_registers_t {
public:
    // Makes a CPU in the configuration asked for; flat falls back to paged
    // when the machine cannot reserve the address space.
    static i386_t* create(i386_interface_t* iface, uint32_t ram_size, bool flat);
    static void destroy(i386_t* cpu);

    i386_t(i386_interface_t* iface, uint32_t ram_size, i386_memory_interface_t* mem_iface);
    ~i386_t();
    i386_t(const i386_t&) = delete;
    i386_t& operator=(const i386_t&) = delete;

    i386_registers_t& registers() { return *this; }
    const i386_registers_t& registers() const { return *this; }

    // Bytes of the object before the paged-only tables: what the flat
    // configuration commits ahead of the guest space.
    static size_t object_part_size();
    // Host address of guest linear 0 in the flat configuration.
    uint8_t* guest_space() { return reinterpret_cast<uint8_t*>(tlb_ring); }

    // --- Guest memory; mode 0 paged, 4 flat; bits 8, 16 or 32. ---
    // The flat form is one direct host access in the guest space, for
    // handler code in the interpreter section only, where a host fault
    // becomes the guest's #PF; out-of-line routines use the guarded
    // accessors (cpu/guarded_access.h), which throw the guest fault. The
    // paged form hands a crossing access to record 0 before it looks at the
    // handler bit: handlers use cpu/data_access.h instead.
    template <unsigned mode, unsigned bits>
    uint32_t memory_read(uint32_t address);
    template <unsigned mode, unsigned bits>
    void memory_write(uint32_t address, uint32_t value);

    // The record side of the handlers' data path (cpu/data_access.h): the
    // route of a linear address whose TLB entry has the handler bit, or
    // whose access crosses a RAM page, and the calls through it. A fault
    // is left pending; the caller tests `pending_vector` after each call.
    data_route_t data_route(uint32_t linear) const
    {
        const uint64_t entry = tlb[linear >> 12];
        if (!(entry & page_handler_bit))
            return {&handlers[record_page_cross], linear};
        return {entry_record(entry), entry_address(entry, linear)};
    }
    template <unsigned bits>
    static uint32_t route_read(data_route_t route, uint32_t offset = 0);
    template <unsigned bits>
    static void route_write(data_route_t route, uint32_t value, uint32_t offset = 0);

    bool page_walk(uint32_t linear);
    void flush_tlb();
    void invalidate_tlb_pages(uint32_t first_page, uint32_t count);
    void map_ram(uint32_t physical, uint32_t size, uint32_t ram_offset);
    void map_mmio(uint32_t physical, uint32_t size, i386_handler_t* record, uint8_t flags);
    uint8_t* allocate_linear_memory(uint32_t linear, uint32_t size);
    bool free_linear_memory(uint32_t linear, uint32_t size);
    uint8_t* linear_to_host(uint32_t linear);
    void raise_page_fault(uint32_t linear, uint32_t error_code);

    void memory_read_block(uint8_t* destination, uint32_t linear, uint32_t size, bool ram_only);
    void memory_write_block(uint32_t linear, const uint8_t* source, uint32_t size, bool ram_only);
    void memory_move(uint32_t destination, uint32_t source, uint32_t size, bool ram_only);
    void memory_swap(uint32_t a, uint32_t b, uint32_t size, bool ram_only);
    void memory_fill(uint32_t linear, uint8_t value, uint32_t size, bool ram_only);

    // --- Handler records and ports. ---
    i386_handler_t* alloc_handler();
    void map_io(uint32_t first_port, uint32_t count, i386_handler_t* record);
    template <unsigned bits>
    uint32_t port_read(uint32_t port);
    template <unsigned bits>
    void port_write(uint32_t port, uint32_t value);

    // --- Pending faults. ---
    void report_exception(const i386_exception_t& fault, const char* text);
    void report_exception(const i386_exception_t& fault);

    // --- Running. ---
    // Runs until the budget is used up or `keep_running` is cleared,
    // delivering every fault on the way; throws a pending error text at
    // the end. Mode 0 paged, 4 flat.
    template <unsigned mode>
    void execute_inner(uint32_t budget);
    // A host access fault at `fault_address`: false when it is not a guest
    // page fault of a flat CPU running on this thread in the run core;
    // otherwise CR2 and the pending #PF are set and the run resumes at its
    // fault exit, never coming back.
    static bool handle_access_violation(void* fault_address, bool is_write, const void* host_pc,
                                        const uint64_t* registers);
    // Delivers one hardware interrupt when IF allows and no shadow holds.
    void check_interrupts();
    // One run of the core: 0 when the budget is used up or the run was
    // stopped, 1 with a fault pending and EIP at the faulting instruction.
    uint32_t run(uint32_t budget);

    // --- Dispatch tables. ---
    void build_handler_tables();
    void select_handler_table();
    // Sends every token holding all bits of `token` to the hook stub; 0
    // switches hooking off.
    void set_hook_token(uint16_t token);
    enum class debug_stub_t : uint8_t { step, visited, history };
    // Points every entry of tables 4 and 5 at the stub pair of that kind.
    void fill_debug_tables(debug_stub_t stub);

    // --- Delivery; kind 0 exception, 1 external, 2 software interrupt. ---
    void deliver_interrupt_paged(unsigned kind, unsigned vector, unsigned error_code);
    void deliver_interrupt_flat(unsigned kind, unsigned vector, unsigned error_code);

    // --- Services of the system-instruction handlers. ---
    void op_hlt();
    void op_custom(uint16_t operation);
    uint16_t op_icebp(uint16_t token);
    void op_cpuid();
    // ICEBP: vector 1 with EIP after the F1h byte; all ones when the
    // delivery recorded a fault.
    uint32_t op_debug_trap();
    void op_unimplemented(uint16_t token);
    int debug_step_callback(uint32_t eip, uint64_t instruction_number);
    const uint8_t* token_hook_callback(const uint8_t* instruction_start, uint16_t token);
    // Fills the code TLB entry of `linear`'s page; false with the code
    // page fault's CR2 left to the caller when the page cannot hold code.
    bool fill_code_tlb(uint32_t linear);

    // --- Protected-mode transfers, segment loading, delivery and port I/O. ---
    // The routines below throw guest faults; the op_ entry points capture
    // them, return FFFFFFFFh (or their stated failure value) and leave the
    // transfer undone, apart from a task switch that has already begun.
    unsigned fetch_descriptor(segment_cache_t& record, unsigned selector, unsigned type_filter, bool privilege_test);
    void commit_segment(unsigned slot, const segment_cache_t& record, unsigned descriptor_address);
    void load_segment(unsigned slot, unsigned selector);
    void stack_push16(unsigned value);
    void stack_push32(unsigned value);
    void far_jmp(unsigned selector, unsigned offset);
    template <unsigned operand_bits>
    void far_call(unsigned selector, unsigned offset);
    void far_call_o16a16(unsigned selector, unsigned offset);
    template <unsigned operand_bits>
    void far_ret(unsigned imm);
    template <unsigned operand_bits>
    void iret();
    // Reasons: 0 exception, 1 external and 2 software interrupt through a
    // task gate, 3 JMP, 4 CALL, 5 IRET.
    void task_switch(const segment_cache_t& incoming, unsigned descriptor_address, unsigned reason);
    // The CR0.PE half of deliver_interrupt_paged. A fault found while
    // delivering an exception or an external interrupt ends the run.
    void deliver_interrupt_protected(unsigned kind, unsigned vector, unsigned error_code);
    bool vme_redirection_bit(unsigned vector);
    uint32_t op_jmp_far_o32a32(unsigned selector, unsigned offset);
    uint32_t op_jmp_far_o16a32(unsigned selector, unsigned offset);
    uint32_t op_jmp_far_o32a16(unsigned selector, unsigned offset);
    uint32_t op_jmp_far_o16a16(unsigned selector, unsigned offset);
    uint32_t op_call_far_o32a32(unsigned selector, unsigned offset);
    uint32_t op_call_far_o16a32(unsigned selector, unsigned offset);
    uint32_t op_call_far_o32a16(unsigned selector, unsigned offset);
    uint32_t op_call_far_o16a16(unsigned selector, unsigned offset);
    uint32_t op_retf_o32a32(unsigned imm);
    uint32_t op_retf_o16a32(unsigned imm);
    uint32_t op_retf_o32a16(unsigned imm);
    uint32_t op_retf_o16a16(unsigned imm);
    uint32_t op_iret_o32a32();
    uint32_t op_iret_o16a32();
    uint32_t op_iret_o32a16();
    uint32_t op_iret_o16a16();
    uint32_t op_load_segment(unsigned slot, unsigned selector);
    uint32_t op_enter_o32a32(unsigned size, unsigned level);
    uint32_t op_enter_o16a32(unsigned size, unsigned level);
    uint32_t op_enter_o32a16(unsigned size, unsigned level);
    uint32_t op_enter_o16a16(unsigned size, unsigned level);
    uint32_t op_lar(unsigned selector);
    uint32_t op_lsl(unsigned selector);
    uint32_t op_verr_verw(unsigned selector, unsigned write);
    void check_io_permission(uint32_t port, uint32_t width);
    uint8_t op_in8(uint32_t port);
    uint16_t op_in16(uint32_t port);
    uint32_t op_in32(uint32_t port);
    uint32_t op_out8(uint32_t port, uint8_t value);
    uint32_t op_out16(uint32_t port, uint16_t value);
    uint32_t op_out32(uint32_t port, uint32_t value);
    uint32_t op_int(uint32_t vector);
    uint64_t op_divide_overflow(bool is_signed, uint32_t width, uint64_t quotient);
    void set_control_register(uint32_t n, uint32_t value);
    void op_unsupported(uint16_t token);
    void op_daa();
    void op_das();
    void op_aaa();
    void op_aas();
    uint32_t fill_tlb_guarded(uint32_t linear);
    // The flat configuration's forms: guest memory straight in the guest
    // space, pushes at ESP without SS base or stack mask.
    unsigned fetch_descriptor_flat(segment_cache_t& record, unsigned selector, unsigned type_filter,
                                   bool privilege_test);
    void commit_segment_flat(unsigned slot, const segment_cache_t& record, unsigned descriptor_address);
    void load_segment_flat(unsigned slot, unsigned selector);
    void far_jmp_flat(unsigned selector, unsigned offset);
    template <unsigned operand_bits>
    void far_call_flat(unsigned selector, unsigned offset);
    template <unsigned operand_bits>
    void far_ret_flat(unsigned imm);
    template <unsigned operand_bits>
    void iret_flat();
    void task_switch_flat(const segment_cache_t& incoming, unsigned descriptor_address, unsigned reason);
    // The protected-mode delivery of deliver_interrupt_flat.
    void deliver_interrupt_protected_flat(unsigned kind, unsigned vector, unsigned error_code);
    uint32_t op_jmp_far_flat32(unsigned selector, unsigned offset);
    uint32_t op_jmp_far_flat16(unsigned selector, unsigned offset);
    uint32_t op_call_far_flat32(unsigned selector, unsigned offset);
    uint32_t op_call_far_flat16(unsigned selector, unsigned offset);
    uint32_t op_retf_flat32(unsigned imm);
    uint32_t op_retf_flat16(unsigned imm);
    uint32_t op_iret_flat32();
    uint32_t op_iret_flat16();
    uint32_t op_load_segment_flat(unsigned slot, unsigned selector);
    uint32_t op_enter_flat32(unsigned size, unsigned level);
    uint32_t op_enter_flat16(unsigned size, unsigned level);
    uint32_t op_lar_flat(unsigned selector);
    uint32_t op_lsl_flat(unsigned selector);
    uint32_t op_verr_verw_flat(unsigned selector, unsigned write);
    uint8_t op_in8_flat(uint32_t port);
    uint16_t op_in16_flat(uint32_t port);
    uint32_t op_in32_flat(uint32_t port);
    uint32_t op_out8_flat(uint32_t port, uint8_t value);
    uint32_t op_out16_flat(uint32_t port, uint16_t value);
    uint32_t op_out32_flat(uint32_t port, uint32_t value);
    uint32_t op_int_flat(uint32_t vector);
    // One body per routine for both configurations: mode 0 paged, 4 flat.
    // fetch_in reads descriptor tables in V86 mode too, for delivery, the
    // task switch and the nested-task IRET.
    template <unsigned mode>
    unsigned fetch_in(segment_cache_t& record, unsigned selector, unsigned type_filter, bool privilege_test);
    template <unsigned mode>
    void commit_in(unsigned slot, const segment_cache_t& record, unsigned descriptor_address);
    template <unsigned mode>
    void load_segment_in(unsigned slot, unsigned selector);
    template <unsigned mode>
    void far_jmp_in(unsigned selector, unsigned offset);
    template <unsigned mode, unsigned operand_bits>
    void far_call_in(unsigned selector, unsigned offset);
    template <unsigned mode, unsigned operand_bits>
    void far_ret_in(unsigned imm);
    template <unsigned mode, unsigned operand_bits>
    void iret_in();
    template <unsigned mode>
    void task_switch_in(const segment_cache_t& incoming, unsigned descriptor_address, unsigned reason);
    // A switch through a task gate to the TSS `selector` names; faults carry
    // the selector's index plus `ext`.
    template <unsigned mode>
    void task_gate_switch_in(unsigned selector, unsigned reason, unsigned ext = 0);
    template <unsigned mode>
    void deliver_protected_in(unsigned kind, unsigned vector, unsigned error_code);
    template <unsigned mode>
    void deliver_in(unsigned kind, unsigned vector, unsigned error_code);
    template <unsigned mode>
    bool vme_redirection_in(unsigned vector);
    template <unsigned mode>
    void check_io_in(uint32_t port, uint32_t width);
    // Set once a task switch has written guest state: a failed transfer
    // then keeps the switch's partial state instead of being undone.
    bool task_switch_begun = false;

    // --- x87 routines and diagnostics: stack routines around the pure
    // kernels, environment images, recorders and their texts. ---
    void op_f2xm1();
    void op_fyl2x();
    void op_fyl2xp1();
    void op_fscale();
    void op_fxtract();
    void op_frndint();
    void op_fprem();
    void op_fprem1();
    void op_fsin();
    void op_fcos();
    void op_fsincos();
    void op_fptan();
    void op_fpatan();
    // FNSTENV/FNSAVE and FLDENV/FRSTOR at a linear address; all ones when a
    // fault was recorded, with the fields before it already transferred.
    uint32_t op_fnstenv_o32a32(uint32_t linear, bool with_registers);
    uint32_t op_fnstenv_o16a32(uint32_t linear, bool with_registers);
    uint32_t op_fnstenv_o32a16(uint32_t linear, bool with_registers);
    uint32_t op_fnstenv_o16a16(uint32_t linear, bool with_registers);
    uint32_t op_fldenv_o32a32(uint32_t linear, bool with_registers);
    uint32_t op_fldenv_o16a32(uint32_t linear, bool with_registers);
    uint32_t op_fldenv_o32a16(uint32_t linear, bool with_registers);
    uint32_t op_fldenv_o16a16(uint32_t linear, bool with_registers);
    uint32_t op_fnstenv_flat32(uint32_t linear, bool with_registers);
    uint32_t op_fnstenv_flat16(uint32_t linear, bool with_registers);
    uint32_t op_fldenv_flat32(uint32_t linear, bool with_registers);
    uint32_t op_fldenv_flat16(uint32_t linear, bool with_registers);
    static uint16_t fpu_tag_word(const i386_registers_t& registers);
    static zul::string_t<char> flags_string(uint32_t eflags);
    void set_history_mode(uint32_t entries, bool snapshots);
    void set_visited_mode(bool on);
    void set_step_count(bool on, uint64_t limit);
    void set_debug_step(bool on);
    void set_debug_mode(uint32_t mode);
    zul::string_t<char> disassemble_line(uint32_t& address, unsigned width, bool show_bytes);
    zul::string_t<char> history_string(uint32_t age);
    zul::string_t<char> dump_registers(const i386_registers_t& registers, uint32_t instruction_pointer);
    void dump_visited(zul::file_interface_t& file);
    // Reads guest code for the texts without any side effect: no handler
    // record, no fatal error, no TLB fill, no fault. Returns the bytes read
    // before the first unreadable one.
    uint32_t peek_code(uint32_t linear, uint8_t* destination, uint32_t size);
    uint64_t step_counter = 0;
    uint64_t step_limit = 0;
    std::vector<uint32_t> history_eips;
    std::vector<i386_registers_t> history_snapshots;
    visited_counters_t visited;

    // Sends the formatted text to the machine's fatal error and, should
    // that return, throws it as zul::string_exception_t.
    [[noreturn]] void fatal(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Sends the formatted line, which ends in its newline, to the machine's
    // diagnostics.
    void diagnose(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // --- Members the fixed records call. ---
    uint8_t unmapped_read_mmio(uint32_t address);
    void unmapped_write_mmio(uint32_t address, uint8_t value);
    uint8_t unmapped_in(uint32_t port);
    void unmapped_out(uint32_t port, uint8_t value);
    uint8_t unmapped_read8(uint32_t address);
    uint16_t unmapped_read16(uint32_t address);
    uint32_t unmapped_read32(uint32_t address);
    void unmapped_write8(uint32_t address, uint8_t value);
    void unmapped_write16(uint32_t address, uint16_t value);
    void unmapped_write32(uint32_t address, uint32_t value);
    uint16_t page_cross_read16(uint32_t address);
    uint32_t page_cross_read32(uint32_t address);
    void page_cross_write16(uint32_t address, uint16_t value);
    void page_cross_write32(uint32_t address, uint32_t value);
    uint8_t ram_read8(uint32_t address);
    uint16_t ram_read16(uint32_t address);
    uint32_t ram_read32(uint32_t address);
    void ram_write8(uint32_t address, uint8_t value);
    void ram_write16(uint32_t address, uint16_t value);
    void ram_write32(uint32_t address, uint32_t value);

    // --- Run state. ---
    uint32_t eip_mask = 0xFFFF;
    uint32_t stack_mask = 0xFFFF;
    uint8_t cpl = 0;
    uint8_t int_shadow = 0;
    // Written by the interrupt controller, cleared by the host's pause and
    // the Windows environment from other threads.
    std::atomic<uint8_t> intr_line{0};
    run_flag_t keep_running;
    uint32_t tlb_fill_count = 0;
    uint64_t instruction_count = 0;
    bool flat = false;
    bool in_execute = false;
    uint32_t debug_mode = 0;
    handler_address_t* handler_table = nullptr;
    handler_address_t* base_table = nullptr;
    uint64_t hook_count = 0;
    uint16_t hook_mask = 0;
    uint16_t hook_value = 0;
    uint32_t pending_vector = 0;
    uint32_t pending_error = 0;
    uint32_t budget = 0;
    uint64_t scratch[3] = {};
    void* debug_buffer = nullptr;
    uint32_t debug_count = 0;
    uint32_t history_index = 0;
    // The live values between two steps of the loop build of the run core.
    struct loop_frame_t {
        const uint8_t* code;
        const uint8_t* start;
        uint64_t bw;
        const handler_address_t* table;
        uint64_t token;
        uintptr_t result;
    } loop_frame = {};
    i386_interface_t* iface;
    zul::logger_t* log_cpu;
    zul::logger_t* log_page;
    uint8_t* ram = nullptr;
    uint32_t ram_size;
    i386_memory_interface_t* mem_iface;  // owned; destroy releases it last
    // Flat configuration: the state of each host page from guest linear 0
    // (0 no access, 1 read-only, 3 read-write), kept by the host
    // reservation; null when the reservation is committed whole.
    const uint8_t* committed_pages = nullptr;
    uint8_t committed_shift = 12;
    // Flat runs: the recovery point (a sigjmp_buf) of the innermost run,
    // and the instruction start and budget word the flat dispatch leaves
    // for the fault handler to resume at.
    void* recovery = nullptr;
    const uint8_t* resume_start = nullptr;
    uint64_t resume_bw = 0;
    // Paged runs: the host address at which EIP 0 would lie on the code
    // pointer's page, so that a code pointer there names its EIP as the
    // flat space's does. The run keeps EIP in the code pointer this way and
    // writes `eip` only where something outside the handlers reads it.
    uintptr_t code_origin = 0;
    // The host bytes of that page whose EIPs the EIP mask leaves whole, as
    // their first address and their count (`keep_running.code_span()`),
    // short of the page's last byte: a near branch or return whose target
    // lies in them stays on the code pointer, untranslated, and reads its
    // token there.
    uintptr_t code_low = 0;
    // `code_low` less `code_origin`: a target EIP less this is its
    // distance into the span.
    uintptr_t code_low_eip = 0;
    // The host address of that page's last byte: a token read at or past
    // it touches the next page.
    uintptr_t code_end = 0;
    zul::string_t<char> error_text;
    uint8_t one_byte_ops[256];
    uint8_t shadow_ops[256];
    uint32_t sib[3][256];
    i386_handler_t handlers[256];
    uint8_t port_map[65536];
    std::map<uint32_t, linear_block_t> linear_blocks;
    handler_address_t tables[6][65536];
    // The code pointer that the last paged near CALL returns to. A RET
    // whose popped EIP names it takes it in place of the popped value,
    // which on a 16-bit stack reaches the RET only through a slow
    // store-to-load forward; only that equality is ever used, so a stale
    // value costs nothing but the slower path.
    uintptr_t return_code = 0;
    // Paging off, the two linear ranges whose pages lie in order in one
    // host block, where linear 0 would be at `direct_host`: [0,
    // direct_low_end) and direct_high_size bytes from direct_high_start
    // (the run that begins at 1 MiB). The ends stop 15 bytes short, so an
    // access of up to 16 bytes that starts inside ends inside. A data
    // access there takes its host address as a sum, before any table is
    // read; elsewhere it goes through the TLB. `direct_paging` is CR0.PG as
    // the ranges were last measured for.
    uintptr_t direct_host = 0;
    uint32_t direct_low_end = 0;
    uint32_t direct_high_start = 0;
    uint32_t direct_high_size = 0;
    bool direct_paging = false;
    // Paged configuration only; the flat guest space starts here, on a host
    // page boundary so that guest pages are host pages.
    alignas(4096) uint32_t tlb_ring[tlb_ring_size];
    uint64_t tlb[page_count];
    uint64_t phys_map[page_count];

private:
    template <unsigned bits>
    static constexpr bool crosses_page(uint32_t offset)
    {
        return (bits == 16 && offset == 0xFFF) || (bits == 32 && offset >= 0xFFD);
    }
    static uint8_t* host_page(uint64_t entry) { return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(entry)); }
    const i386_handler_t* entry_record(uint64_t entry) const { return &handlers[entry & 0xFF]; }
    static uint32_t entry_address(uint64_t entry, uint32_t linear)
    {
        return (entry & page_physical_bit) ? (uint32_t(entry) & 0xFFFFF000) | (linear & 0xFFF) : linear;
    }
    template <unsigned bits>
    uint32_t access_read(uint64_t entry, uint32_t address);
    template <unsigned bits>
    void access_write(uint64_t entry, uint32_t address, uint32_t value);
    template <unsigned bits>
    uint32_t tlb_miss_read(uint32_t address);
    template <unsigned bits>
    void tlb_miss_write(uint32_t address, uint32_t value);
    template <unsigned bits>
    uint32_t ram_read(uint32_t address);
    template <unsigned bits>
    void ram_write(uint32_t address, uint32_t value);

    void install_fixed_records();
    void build_decode_tables();
    void record_tlb_fill(uint32_t page);
    // Measures the direct ranges again; after every change to the physical
    // page map and to CR0.PG.
    void refresh_direct_ranges();
    uint64_t page_entry(uint32_t linear);
    // Splits a paged range at its page boundaries: `ram(host, done, piece)`
    // for a piece on a RAM page, `device(entry, linear, done, piece, stop)`
    // for one on a handler page unless `ram_only`; `done` counts the bytes
    // before the piece. `device` returns false when `stop()` ended it, and
    // the walk then returns false.
    template <class Ram, class Device>
    bool for_each_piece(uint32_t linear, uint32_t size, bool ram_only, Ram&& ram, Device&& device);
    void release_linear_block(std::map<uint32_t, linear_block_t>::iterator block);
    template <class Stop>
    bool handler_read_piece(uint8_t* destination, uint64_t entry, uint32_t linear, uint32_t size, Stop&& stop);
    template <class Stop>
    bool handler_write_piece(uint64_t entry, uint32_t linear, const uint8_t* source, uint32_t size, Stop&& stop);
    template <class Stop>
    bool handler_fill_piece(uint64_t entry, uint32_t linear, uint8_t value, uint32_t size, Stop&& stop);
    bool move_piece(uint32_t destination, uint32_t source, uint32_t size, bool ram_only, bool clean);
};

// --- Inline access paths: one table load and one bit test for RAM. ---

template <unsigned bits>
using guest_word_t = std::conditional_t<bits == 8, uint8_t, std::conditional_t<bits == 16, uint16_t, uint32_t>>;

// Guest words at any host address through a packed struct rather than
// memcpy: both compile to one move when optimised, but an unoptimised or
// sanitized build calls memcpy, whose code lies outside the interpreter's
// section, so a guest access into a hole would fault where the fault
// handler cannot turn it into the guest's page fault.
template <typename word_t>
struct [[gnu::packed]] unaligned_word_t {
    word_t value;
};

template <unsigned bits>
[[gnu::always_inline]] inline uint32_t load_host(const uint8_t* at)
{
    return reinterpret_cast<const unaligned_word_t<guest_word_t<bits>>*>(at)->value;
}

template <unsigned bits>
[[gnu::always_inline]] inline void store_host(uint8_t* at, uint32_t value)
{
    reinterpret_cast<unaligned_word_t<guest_word_t<bits>>*>(at)->value = guest_word_t<bits>(value);
}

[[gnu::always_inline]] inline uint64_t load_host64(const uint8_t* at)
{
    return reinterpret_cast<const unaligned_word_t<uint64_t>*>(at)->value;
}

[[gnu::always_inline]] inline void store_host64(uint8_t* at, uint64_t value)
{
    reinterpret_cast<unaligned_word_t<uint64_t>*>(at)->value = value;
}

template <unsigned bits>
inline uint32_t i386_t::route_read(data_route_t route, uint32_t offset)
{
    const i386_handler_t* record = route.record;
    const uint32_t address = route.address + offset;
    if constexpr (bits == 8)
        return record->read8(record, address);
    else if constexpr (bits == 16)
        return record->read16(record, address);
    else
        return record->read32(record, address);
}

template <unsigned bits>
inline void i386_t::route_write(data_route_t route, uint32_t value, uint32_t offset)
{
    const i386_handler_t* record = route.record;
    const uint32_t address = route.address + offset;
    if constexpr (bits == 8)
        record->write8(record, address, uint8_t(value));
    else if constexpr (bits == 16)
        record->write16(record, address, uint16_t(value));
    else
        record->write32(record, address, value);
}

template <unsigned bits>
inline uint32_t i386_t::access_read(uint64_t entry, uint32_t address)
{
    if (!(entry & page_handler_bit))
        return load_host<bits>(host_page(entry) + (address & 0xFFF));
    const i386_handler_t* record = entry_record(entry);
    const uint32_t target = entry_address(entry, address);
    if constexpr (bits == 8)
        return record->read8(record, target);
    else if constexpr (bits == 16)
        return record->read16(record, target);
    else
        return record->read32(record, target);
}

template <unsigned bits>
inline void i386_t::access_write(uint64_t entry, uint32_t address, uint32_t value)
{
    if (!(entry & page_handler_bit))
        return store_host<bits>(host_page(entry) + (address & 0xFFF), value);
    const i386_handler_t* record = entry_record(entry);
    const uint32_t target = entry_address(entry, address);
    if constexpr (bits == 8)
        record->write8(record, target, uint8_t(value));
    else if constexpr (bits == 16)
        record->write16(record, target, uint16_t(value));
    else
        record->write32(record, target, value);
}

template <unsigned mode, unsigned bits>
[[gnu::always_inline]] inline uint32_t i386_t::memory_read(uint32_t address)
{
    static_assert(mode == 0 || mode == 4);
    if constexpr (mode == 4)
        return load_host<bits>(guest_space() + address);
    else
        return access_read<bits>(crosses_page<bits>(address & 0xFFF) ? page_crossing : tlb[address >> 12], address);
}

template <unsigned mode, unsigned bits>
[[gnu::always_inline]] inline void i386_t::memory_write(uint32_t address, uint32_t value)
{
    static_assert(mode == 0 || mode == 4);
    if constexpr (mode == 4)
        store_host<bits>(guest_space() + address, value);
    else
        access_write<bits>(crosses_page<bits>(address & 0xFFF) ? page_crossing : tlb[address >> 12], address, value);
}

// A wide access goes wholly to the record of its first port.
template <unsigned bits>
inline uint32_t i386_t::port_read(uint32_t port)
{
    const i386_handler_t* record = &handlers[port_map[port & 0xFFFF]];
    if constexpr (bits == 8)
        return record->read8(record, port);
    else if constexpr (bits == 16)
        return record->read16(record, port);
    else
        return record->read32(record, port);
}

template <unsigned bits>
inline void i386_t::port_write(uint32_t port, uint32_t value)
{
    const i386_handler_t* record = &handlers[port_map[port & 0xFFFF]];
    if constexpr (bits == 8)
        record->write8(record, port, uint8_t(value));
    else if constexpr (bits == 16)
        record->write16(record, port, uint16_t(value));
    else
        record->write32(record, port, value);
}

} // namespace i386
