// INT 67h: an expanded-memory manager over the RAM above 1 MiB in 16 KiB
// pages. Mapping a page remaps its window of the frame at D000h onto the
// page's RAM, so nothing is ever copied. A handle is only the number its
// pages carry; 0 marks a free page.

#include "dos/dos.h"

#include "cpu/i386.h"
#include "dos/guest_registers.h"
#include "board/system.h"

#include <algorithm>
#include <set>

using namespace dos_registers;

namespace {

constexpr uint32_t pool_start = 0x100000;
constexpr uint32_t page_size = 0x4000;
constexpr uint32_t frame = 0xD0000;
constexpr uint16_t frame_segment = 0xD000;
constexpr uint8_t ok = 0x00, handle_has_no_pages = 0x83, no_more_handles = 0x85, too_few_pages = 0x88,
                  no_such_page = 0x8A, no_such_window = 0x8B;
// Handles count up from 70h and start there again past FFFFh, passing over
// those that own pages: a program that allocates and frees without end is
// never given a handle it still holds, nor 0, which marks a free page.
constexpr uint16_t first_handle = 0x70;

uint16_t handle_after(uint16_t handle) { return handle == 0xFFFF ? first_handle : uint16_t(handle + 1); }

} // namespace

bool dos_t::bios_claims_extended_memory()
{
    if (extended_owner == extended_owner_t::ems)
        return false;
    extended_owner = extended_owner_t::bios;
    // No page was ever allocated, so none is in use.
    ems_pages.clear();
    return true;
}

void dos_t::int67()
{
    i386::i386_t& cpu = this->cpu();
    const uint32_t ram = cpu.ram_size;
    if (ems_pages.empty() && extended_owner != extended_owner_t::bios && ram >= pool_start + page_size)
        ems_pages.assign((ram - pool_start) / page_size, 0);

    const uint8_t ah = high(cpu, i386::EAX);
    uint8_t status;
    switch (ah) {
    case 0x40: status = int67_40_get_status(cpu); break;
    case 0x41: status = int67_41_get_page_frame(cpu); break;
    case 0x42: status = int67_42_get_page_counts(cpu); break;
    case 0x43: status = int67_43_allocate_pages(cpu); break;
    case 0x44: status = int67_44_map_page(cpu); break;
    case 0x45: status = int67_45_deallocate_pages(cpu); break;
    case 0x46: status = int67_46_get_version(cpu); break;
    case 0x47: status = int67_47_save_page_map(cpu); break;
    case 0x48: status = int67_48_restore_page_map(cpu); break;
    case 0x4C: status = int67_4c_get_handle_pages(cpu); break;
    // The absent VCPI interface shows as a call that changes nothing.
    case 0xDE: return;
    default: system.fatal_error("Unimplemented INT 67h, AH=%02Xh", ah);
    }
    set_high(cpu, i386::EAX, status);
}

void dos_t::map_ems_window(uint32_t window, uint32_t page)
{
    cpu().map_ram(frame + window * page_size, page_size, pool_start + page * page_size);
    ems_mapping[window] = uint16_t(page);
}

uint8_t dos_t::int67_40_get_status(i386::i386_t&) { return ok; }

uint8_t dos_t::int67_41_get_page_frame(i386::i386_t& cpu)
{
    set_word(cpu, i386::EBX, frame_segment);
    return ok;
}

uint8_t dos_t::int67_42_get_page_counts(i386::i386_t& cpu)
{
    set_word(cpu, i386::EBX, uint16_t(std::count(ems_pages.begin(), ems_pages.end(), 0)));
    set_word(cpu, i386::EDX, uint16_t(ems_pages.size()));
    return ok;
}

uint8_t dos_t::int67_43_allocate_pages(i386::i386_t& cpu)
{
    const uint16_t wanted = word(cpu, i386::EBX);
    if (size_t(std::count(ems_pages.begin(), ems_pages.end(), 0)) < wanted)
        return too_few_pages;
    const std::set<uint16_t> held(ems_pages.begin(), ems_pages.end());
    uint16_t handle = ems_next_handle;
    for (uint32_t tried = 0; handle < first_handle || held.contains(handle); ++tried) {
        if (tried > 0xFFFF)
            return no_more_handles;
        handle = handle_after(handle);
    }
    ems_next_handle = handle_after(handle);
    uint16_t given = 0;
    for (uint16_t& owner : ems_pages) {
        if (given == wanted)
            break;
        if (!owner) {
            owner = handle;
            ++given;
        }
    }
    if (wanted)
        extended_owner = extended_owner_t::ems;
    set_word(cpu, i386::EDX, handle);
    return ok;
}

uint8_t dos_t::int67_44_map_page(i386::i386_t& cpu)
{
    const uint8_t window = low(cpu, i386::EAX);
    if (window >= 4)
        return no_such_window;
    // Logical page BX is the handle's (BX + 1)-th page in table order; FFFFh
    // is looked up like any other, so there is no unmapping.
    const uint16_t handle = word(cpu, i386::EDX);
    uint32_t logical = word(cpu, i386::EBX);
    for (size_t i = 0; i < ems_pages.size(); ++i) {
        if (ems_pages[i] == handle && logical-- == 0) {
            map_ems_window(window, uint32_t(i));
            return ok;
        }
    }
    return no_such_page;
}

uint8_t dos_t::int67_45_deallocate_pages(i386::i386_t& cpu)
{
    // The windows stay mapped onto the freed pages, which keep their bytes.
    std::replace(ems_pages.begin(), ems_pages.end(), word(cpu, i386::EDX), uint16_t(0));
    return ok;
}

uint8_t dos_t::int67_46_get_version(i386::i386_t& cpu)
{
    set_low(cpu, i386::EAX, 0x40);
    return ok;
}

uint8_t dos_t::int67_47_save_page_map(i386::i386_t&)
{
    std::copy(std::begin(ems_mapping), std::end(ems_mapping), ems_saved_mapping);
    return ok;
}

uint8_t dos_t::int67_48_restore_page_map(i386::i386_t&)
{
    // A window whose saved page lies outside the table keeps its mapping,
    // so that none is ever mapped beyond the RAM.
    for (uint32_t window = 0; window < 4; ++window)
        if (ems_saved_mapping[window] < ems_pages.size())
            map_ems_window(window, ems_saved_mapping[window]);
    return ok;
}

uint8_t dos_t::int67_4c_get_handle_pages(i386::i386_t& cpu)
{
    const uint16_t pages = uint16_t(std::count(ems_pages.begin(), ems_pages.end(), word(cpu, i386::EDX)));
    set_word(cpu, i386::EBX, pages);
    return pages ? ok : handle_has_no_pages;
}
