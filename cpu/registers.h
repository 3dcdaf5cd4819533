#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

// The guest-visible state of the i386/486: general registers, split EFLAGS,
// x87/MMX slots, segment registers with cached descriptors, descriptor-table,
// control and debug registers. The CPU object begins with one such block;
// DOS and Windows keep saved copies of it for guest contexts.
namespace i386 {

static_assert(std::endian::native == std::endian::little,
              "guest memory and register aliasing assume a little-endian host");

// A segment register with its descriptor decoded once at load time: the
// linear base and inclusive offset ranges for reads and writes, so that
// expand-down and granularity cost nothing per access.
struct segment_cache_t {
    uint32_t raw_lo = 0;       // limit 15:0, base 15:0
    uint32_t raw_hi = 0x9D00;  // base 23:16, type, S, DPL, P, limit 19:16, AVL, D/B (22), G (23), base 31:24
    uint16_t selector = 0;
    uint32_t base = 0;
    uint32_t read_lo = 0xFFFFFFFF;  // FFFFFFFFh..0 is the empty range
    uint32_t read_hi = 0;
    uint32_t write_lo = 0xFFFFFFFF;
    uint32_t write_hi = 0;

    // A copy of the null record: present, accessed conforming code, no bounds.
    constexpr segment_cache_t() = default;
    constexpr segment_cache_t(uint16_t selector, uint32_t lo, uint32_t hi) { load_descriptor(selector, lo, hi); }
    constexpr segment_cache_t(uint16_t selector, uint32_t lo, uint32_t hi, uint32_t base, uint32_t read_lo,
                              uint32_t read_hi, uint32_t write_lo, uint32_t write_hi)
        : raw_lo(lo), raw_hi(hi), selector(selector), base(base), read_lo(read_lo), read_hi(read_hi),
          write_lo(write_lo), write_hi(write_hi)
    {
    }

    constexpr void load_descriptor(uint16_t new_selector, uint32_t lo, uint32_t hi)
    {
        raw_lo = lo;
        raw_hi = hi;
        selector = new_selector;
        refresh();
    }

    constexpr void refresh()
    {
        const uint32_t lo = raw_lo, hi = raw_hi;
        base = (lo >> 16) | ((hi & 0xFF) << 16) | (hi & 0xFF000000);
        uint32_t limit = (lo & 0xFFFF) | (hi & 0xF0000);
        if (hi & 0x800000)
            limit = (limit << 12) | 0xFFF;
        if ((hi & 0x1C00) == 0x1400) {
            // Expand-down data: valid offsets lie above the limit. With G and
            // a full limit the sum wraps, leaving only FFFFFFFFh (B set).
            read_lo = limit + 1 == 0 ? 0xFFFFFFFF : limit + 1;
            read_hi = (hi & 0x400000) ? 0xFFFFFFFF : 0xFFFF;
        } else {
            read_lo = 0;
            read_hi = limit;
        }
        if ((hi & 0x1A00) == 0x1200) {
            write_lo = read_lo;
            write_hi = read_hi;
        } else {
            write_lo = 0xFFFFFFFF;
            write_hi = 0;
        }
    }

    // Real-address and V86 load: the bounds of the last protected-mode load
    // stay in force, as on the processor.
    constexpr void load_real(uint16_t new_selector)
    {
        selector = new_selector;
        base = uint32_t(new_selector) << 4;
    }

    friend constexpr bool operator==(const segment_cache_t&, const segment_cache_t&) = default;
};

static_assert(sizeof(segment_cache_t) == 32);
static_assert(std::is_standard_layout_v<segment_cache_t>);
static_assert(offsetof(segment_cache_t, selector) == 8 && offsetof(segment_cache_t, base) == 12);
static_assert(offsetof(segment_cache_t, read_lo) == 16 && offsetof(segment_cache_t, write_hi) == 28);

inline constexpr segment_cache_t reset_data_segment_record{0, 0x0000FFFF, 0x00009300, 0, 0, 0xFFFF, 0, 0xFFFF};
inline constexpr segment_cache_t reset_code_segment_record{0, 0x0000FFFF, 0x0000930F, 0xF0000, 0, 0xFFFF, 0, 0xFFFF};
inline constexpr segment_cache_t reset_task_record{0, 0x0000FFFF, 0x00008300, 0, 0, 0xFFFF, 0xFFFFFFFF, 0};
inline constexpr segment_cache_t null_segment_record{};
inline constexpr segment_cache_t empty_ldt_record{0, 0, 0x00008200, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0};

// Segment slots in instruction-encoding order, then LDTR and TR.
enum segment_index_t : unsigned { ES = 0, CS, SS, DS, FS, GS, LDTR, TR };

// General registers in instruction-encoding order.
enum register_index_t : unsigned { EAX = 0, ECX, EDX, EBX, ESP, EBP, ESI, EDI };

struct i386_registers_t {
    uint32_t regs[8];
    // Number 8 in the address decode words: an absent base or index reads
    // this word, so it must follow EDI and stay 0.
    uint32_t zero_reg;
    uint32_t eip;
    // OF, then the host's own flag image after performing the guest's ALU
    // operation (CF 0, PF 2, AF 4, ZF 6, SF 7; readers mask it with D5h):
    // in this order the two are the word that SETO AL after LAHF leaves in
    // AX, stored at once. The pair is stored and read as the 32-bit word
    // with the two bytes after it: a narrower store that a wider read
    // follows, or a narrow read of it, is a slow forward on the host. Those
    // two bytes hold whatever the writer's register held above the pair
    // (saving the writer its zero extension): every reader masks them off.
    alignas(4) uint8_t flags_of;  // 0 or 1
    uint8_t flags_arith;
    uint8_t flags_pair_rest[2];
    int8_t flags_dir;  // +1 or -1: the string instructions' step
    // Every other EFLAGS bit, bit 1 always set; byte 1 holds TF (bit 0) and
    // IF (bit 1), byte 2 holds VM (bit 1), which the run core tests directly.
    uint32_t flags_sys;
    double fpu_st[8];  // physical slots; MMX register n is slot n's bit pattern
    uint8_t fpu_valid; // bit n: slot n is not empty
    uint8_t fpu_top;
    uint16_t fpu_sw;   // without TOP (bits 11-13 stay 0)
    uint16_t fpu_cw;
    segment_cache_t seg[8];
    uint32_t gdt_base;
    uint32_t idt_base;
    uint16_t gdt_limit;
    uint16_t idt_limit;
    uint32_t cr[5];
    uint32_t dr[8];

    // EFLAGS bits kept in flags_sys: TF IF IOPL NT RF VM AC VIF VIP ID.
    static constexpr uint32_t sys_mask = 0x3F7300;
    // Bits 3 and 5 are stored as 0 whenever a guest value is stored, so that
    // a later unmasked copy (PUSHF/LAHF fast paths) cannot show them.
    static constexpr uint8_t arith_store(uint32_t value) { return uint8_t((value & 0xD5) | 0x02); }

    i386_registers_t() { reset(); }
    i386_registers_t(const i386_registers_t& other) : zero_reg(0) { copy_from(other); }
    i386_registers_t& operator=(const i386_registers_t& other)
    {
        if (this != &other)
            copy_from(other);
        return *this;
    }

    void reset();

    uint32_t get_eflags() const
    {
        return (flags_arith & 0xD5u) | flags_sys | (uint32_t(flags_of) << 11) | (flags_dir < 0 ? 0x400u : 0u);
    }
    uint16_t get_flags16() const { return uint16_t(get_eflags()); }
    // The pair is stored whole, as every writer stores it (a Jcc after
    // POPF or SAHF reads it whole).
    void set_eflags(uint32_t value)
    {
        set_flag_pair(uint32_t(arith_store(value)) << 8 | ((value >> 11) & 1));
        flags_sys = (value & sys_mask) | 2;
        flags_dir = (value & 0x400) ? -1 : 1;
    }
    void set_flags16(uint16_t value)
    {
        set_flag_pair(uint32_t(arith_store(value)) << 8 | ((value >> 11) & 1));
        flags_sys = (flags_sys & 0xFFFF0000) | (value & 0x7300) | 2;
        flags_dir = (value & 0x400) ? -1 : 1;
    }
    // OF in bit 0, the flag byte in bits 8-15, bits 16-31 undefined.
    uint32_t flag_pair() const
    {
        uint32_t pair;
        std::memcpy(&pair, &flags_of, 4);
#if defined(__x86_64__)
        // Read whole: the compiler would narrow a read of one byte to a
        // byte load, which forwards slowly from the word's store.
        asm("" : "+r"(pair));
#endif
        return pair;
    }
    uint8_t flag_byte() const { return uint8_t(flag_pair() >> 8); }
    // Whether any of `mask`'s bits is set in the pair, tested in memory at
    // the word's own width: no load into a register before the test.
    template <uint32_t mask>
    bool flag_pair_any() const
    {
        static_assert(mask <= 0xFFFF, "bits 16-31 of the word are undefined");
#if defined(__x86_64__)
        bool any;
        asm("testl %[mask], %[word]"
            : "=@ccnz"(any)
            : [word] "m"(*reinterpret_cast<const uint32_t*>(&flags_of)), [mask] "i"(mask));
        return any;
#else
        return flag_pair() & mask;
#endif
    }
    void set_flag_pair(uint32_t pair) { std::memcpy(&flags_of, &pair, 4); }  // bits 16-31 any
    void set_flag_byte(uint8_t arith) { set_flag_pair((flag_pair() & 0xFF) | uint32_t(arith) << 8); }
    // ZF alone, for the instructions that answer in it and keep every other
    // flag.
    void set_zero_flag(bool zero) { set_flag_byte(uint8_t((flag_byte() & ~0x40u) | (zero ? 0x40 : 0))); }
    uint8_t get_lahf() const { return uint8_t((flags_arith & 0xD5) | (flags_sys & 0xFF)); }
    void set_sahf(uint8_t value) { set_flag_byte(arith_store(value)); }

    bool test_condition(unsigned code) const;
    static constexpr bool parity(uint8_t b) { return (0x9669u >> ((b & 0x0F) ^ (b >> 4))) & 1; }
    unsigned fpu_tag(unsigned slot) const;
    // x87 stack push and pop for code outside the CPU that returns values in ST0.
    void fpu_push(double value);
    void fpu_pop();

private:
    void copy_from(const i386_registers_t& other);
};

static_assert(std::is_standard_layout_v<i386_registers_t>);
static_assert(offsetof(i386_registers_t, zero_reg) == 32, "SIB register 8 must follow EDI");
static_assert(offsetof(i386_registers_t, flags_arith) == offsetof(i386_registers_t, flags_of) + 1,
              "the flag pair is stored as one word");
static_assert(offsetof(i386_registers_t, flags_dir) == offsetof(i386_registers_t, flags_of) + 4,
              "the flag pair's word holds nothing else");
static_assert(offsetof(i386_registers_t, seg[7]) - offsetof(i386_registers_t, seg[0]) == 7 * 32,
              "segment records are addressed as slot x 32");

} // namespace i386
