// Idle loops: found at interrupted instructions, patched with the trap
// F1h F1h, and turned into host sleep when the guest reaches the trap.

#include "board/system.h"

#include "cpu/i386.h"
#include "game/system_desc.h"

// The mask is applied before the base is added, so the offset wraps within its segment and does
// not carry into the linear address.
uint32_t system_t::current_instruction_address() const
{
    return cpu->seg[i386::CS].base + (cpu->eip & cpu->eip_mask);
}

bool system_t::peek_word(uint32_t address, uint32_t& word) const
{
    // A plain read would leave a page fault pending on a page that is not
    // present, and reach device records.
    uint8_t bytes[4];
    // A partial read counts as failure and leaves `word` untouched, for instance when the four
    // bytes run into a page that is not present.
    if (cpu->peek_code(address, bytes, 4) != 4)
        return false;
    word = bytes[0] | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
    return true;
}

void system_t::write_guest_word(uint32_t address, uint16_t value)
{
    if (cpu->flat)
        cpu->memory_write<4, 16>(address, value);
    else
        cpu->memory_write<0, 16>(address, value);
}

// Patches at most one loop per call: the first record that matches wins, so the order of
// `idle_records` matters.
void system_t::match_idle_loops()
{
    // Above speed level 1 `apply_speed_level` keeps the original words in guest memory, so no new
    // trap may be added here.
    if (idle_records.empty() || speed_level > 1 || desc->osenv == osenv_t::win32)
        return;
    const uint32_t address = current_instruction_address();
    uint32_t first_word;
    if (!peek_word(address, first_word))
        return;
    const idle_record_t::peek_t peek = [this](uint32_t at, uint32_t& word) { return peek_word(at, word); };
    for (const idle_record_t& record : idle_records) {
        const uint32_t start = record.search(address, first_word, peek);
        if (start == 0)
            continue;
        const uint32_t patch_address = start + static_cast<uint32_t>(record.patch_offset);
        uint32_t old_word;
        if (!peek_word(patch_address, old_word))
            return;
        idle_patch_t patch;
        patch.address = patch_address;
        // Guest words are little-endian: the bytes 75 F9 are saved as F975h, and the low byte 75h
        // gives condition 5. For EB FE the low byte EBh is no short Jcc, so the patch stays
        // unconditional.
        patch.saved_word = static_cast<uint16_t>(old_word);
        const uint8_t first_byte = static_cast<uint8_t>(old_word);
        patch.condition = first_byte >= 0x70 && first_byte <= 0x7F ? first_byte & 0x0F : idle_patch_t::unconditional;
        patch.minimal = record.minimal;
        idle_patches.push_back(patch);
        write_guest_word(patch_address, 0xF1F1);
        if (spinloop_log->level >= 2) {
            zul::string_t<char> line;
            line.format("Idle loop patched at %08Xh (was %04Xh)\n", patch_address, patch.saved_word);
            spinloop_log->output(line);
        }
        return;
    }
}

uint16_t system_t::idle_trap(uint16_t token)
{
    const uint32_t address = current_instruction_address();
    const idle_patch_t* patch = nullptr;
    for (const idle_patch_t& candidate : idle_patches) {
        if (candidate.address == address) {
            patch = &candidate;
            break;
        }
    }
    if (!patch)
        return token;
    // The pass that moves the state from 1 to 2 only stops the run loop and hands the token back;
    // a sleep is requested on a pass that finds another state.
    uint32_t expected = 1;
    // The CPU asks again with the same token, and then gets the loop's own.
    if (state.compare_exchange_strong(expected, 2)) {
        cpu->keep_running = 0;
        return token;
    }
    // A conditional jump that would not be taken means the guest is leaving the loop, so the
    // original word is returned without a sleep.
    if (patch->condition < idle_patch_t::unconditional && !cpu->test_condition(patch->condition))
        return patch->saved_word;
    raise_idle_request(patch->minimal ? 2 : 3);
    return patch->saved_word;
}

void system_t::apply_speed_level(uint8_t level)
{
    speed_level = level;
    // The list itself is kept, so that a later return to level 1 or below can put the traps back.
    for (const idle_patch_t& patch : idle_patches)
        write_guest_word(patch.address, level > 1 ? patch.saved_word : 0xF1F1);
}
