// Process setup: the guest-side environment every Windows program expects
// before its first instruction runs, and the registers a new 32-bit thread
// starts with.
//
// The descriptor-table block is the first reservation of a fresh address
// space, so it lies at 100000h:
//
//   0       GDT, 8 descriptors
//   40h     LDT, 8,192 descriptors (the selector allocator's upper half)
//   10040h  IDT, 256 interrupt gates
//   10840h  TSS
//   108A8h  the LDT allocator's cursor
//   108ACh  interrupt stubs, 5 bytes per vector: 0F 0B v FF CF
//   10DACh  ring-0 stack, up to the block's end
//
// Every interrupt and CPU exception reaches its stub in ring 0, whose hook
// operand FF00h + vector the environment turns into a structured exception.
// Only vectors 3 and 68h may be raised from ring 3 with INT.

#include "windows/core/handle_table.h"
#include "windows/core/ldt.h"
#include "windows/core/local_heap16.h"
#include "windows/core/process.h"
#include "windows/core/windows.h"
#include "windows/core/windows_process.h"

#include "cpu/i386.h"
#include "fs/filesystem_collection.h"
#include "game/filesystem_load_file.h"
#include "host_port/os_interface.h"
#include "board/system.h"

#include <cstring>

namespace windows {

namespace {

constexpr uint32_t tables_size = 0x11DAC;
// The largest system sound read, 100 MiB.
constexpr uint64_t system_sound_limit = 0x6400000;
constexpr uint32_t idt_offset = 0x10040;
constexpr uint32_t tss_offset = 0x10840;
constexpr uint32_t stubs_offset = 0x108AC;
constexpr uint32_t stub_size = 5;
constexpr uint16_t gdt_limit = 0x3F;
constexpr uint16_t idt_limit = 0x7FF;

constexpr uint16_t tss_selector = 0x08;
constexpr uint16_t ldt_selector = 0x10;
constexpr uint16_t ring0_code = 0x18;
constexpr uint16_t ring0_data = 0x20;
constexpr uint16_t user_code = 0x2B;
constexpr uint16_t user_data = 0x33;
constexpr uint16_t info_block = 0x3B;

// The legacy video window, mapped outside the address-space allocator.
constexpr uint32_t video_window = 0xB0000;
constexpr uint32_t video_window_size = 0x8000;
constexpr uint32_t arena_size = 0x10000;
constexpr uint32_t arena_shift = 4;
constexpr uint32_t shared_page = 0x7FFE0000;
constexpr uint32_t shared_page_size = 0x20000;
// The default cursor.
constexpr uint32_t idc_arrow = 32512;

struct descriptor_t {
    uint32_t low;
    uint32_t high;
};

// A segment descriptor from its base, 20-bit limit, access byte and flag
// nibble (G, D/B, L, AVL).
constexpr descriptor_t segment(uint32_t base, uint32_t limit, uint8_t access, uint8_t flags)
{
    return {(base << 16) | (limit & 0xFFFF),
            (base & 0xFF000000) | ((base >> 16) & 0xFF) | (limit & 0xF0000) | (uint32_t(access) << 8) |
                (uint32_t(flags) << 20)};
}

// GDT entry `index` of the tables at `base`; entry 7 starts with base 0,
// the scheduler moves it over the running thread's information block.
descriptor_t gdt_entry(uint32_t base, uint32_t index)
{
    switch (index) {
    case 1: return segment(base + tss_offset, 0x64, 0x89, 4);
    case 2: return segment(base + ldt_t::table_offset, 0x10000, 0x82, 4);
    case 3: return segment(0, 0xFFFFF, 0x9B, 0xC);
    case 4: return segment(0, 0xFFFFF, 0x93, 0xC);
    case 5: return segment(0, 0xFFFFF, 0xFB, 0xC);
    case 6:
    case 7: return segment(0, 0xFFFFF, 0xF3, 0xC);
    default: return {0, 0};
    }
}

void put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
void put16(uint8_t* at, uint16_t value) { std::memcpy(at, &value, 2); }

} // namespace

void windows_process_t::create_descriptor_tables()
{
    const reservation_t block = reserve_or_throw(tables_size, "Failed to allocate memory");
    uint8_t* const tables = block.host;
    const uint32_t base = block.address;
    std::memset(tables, 0, tables_size);
    for (uint32_t index = 0; index < 8; ++index) {
        const descriptor_t entry = gdt_entry(base, index);
        put32(tables + 8 * index, entry.low);
        put32(tables + 8 * index + 4, entry.high);
    }
    for (uint32_t vector = 0; vector < 256; ++vector) {
        const uint32_t stub = base + stubs_offset + stub_size * vector;
        const uint32_t gate = vector == 3 || vector == 0x68 ? 0xEE00 : 0x8E00;
        uint8_t* const entry = tables + idt_offset + 8 * vector;
        put32(entry, (uint32_t(ring0_code) << 16) | (stub & 0xFFFF));
        put32(entry + 4, (stub & 0xFFFF0000) | gate);
        const uint8_t code[stub_size] = {0x0F, 0x0B, uint8_t(vector), 0xFF, 0xCF};
        std::memcpy(tables + stubs_offset + stub_size * vector, code, stub_size);
    }
    uint8_t* const tss = tables + tss_offset;
    put32(tss + 4, base + tables_size);
    put32(tss + 8, ring0_data);
    // The I/O map lies beyond the TSS limit: there is none.
    put16(tss + 0x66, 0x1000);
    descriptor_tables = tables;
    descriptor_tables_base = base;
}

void windows_process_t::init_thread_registers(i386::i386_registers_t& registers) const
{
    const uint32_t base = descriptor_tables_base;
    registers.gdt_base = base;
    registers.gdt_limit = gdt_limit;
    registers.idt_base = base + idt_offset;
    registers.idt_limit = idt_limit;
    const auto load = [&registers, base](uint8_t slot, uint16_t selector) {
        const descriptor_t entry = gdt_entry(base, selector >> 3);
        registers.seg[slot].load_descriptor(selector, entry.low, entry.high);
    };
    load(i386::LDTR, ldt_selector);
    load(i386::TR, tss_selector);
    load(i386::CS, user_code);
    load(i386::DS, user_data);
    load(i386::ES, user_data);
    load(i386::SS, user_data);
    load(i386::FS, info_block);
    registers.seg[i386::GS] = i386::null_segment_record;
    registers.cr[0] = 1;
    registers.flags_sys |= 0x3200;
}

void windows_process_t::setup()
{
    create_descriptor_tables();
    cpu->allocate_linear_memory(video_window, video_window_size);

    const auto make_arena = [this](bool code) {
        guest_block_t block(owner, own_handle());
        block.resize(arena_size, true);
        auto arena = std::make_unique<local_heap16_t>(std::move(block), arena_shift);
        if (is_16bit) {
            arena->segment_base = arena->block.guest_address;
            arena->selector = ldt_t(descriptor_tables).allocate(arena->segment_base, arena_size, code);
        }
        return arena;
    };
    data_arena = make_arena(false);
    code_arena = make_arena(true);

    create_api_stubs();
    if (!is_16bit)
        create_com_stubs();
    create_internal_code();
    build_system16();
    create_stock_cursors();
    ding_sound = load_system_sound("wav\\ding.wav");
    chord_sound = load_system_sound("wav\\chord.wav");

    // Hosts with pages above 128 KiB cannot place it.
    if (((host_page_size() - 1) & shared_page) == 0)
        reserve_virtual(shared_page_size, shared_page);

    create_standard_classes();
    vblank_event = CreateEventAW<false>(0, 1, 1, 0);
    create_standard_handles();
    cursor = cursors[idc_arrow].handle();
}

uint32_t windows_process_t::load_system_sound(const char* path)
{
    filesystem_collection_t* files = machine->host ? machine->host->resource_files() : nullptr;
    if (!files)
        return 0;
    const std::vector<uint8_t> bytes = filesystem_load_file(*files, dospath_t(path), system_sound_limit);
    if (bytes.empty())
        return 0;
    const reservation_t room = reserve_virtual(uint32_t(bytes.size()), 0);
    if (room.address == 0)
        return 0;
    std::memcpy(room.host, bytes.data(), bytes.size());
    return room.address;
}

} // namespace windows
