/*
 * Turns keyboard scan codes into key words and hands them to programs through INT 16h. int09()
 * takes one byte from the keyboard, updates the shift and status words and may append a key word
 * to a ring buffer; int16() takes words from that ring or peeks at them. Shift state, prefix
 * state, Alt-keypad number and ring all live in the guest's data area, so nothing is kept between
 * calls on the host side and a guest may change any of it.
 */
#include "board/bios.h"

#include "cpu/i386.h"
#include "lib/register_parts.h"
#include "board/keyboard.h"
#include "board/pic.h"
#include "board/system.h"

namespace {

// Translation of scan codes 00h-58h: unshifted, shifted and with Ctrl.
// Character keys give the character, the others the scan code to report;
// FFh is no key, so code 00h stores nothing.
constexpr uint8_t normal_table[0x59] = {
    0xFF, 0x1B, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x30, 0x2D, 0x3D, 0x08, 0x09,
    0x71, 0x77, 0x65, 0x72, 0x74, 0x79, 0x75, 0x69, 0x6F, 0x70, 0x5B, 0x5D, 0x0D, 0xFF, 0x61, 0x73,
    0x64, 0x66, 0x67, 0x68, 0x6A, 0x6B, 0x6C, 0x3B, 0x27, 0x60, 0xFF, 0x5C, 0x7A, 0x78, 0x63, 0x76,
    0x62, 0x6E, 0x6D, 0x2C, 0x2E, 0x2F, 0xFF, 0x2A, 0xFF, 0x20, 0xFF, 0x3B, 0x3C, 0x3D, 0x3E, 0x3F,
    0x40, 0x41, 0x42, 0x43, 0x44, 0xFF, 0xFF, 0x47, 0x48, 0x49, 0xFF, 0x4B, 0xFF, 0x4D, 0xFF, 0x4F,
    0x50, 0x51, 0x52, 0x53, 0xFF, 0xFF, 0x5C, 0x85, 0x86,
};
// Entries 47h-53h are the keypad's digits and signs, so int09() also uses this table for the
// keypad when Num Lock is in effect without Shift.
constexpr uint8_t shifted_table[0x59] = {
    0xFF, 0x1B, 0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28, 0x29, 0x5F, 0x2B, 0x08, 0x00,
    0x51, 0x57, 0x45, 0x52, 0x54, 0x59, 0x55, 0x49, 0x4F, 0x50, 0x7B, 0x7D, 0x0D, 0xFF, 0x41, 0x53,
    0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0x3A, 0x22, 0x7E, 0xFF, 0x7C, 0x5A, 0x58, 0x43, 0x56,
    0x42, 0x4E, 0x4D, 0x3C, 0x3E, 0x3F, 0xFF, 0x2A, 0xFF, 0x20, 0xFF, 0x54, 0x55, 0x56, 0x57, 0x58,
    0x59, 0x5A, 0x5B, 0x5C, 0x5D, 0xFF, 0xFF, 0x37, 0x38, 0x39, 0x2D, 0x34, 0x35, 0x36, 0x2B, 0x31,
    0x32, 0x33, 0x30, 0x2E, 0xFF, 0xFF, 0x7C, 0x87, 0x88,
};
// FFh marks combinations that give no key: Ctrl+1 becomes 02FFh, which store_translated() drops.
constexpr uint8_t ctrl_table[0x59] = {
    0xFF, 0x1B, 0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x1E, 0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 0xFF, 0x7F, 0x94,
    0x11, 0x17, 0x05, 0x12, 0x14, 0x19, 0x15, 0x09, 0x0F, 0x10, 0x1B, 0x1D, 0x0A, 0xFF, 0x01, 0x13,
    0x04, 0x06, 0x07, 0x08, 0x0A, 0x0B, 0x0C, 0xFF, 0xFF, 0xFF, 0xFF, 0x1C, 0x1A, 0x18, 0x03, 0x16,
    0x02, 0x0E, 0x0D, 0xFF, 0xFF, 0xFF, 0xFF, 0x96, 0xFF, 0x20, 0xFF, 0x5E, 0x5F, 0x60, 0x61, 0x62,
    0x63, 0x64, 0x65, 0x66, 0x67, 0xFF, 0xFF, 0x77, 0x8D, 0x84, 0x8E, 0x73, 0x8F, 0x74, 0x90, 0x75,
    0x91, 0x76, 0x92, 0x93, 0xFF, 0xFF, 0xFF, 0x89, 0x8A,
};

// Shift word F (0417h) and status word T (0496h).
constexpr uint16_t right_shift = 0x0001, left_shift = 0x0002, ctrl_down = 0x0004, alt_down = 0x0008;
constexpr uint16_t num_lock_on = 0x0020, caps_lock_on = 0x0040, sysreq_held = 0x0400, pause_active = 0x0800;
// The held bit of a toggle key is its toggle_mask() bit shifted up by 8: 80h for Insert becomes
// 8000h.
constexpr uint16_t insert_held = 0x8000;
constexpr uint16_t e1_pending = 0x0001, e0_pending = 0x0002;

// Offsets from 0400h. The head and tail words hold such offsets too, so they can be passed
// straight to bda_read16().
constexpr uint32_t shift_word = 0x17, alt_keypad = 0x19, head_word = 0x1A, tail_word = 0x1C;
constexpr uint32_t break_flag = 0x71, reset_flag = 0x72, start_word = 0x80, end_word = 0x82, status_word = 0x96;

uint8_t toggle_mask(uint8_t k)
{
    switch (k) {
    case 0x52: return 0x80;
    case 0x3A: return 0x40;
    case 0x45: return 0x20;
    case 0x46: return 0x10;
    default: return 0;
    }
}

// The bits of the shift word's low byte. For Alt and Ctrl, the bit shifted up by 6 records the
// left key in the shift word, and the same bit in the status word records the right one.
uint8_t modifier_mask(uint8_t k)
{
    switch (k) {
    case 0x38: return 0x08;
    case 0x1D: return 0x04;
    case 0x2A: return 0x02;
    case 0x36: return 0x01;
    default: return 0;
    }
}

bool is_letter(uint8_t k) { return (k >= 0x10 && k <= 0x19) || (k >= 0x1E && k <= 0x26) || (k >= 0x2C && k <= 0x32); }

// The digit of an Alt-keypad key, or -1.
int keypad_digit(uint8_t k)
{
    switch (k) {
    case 0x47: return 7;
    case 0x48: return 8;
    case 0x49: return 9;
    case 0x4B: return 4;
    case 0x4C: return 5;
    case 0x4D: return 6;
    case 0x4F: return 1;
    case 0x50: return 2;
    case 0x51: return 3;
    case 0x52: return 0;
    default: return -1;
    }
}

// One scan-code byte's effect: the key word to store, if any.
struct translation_t {
    bool store = false;
    uint16_t key = 0;
    // Finishing clears the prefix bits; the prefix bytes and the pause
    // sequence keep them.
    bool clear_prefix = true;
};

} // namespace

// Works on copies of the shift word (f) and status word (t) and writes both back at the end, so
// each path through the translation has to change the copies and not the data area's words.
void bios_t::int09()
{
    uint16_t f = bda_read16(shift_word);
    uint16_t t = bda_read16(status_word);
    const uint8_t b = system.keyboard->take_data();
    system.pic->end_of_interrupt(1);

    translation_t result;
    const uint8_t k = b & 0x7F;
    const bool release = b & 0x80;
    const bool e0 = t & e0_pending;
    const bool shift = f & (right_shift | left_shift);
    // Shift reverses Num Lock: either one alone makes the keypad type digits, both together give
    // cursor keys again.
    const bool num_pad = bool(f & num_lock_on) != shift;
    // character() puts the table value in the low byte, scan() in the high byte. Keypad Enter
    // (E0h, 1Ch) gives E00Dh by the first; the Up key gives 4800h by the second, or 48E0h after an
    // E0h prefix. Both index by k, which must be at most 58h.
    auto character = [&](const uint8_t* table) { return uint16_t((e0 ? 0xE0 : k) << 8 | table[k]); };
    auto scan = [&](const uint8_t* table) { return uint16_t(table[k] << 8 | (e0 ? 0xE0 : 0x00)); };
    auto key = [&](uint16_t word) {
        result.store = true;
        result.key = word;
    };

    // A lambda, so that a return ends the translation but still reaches the store and the
    // write-back below.
    [&] {
        if (b == 0xE1 || b == 0xE0) {
            t |= b == 0xE1 ? 0x0011 : 0x0012;
            result.clear_prefix = false;
            return;
        }
        if (e0) {
            // Keyboards send E0h-prefixed Shift codes around some grey keys. They are no real
            // Shift presses and must not touch the shift bits.
            if (k == 0x2A || k == 0x36)
                return;
        } else if (t & e1_pending) {
            // In E1 1D 45 E1 9D C5 the prefix has to outlive 1Dh, or 45h would be taken for Num
            // Lock. C5h reaches the end of this branch and clears it.
            result.clear_prefix = false;
            if (k == 0x1D || k == 0x2A || k == 0x36 || k == 0x38)
                return;
            if (b == 0x45) {
                f &= ~pause_active;
                return;
            }
            result.clear_prefix = true;
            return;
        } else if (k == 0x54) {
            result.clear_prefix = false;
            if (release) {
                f &= ~sysreq_held;
            } else if (f & sysreq_held) {
                result.clear_prefix = true;
            } else {
                f |= sysreq_held;
            }
            return;
        }

        const uint16_t toggle = toggle_mask(k);
        const uint16_t modifier = modifier_mask(k);
        const bool alt_or_ctrl = k == 0x38 || k == 0x1D;
        if (release && toggle) {
            // Only the held bit goes; the toggle's state changes on a press.
            f &= ~(toggle << 8);
            return;
        }
        if (release && modifier) {
            f &= ~modifier;
            if (alt_or_ctrl) {
                if (e0)
                    t &= ~modifier;
                else
                    f &= ~(modifier << 6);
                // The common bit comes back if the other key of the pair is still down: with both
                // Alt keys held, releasing the left one clears 0200h, but 08h in t sets 08h in f
                // again.
                f |= ((f >> 6) | t) & (ctrl_down | alt_down);
            }
            if (k == 0x38) {
                const uint8_t accumulated = bda_read8(alt_keypad);
                bda_write8(alt_keypad, 0);
                // Alt with keypad 6 and 5 stores 0041h. The FFh check is off so that Alt+255 can
                // be typed, and a number of 0 stores nothing.
                if (accumulated)
                    store_translated(accumulated, false);
            }
            return;
        }
        if (modifier) {
            f |= modifier;
            if (alt_or_ctrl) {
                if (e0)
                    t |= modifier;
                else
                    f |= modifier << 6;
            }
            return;
        }
        // With Ctrl down the toggle keys are left to the Ctrl branch, where E0h 46h is Ctrl+Break.
        if (toggle && !(f & ctrl_down)) {
            if (k == 0x52) {
                // The two empty branches fall through to the code below: with Alt, Insert is the
                // keypad digit 0, and with the keypad typing digits it is the character "0".
                if (f & alt_down) {
                } else if (!e0 && num_pad) {
                } else if (f & insert_held) {
                    // A repeat while the key is held neither flips the insert state nor stores
                    // another word.
                    return;
                } else {
                    f ^= 0x0080;
                    f |= insert_held;
                    key(scan(normal_table));
                    return;
                }
            } else {
                // Auto-repeat sends further presses; without this test each would flip the toggle
                // back.
                if (f & (toggle << 8))
                    return;
                f |= toggle << 8;
                f ^= toggle;
                return;
            }
        }

        if (release)
            return;
        // The key that ends a pause is swallowed.
        if ((f & pause_active) && k != 0x45) {
            f &= ~pause_active;
            return;
        }
        // Keeps k inside the 59h entries of the tables.
        if (k > 0x58)
            return;
        // While SysReq is held, Alt does not select this branch and keys go on to the Ctrl and
        // plain cases.
        if ((f & alt_down) && !(f & sysreq_held)) {
            if ((f & ctrl_down) && k == 0x53) {
                bda_write16(reset_flag, 0x1234);
                return;
            }
            if (k == 0x0F)
                return key(0xA500);
            if (k == 0x39)
                return key(0x3920);
            if (k == 0x4A || k == 0x4E)
                return key(uint16_t(k << 8 | 0xF0));
            const int digit = keypad_digit(k);
            if (digit >= 0) {
                if (e0)
                    return key(uint16_t(k << 8 | 0x8000));
                // The number is kept modulo 256: the digits 3, 0, 0 leave 300 - 256 = 44.
                bda_write8(alt_keypad, uint8_t(bda_read8(alt_keypad) * 10 + digit));
                return;
            }
            // Another key pressed with Alt abandons the number typed so far.
            bda_write8(alt_keypad, 0);
            if (is_letter(k))
                return key(uint16_t(k << 8));
            if (k < 0x02)
                return key(uint16_t(k << 8 | 0xF0));
            // The digit row moves up to scan codes of its own: Alt+1 (02h) gives 7800h.
            if (k <= 0x0D)
                return key(uint16_t((k << 8) + 0x7600));
            if (k >= 0x57)
                return key(uint16_t((k << 8) + 0x3400));
            if (e0) {
                if (k == 0x1C)
                    return key(0xA600);
                if (k == 0x53)
                    return key(uint16_t(k << 8 | 0x8000));
                if (k == 0x35)
                    return key(0xA400);
                return;
            }
            if (k < 0x3B)
                return key(uint16_t(k << 8 | 0xF0));
            if (k > 0x44)
                return;
            // F1 (3Bh) gives 6800h and F10 (44h) 7100h.
            return key(uint16_t((k << 8) + 0x2D00));
        }
        if (f & ctrl_down) {
            if (e0 && k == 0x46) {
                // Empties the ring first, so the 0000h stored after the translation is the only
                // word left in it.
                bda_write16(tail_word, bda_read16(head_word));
                bda_write8(break_flag, 0x80);
                return key(0x0000);
            }
            if (k == 0x0F)
                return key(scan(ctrl_table));
            if (k == 0x37)
                return key(e0 ? 0x7200 : scan(ctrl_table));
            if (e0 && k == 0x35)
                return key(0x9500);
            // From 3Bh on the table holds scan codes, below it characters: Ctrl+F1 gives 5E00h,
            // Ctrl+C 2E03h.
            if (k >= 0x3B)
                return key(scan(ctrl_table));
            return key(character(ctrl_table));
        }
        if (k == 0x37) {
            if (!e0)
                key(character(normal_table));
            return;
        }
        if (k <= 0x3A) {
            // Tested before Shift is looked at, so keypad "/" never becomes "?".
            if (e0 && k == 0x35)
                return key(character(normal_table));
            // Caps Lock reverses Shift for letters only; with both, a letter is lower case.
            if (is_letter(k) && (f & caps_lock_on))
                return key(character(shift ? normal_table : shifted_table));
            return key(character(shift ? shifted_table : normal_table));
        }
        if (k >= 0x45 && k <= 0x53) {
            if (k == 0x4A || k == 0x4E)
                return key(character(shifted_table));
            // With an E0h prefix it is a grey cursor key, which Num Lock does not affect.
            if (!e0 && num_pad)
                return key(character(shifted_table));
            if (k == 0x4C)
                return key(uint16_t(k << 8 | 0xF0));
            return key(scan(normal_table));
        }
        return key(shift ? scan(shifted_table) : scan(normal_table));
    }();

    if (result.store)
        store_translated(result.key, true);
    // A prefix applies to one following byte, so bits 0 and 1 are dropped once that byte is done.
    if (result.clear_prefix)
        t &= 0xFFFC;
    bda_write16(shift_word, f);
    bda_write16(status_word, t);
}

// The buffer's bounds are the words at 0480h and 0482h for every reader and
// writer alike, so a buffer a program moved is read where it is written.
uint16_t bios_t::ring_next(uint16_t offset)
{
    offset = uint16_t(offset + 2);
    // With the default bounds, 003Ch is followed by 001Eh. Only an exact match with the end wraps,
    // so an offset outside the bounds runs on through the segment.
    return offset == bda_read16(end_word) ? bda_read16(start_word) : offset;
}

// The slots of one turn of the ring from its start: every offset of the
// start's parity when the turn never meets the end.
uint32_t bios_t::ring_slots()
{
    const uint16_t span = uint16_t(bda_read16(end_word) - bda_read16(start_word));
    // The default bounds give (3Eh - 1Eh) / 2 = 16. An empty or odd span is never met by steps of
    // 2, leaving 65536 / 2 offsets.
    return span != 0 && span % 2 == 0 ? span / 2u : 0x8000u;
}

void bios_t::store_translated(uint16_t key, bool check)
{
    // Either byte may carry the tables' FFh, depending on whether character() or scan() built the
    // word.
    if (check && ((key & 0xFF) == 0xFF || (key >> 8) == 0xFF))
        return;
    key_store(key);
}

bool bios_t::key_available() { return bda_read16(head_word) != bda_read16(tail_word); }

// A stored key word can itself be 0, as after Ctrl+Break, so a caller that must tell the two apart
// asks key_available() first.
uint16_t bios_t::key_read(bool remove)
{
    const uint16_t head = bda_read16(head_word);
    if (head == bda_read16(tail_word))
        return 0;
    const uint16_t key = bda_read16(head);
    if (remove)
        bda_write16(head_word, ring_next(head));
    return key;
}

// The standard functions hand out what an 84-key AT keyboard could have
// sent: a grey duplicate key comes back as its keypad twin, AL = 00h in
// place of E0h, so a program's test for an extended key (AL = 0) sees it;
// keypad Enter and keypad "/", stored with scan code E0h, come back with
// the scan codes of Enter (1Ch) and "/" (35h), so a program testing for
// scan 1Ch sees Enter; F11 and F12, in every shift state, are taken from
// the buffer and skipped, each slot of the ring at most once, as a forged
// head and tail may never meet. A key word 00E0h is the character E0h typed
// on the keypad and stays.
std::optional<uint16_t> bios_t::standard_key_read(bool remove)
{
    for (uint32_t passed = 0, slots = ring_slots(); passed < slots && key_available(); ++passed) {
        uint16_t key = key_read(false);
        const uint8_t scan = uint8_t(key >> 8);
        if (scan >= 0x85 && scan <= 0x8C && (key & 0xFF) == 0) {
            // Removed even when the caller only peeks, or the word would hide the keys behind it.
            key_read(true);
            continue;
        }
        if ((key & 0xFF) == 0xE0 && scan != 0)
            key &= 0xFF00;
        else if (scan == 0xE0) {
            const uint8_t character = uint8_t(key);
            key = uint16_t((character == 0x0D || character == 0x0A ? 0x1C : 0x35) << 8 | character);
        }
        if (remove)
            key_read(true);
        return key;
    }
    return std::nullopt;
}

bool bios_t::key_store(uint16_t key)
{
    const uint16_t tail = bda_read16(tail_word);
    const uint16_t next = ring_next(tail);
    // One slot stays free, as a full ring would otherwise look empty: 16 slots hold 15 words. A
    // key that finds no room is lost.
    if (next == bda_read16(head_word))
        return false;
    bda_write16(tail, key);
    bda_write16(tail_word, next);
    return true;
}

void bios_t::int16()
{
    i386::i386_t& cpu = *system.cpu;
    uint32_t& eax = cpu.regs[i386::EAX];
    const uint8_t function = uint8_t(eax >> 8);
    constexpr uint16_t zf = 0x40, sf = 0x80;
    switch (function) {
    case 0x00: {
        const std::optional<uint16_t> key = standard_key_read(true);
        if (!key) {
            // Run the hook again once the keyboard interrupt has come in.
            cpu.eip -= 4;
            // The INT cleared the interrupt flag; unless it is set again, the keyboard interrupt
            // awaited here could not come in. EAX is untouched, so the hook, four bytes back, runs
            // the same function again.
            cpu.flags_sys |= 0x200;
            system.raise_idle_request(3);
            return;
        }
        zul::set_low_word(eax, *key);
        set_frame_flag(zf, true);
        break;
    }
    case 0x01: {
        const std::optional<uint16_t> key = standard_key_read(false);
        if (key)
            zul::set_low_word(eax, *key);
        // ZF set means no key, and AX then keeps its old value.
        set_frame_flag(zf, !key);
        break;
    }
    case 0x02:
        zul::set_low_byte(eax, bda_read8(shift_word));
        break;
    case 0x05:
        // Stores CX as it is, without the FFh check; AL = 1 reports a full ring.
        zul::set_low_byte(eax, key_store(uint16_t(cpu.regs[i386::ECX])) ? 0x00 : 0x01);
        break;
    case 0x12:
        zul::set_low_word(eax, bda_read16(shift_word));
        break;
    default:
        system.fatal_error("Unimplemented INT 16h, AH=%02Xh", function);
    }
    set_frame_flag(sf, false);
}
