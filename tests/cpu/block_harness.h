#pragma once

// One test row in all six handler blocks. Each block gets a CPU of its own,
// set up so that the same instruction bytes reach the same linear
// addresses:
//   A  32-bit protected mode, base-0 segments
//   B  as A, the instruction behind 66h
//   C  as A, the instruction behind 67h
//   D  real mode, every segment 0 (protected mode with a 16-bit code
//      segment on a space with holes, where paging is needed)
//   E  the flat CPU
//   F  as E, the instruction behind 66h
// Code runs at linear 1000h, the stack below 9000h; data belongs between
// 2000h and 6FFFh, which every block's addresses reach; the protected-mode
// descriptor table is at 7000h. A row encodes its
// memory operand with `memory_operand` and gives its expectations per
// operand width with `by_width`:
//
//     for_each_block([](block_cpu_t& b) {
//         b.write32(0x2000, 0x12345678);
//         b.cpu().regs[EAX] = 0;
//         EXPECT_EQ(b.run(b.join({0x8B}, b.memory_operand(EAX, 0x2000))), 0u);
//         EXPECT_EQ(b.cpu().regs[EAX], b.by_width(0x12345678u, 0x5678u));
//     });
//
// A space with holes (`space_t::with_holes`) has the flat fixture's pages
// around 10000h in every block: 10000h-11FFFh read-write, 12000h read-only,
// 13000h missing; in A-D through page tables, in E/F on the host
// reservation, whose tests carry the hostfault label. C and D then reach
// them through a DS based at 10000h.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>
#include <vector>

#include "cpu/host_fault.h"
#include "tests/cpu/flat_fixture.h"
#include "tests/cpu/test_machine.h"

namespace i386::testing {

enum class block_id_t { a, b, c, d, e, f };
inline constexpr block_id_t all_blocks[] = {block_id_t::a, block_id_t::b, block_id_t::c,
                                            block_id_t::d, block_id_t::e, block_id_t::f};

inline const char* block_name(block_id_t id)
{
    static constexpr const char* names[] = {"block A", "block B", "block C", "block D", "block E", "block F"};
    return names[unsigned(id)];
}

enum class space_t { committed, with_holes };

class block_cpu_t {
public:
    static constexpr uint32_t code_address = 0x1000;
    static constexpr uint32_t stack_top = 0x9000;

    const block_id_t id;
    const unsigned op_bits, addr_bits;
    const bool flat;

    explicit block_cpu_t(block_id_t id, space_t space = space_t::committed)
        : id(id), op_bits(id == block_id_t::b || id == block_id_t::d || id == block_id_t::f ? 16 : 32),
          addr_bits(id == block_id_t::c || id == block_id_t::d ? 16 : 32),
          flat(id == block_id_t::e || id == block_id_t::f)
    {
        if (flat)
            make_flat(space);
        else
            make_paged(space);
        write_descriptor_table();
        cpu_->regs[ESP] = stack_top;
        cpu_->eip = code_address;
        machine().on_hlt = [this] {
            cpu_->eip++;
            cpu_->keep_running = 0;
        };
    }

    i386_t& cpu() { return *cpu_; }
    test_machine_t& machine() { return *machine_; }
    // The page tables of a paged space with holes.
    page_tables_t& page_tables() { return *tables; }

    // Host bytes behind a linear address of plain memory.
    uint8_t* at(uint32_t linear) { return flat ? cpu_->guest_space() + linear : cpu_->ram + linear; }
    void write(uint32_t linear, std::initializer_list<uint8_t> bytes) { std::copy(bytes.begin(), bytes.end(), at(linear)); }
    void write32(uint32_t linear, uint32_t value) { store_host<32>(at(linear), value); }
    uint32_t read32(uint32_t linear) { return load_host<32>(at(linear)); }
    uint32_t read(uint32_t linear, unsigned bits)
    {
        return bits == 8 ? *at(linear) : bits == 16 ? load_host<16>(at(linear)) : load_host<32>(at(linear));
    }

    // The descriptor table at 7000h of every protected-mode block: 08h flat
    // 32-bit code, 10h flat writable data, 18h the same with DPL 3.
    static constexpr uint32_t descriptor_table = 0x7000;

    // The value the block's operand width gives.
    template <class T>
    T by_width(T o32, T o16) const { return op_bits == 32 ? o32 : o16; }
    template <class T>
    T by_address(T a32, T a16) const { return addr_bits == 32 ? a32 : a16; }
    uint32_t op_mask() const { return op_bits == 32 ? 0xFFFFFFFF : 0xFFFF; }

    // The prefix that selects the block from the one the mode runs.
    std::vector<uint8_t> prefix() const
    {
        switch (id) {
        case block_id_t::b:
        case block_id_t::f: return {0x66};
        case block_id_t::c: return {0x67};
        default: return {};
        }
    }

    // ModRM and displacement of [linear] with `reg` in the reg field: disp32
    // with 32-bit addresses, disp16 with 16-bit ones, which reach linear
    // 0-FFFFh, or 10000h-1FFFFh through DS on a space with holes.
    std::vector<uint8_t> memory_operand(unsigned reg, uint32_t linear) const
    {
        if (addr_bits == 32)
            return {uint8_t(0x05 | reg << 3), uint8_t(linear), uint8_t(linear >> 8), uint8_t(linear >> 16),
                    uint8_t(linear >> 24)};
        const uint32_t offset = linear - data_base16;
        EXPECT_LT(offset, 0x10000u) << "no 16-bit address reaches " << std::hex << linear;
        return {uint8_t(0x06 | reg << 3), uint8_t(offset), uint8_t(offset >> 8)};
    }

    // An immediate of the operand width.
    std::vector<uint8_t> immediate(uint32_t value) const
    {
        if (op_bits == 32)
            return {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
        return {uint8_t(value), uint8_t(value >> 8)};
    }

    static std::vector<uint8_t> join(std::initializer_list<std::vector<uint8_t>> parts)
    {
        std::vector<uint8_t> bytes;
        for (const std::vector<uint8_t>& part : parts)
            bytes.insert(bytes.end(), part.begin(), part.end());
        return bytes;
    }

    // The block's prefix and `bytes` at the code address, then HLT; runs
    // `budget` instructions from there and returns the run's result (1: a
    // fault is pending, EIP on the first prefix).
    uint32_t run(const std::vector<uint8_t>& bytes, uint32_t budget = 1) { return run_at(code_address, bytes, budget); }
    // The same at another address (a page end, for code that crosses it);
    // the HLT is left out where it would not fit.
    uint32_t run_at(uint32_t address, const std::vector<uint8_t>& bytes, uint32_t budget = 1)
    {
        std::vector<uint8_t> code = join({prefix(), bytes, {0xF4}});
        length = uint32_t(code.size() - 1);
        if (((address + length) & 0xFFF) == 0)
            code.pop_back();
        std::copy(code.begin(), code.end(), at(address));
        cpu_->eip = address;
        cpu_->pending_vector = cpu_->pending_error = 0;
        return cpu_->run(budget);
    }
    // Block D leaves real mode for its 16-bit protected-mode code segment,
    // for rows that need descriptors; the other blocks run protected already.
    void enter_protected_mode()
    {
        if (id == block_id_t::d && !(cpu_->cr[0] & 1))
            protected_segments(0x008F9A00);
    }

    // The length of the last instruction run, its prefix included.
    uint32_t length = 0;
    // DS's base in C and D on a space with holes, so that their 16-bit
    // addresses reach the pages around 10000h.
    uint32_t data_base16 = 0;

private:
    void write_descriptor_table()
    {
        static constexpr uint32_t descriptors[] = {0, 0, 0x0000FFFF, 0x00CF9A00, 0x0000FFFF, 0x00CF9200,
                                                   0x0000FFFF, 0x00CFF200};
        for (unsigned i = 0; i < std::size(descriptors); i++)
            store_host<32>(at(descriptor_table + 4 * i), descriptors[i]);
        cpu_->gdt_base = descriptor_table;
        cpu_->gdt_limit = sizeof descriptors - 1;
    }

    void make_flat(space_t space)
    {
        if (space == space_t::committed) {
            machine_ = &committed_machine;
            cpu_.reset(i386_t::create(machine_, 0, true));
        } else {
            install_host_fault_handler();
            machine_ = &host_machine;
            cpu_.reset(i386_t::create(machine_, 0, true));
            cpu_->in_execute = true;
            EXPECT_TRUE(cpu_->allocate_linear_memory(0, 0x10000));
            EXPECT_TRUE(map_pages_with_holes(*cpu_));
        }
        EXPECT_TRUE(cpu_->flat);
        protected_segments(0x00CF9A00);
    }

    // Base-0, 4 GiB segments from the descriptor table's selectors.
    void protected_segments(uint32_t code_hi)
    {
        cpu_->cr[0] |= 1;
        cpu_->seg[CS].load_descriptor(0x08, 0x0000FFFF, code_hi);
        for (unsigned s : {ES, SS, DS, FS, GS})
            cpu_->seg[s].load_descriptor(0x10, 0x0000FFFF, 0x00CF9200);
        cpu_->select_handler_table();
    }

    void make_paged(space_t space)
    {
        machine_ = &paged_machine;
        cpu_ = make_paged_cpu(paged_machine);
        const bool real = id == block_id_t::d && space == space_t::committed;
        if (real) {
            for (unsigned s : {ES, CS, SS, DS, FS, GS})
                cpu_->seg[s].load_real(0);
        } else {
            // D runs a 16-bit code segment; the others a 32-bit one.
            protected_segments(id == block_id_t::d ? 0x008F9A00 : 0x00CF9A00);
        }
        if (space == space_t::with_holes) {
            tables = std::make_unique<page_tables_t>(*cpu_, 0x100000, 0x101000);
            for (uint32_t page = 0; page < 0x20000; page += 0x1000)
                if (page != 0x13000)
                    tables->map(page, page, page == 0x12000 ? 0x005 : 0x007);
            tables->enable();
            if (addr_bits == 16)
                cpu_->seg[DS].base = data_base16 = 0x10000;
        }
        cpu_->select_handler_table();
    }

    test_machine_t paged_machine;
    committed_machine_t committed_machine;
    host_machine_t host_machine;
    test_machine_t* machine_ = nullptr;
    std::unique_ptr<page_tables_t> tables;
    cpu_ptr_t cpu_;
};

// Runs `check` on a fresh CPU of every block, each under its block's name.
inline void for_each_block(const std::function<void(block_cpu_t&)>& check, space_t space = space_t::committed)
{
    for (block_id_t id : all_blocks) {
        SCOPED_TRACE(block_name(id));
        block_cpu_t block(id, space);
        check(block);
    }
}

} // namespace i386::testing
