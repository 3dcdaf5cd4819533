// The debug recorders (address history, visited-code counters, step hooks)
// and the texts built on them: disassembled lines, history entries,
// register dumps and the visited-code listing. The texts run from fatal
// error paths, so they read guest memory without side effects and can
// neither fault nor recurse into the machine's error handling.

#include <algorithm>
#include <bit>
#include <cstring>

#include "cpu/disassembler.h"
#include "cpu/guarded_access.h"
#include "cpu/i386.h"
#include "lib/exception.h"

namespace i386 {

namespace {

// The bits of debug_mode may be combined, but refill gives visited or history its own stub only
// when it is the sole bit set.
constexpr uint32_t debug_history = 1, debug_visited = 2, debug_snapshots = 4, debug_step_count = 8, debug_step = 16;
constexpr size_t hits_column = 50;

} // namespace

// Returns how many bytes were read before the first page that could not be, so callers may use
// only that many bytes of destination.
uint32_t i386_t::peek_code(uint32_t linear, uint8_t* destination, uint32_t size)
{
    uint32_t done = 0;
    while (done < size) {
        const uint32_t address = linear + done;
        // A chunk ends at the 4 KiB page boundary, because the next page may map elsewhere: 16
        // bytes at 1FFAh are read as 6 and 10.
        const uint32_t chunk = std::min(size - done, 0x1000 - (address & 0xFFF));
        if (flat) {
            // The guest space is a reservation with holes.
            if (!try_read(*this, address, destination + done, chunk))
                return done;
            done += chunk;
            continue;
        }
        uint64_t entry = tlb[address >> 12];
        if (entry == tlb_empty) {
            // A private walk: nothing is filled or recorded.
            uint32_t physical = address;
            if (cr[0] & 0x80000000) {
                const uint64_t directory = phys_map[cr[3] >> 12];
                if (directory & page_handler_bit)
                    return done;
                uint32_t pde;
                std::memcpy(&pde, host_page(directory) + 4 * (address >> 22), 4);
                if (!(pde & 1))
                    return done;
                // A 4 MiB page has no second table. Directory entry 00C00083h and address
                // 12345678h give page 00F45000h; the low 12 bits are left out because phys_map is
                // indexed by page.
                if (pde & 0x80) {
                    physical = (pde & 0xFFC00000) | (address & 0x3FF000);
                } else {
                    const uint64_t table = phys_map[pde >> 12];
                    if (table & page_handler_bit)
                        return done;
                    uint32_t pte;
                    std::memcpy(&pte, host_page(table) + 4 * ((address >> 12) & 0x3FF), 4);
                    if (!(pte & 1))
                        return done;
                    physical = pte & 0xFFFFF000;
                }
            }
            entry = phys_map[physical >> 12];
        }
        // A page served by a handler is not read, as running the handler could have side effects,
        // so the peek ends there.
        if (entry & page_handler_bit)
            return done;
        std::memcpy(destination + done, host_page(entry) + (address & 0xFFF), chunk);
        done += chunk;
    }
    return done;
}

// Gives twelve characters, with a dash for a clear flag and IOPL as a digit after N: 246h reads
// ---0--I-Z-P-.
zul::string_t<char> i386_t::flags_string(uint32_t eflags)
{
    zul::string_t<char> text;
    const auto flag = [&](unsigned bit, char letter) { text += (eflags >> bit) & 1 ? letter : '-'; };
    flag(17, 'V');
    flag(16, 'R');
    flag(14, 'N');
    text += char('0' + ((eflags >> 12) & 3));
    flag(11, 'O');
    flag(10, 'D');
    flag(9, 'I');
    flag(7, 'S');
    flag(6, 'Z');
    flag(4, 'A');
    flag(2, 'P');
    flag(0, 'C');
    return text;
}

zul::string_t<char> i386_t::disassemble_line(uint32_t& address, unsigned width, bool show_bytes)
{
    zul::string_t<char> line;
    line.format("%08x: ", address);
    uint8_t bytes[16];
    // An x86 instruction is at most 15 bytes long, so 16 suffice. Next to unreadable memory the
    // buffer is shorter, and decoding past its end leads to the error branch.
    const uint32_t readable = peek_code(address, bytes, sizeof bytes);
    zul::safe_buffer_t code(bytes, readable);
    zul::string_t<char> text;
    try {
        i386_disasm_t::disassemble(text, code, width == 16 ? address & 0xFFFF : address, width == 32 ? 0x30 : 0);
    } catch (const zul::safe_buffer_error_t&) {
        line += "(error)";
        // One byte is skipped so that the loop in dump_visited still advances over bytes that
        // cannot be decoded.
        address += 1;
        return line;
    }
    const uint32_t length = uint32_t(code.position());
    if (show_bytes) {
        const uint32_t shown = std::min<uint32_t>(length, 8);
        for (uint32_t i = 0; i < shown; i++)
            line.append_format("%02x", bytes[i]);
        line.append(2 * (8 - shown) + 1, ' ');
    }
    line += text;
    // Bit 0 of a counter is the code width and the bits above it the hit count, so 7 means 3 hits
    // in 32-bit code. With no counters mapped size() is 0, which keeps the index away from the
    // null array.
    if (address < visited.size() && visited[address] >= 2) {
        if (line.size() < hits_column)
            line.append(hits_column - line.size(), ' ');
        line.append_format("[%u hits]", visited[address] / 2);
    }
    address += length;
    return line;
}

zul::string_t<char> i386_t::history_string(uint32_t age)
{
    if (history_snapshots.size() > age) {
        const i386_registers_t& snapshot =
            history_snapshots[(history_index - 1 - age) & uint32_t(history_snapshots.size() - 1)];
        return dump_registers(snapshot, snapshot.eip);
    }
    if (history_eips.size() > age) {
        // The ring size is a power of two, so the mask also wraps below zero: with 8 entries,
        // index 0 and age 0 give slot 7. Bit 31 of the entry is the code width, the rest the
        // linear address.
        const uint32_t entry = history_eips[(history_index - 1 - age) & uint32_t(history_eips.size() - 1)];
        uint32_t address = entry & 0x7FFFFFFF;
        zul::string_t<char> line = disassemble_line(address, (entry >> 31) ? 32 : 16, true);
        line += '\n';
        return line;
    }
    return {};
}

// The opcode at the instruction pointer decides which registers are shown: x87 for D8h to DFh, MMX
// for 0Fh followed by 60h to 7Fh or D0h and up, else the general set. The code bytes come from
// memory as it is now, even when r is an old snapshot.
zul::string_t<char> i386_t::dump_registers(const i386_registers_t& r, uint32_t instruction_pointer)
{
    const uint32_t eflags = r.get_eflags();
    const bool code32 = (r.cr[0] & 1) && !(eflags & 0x20000) && (r.seg[CS].raw_hi & 0x400000);
    uint32_t linear = r.seg[CS].base + (code32 ? instruction_pointer : instruction_pointer & 0xFFFF);
    uint8_t opcode[2] = {};
    const bool readable = peek_code(linear, opcode, 2) == 2;
    zul::string_t<char> text;
    if (readable && opcode[0] >= 0xD8 && opcode[0] <= 0xDF) {
        // TOP is held outside fpu_sw and goes back into bits 11 to 13; a top of 6 adds 3000h.
        text.format("  CW=%04X SW=%04X", r.fpu_cw, r.fpu_sw | (r.fpu_top & 7) << 11);
        for (unsigned i = 0; i < 8; i++) {
            // ST registers count from the top: with fpu_top 6, ST3 is slot 1. An empty one leaves
            // 18 blanks, the width of a printed value, so the columns line up.
            const unsigned slot = (r.fpu_top + i) & 7;
            if (r.fpu_tag(slot) != 3)
                text.append_format(" ST%u=%+13.8g", i, r.fpu_st[slot]);
            else
                text.append(18, ' ');
        }
        text += ' ';
    } else if (readable && opcode[0] == 0x0F &&
               ((opcode[1] >= 0x60 && opcode[1] <= 0x7F) || opcode[1] >= 0xD0)) {
        text += "  ";
        for (unsigned i = 0; i < 8; i++) {
            const uint64_t bits = std::bit_cast<uint64_t>(r.fpu_st[i]);
            text.append_format(" MM%u=%08X%08X", i, uint32_t(bits >> 32), uint32_t(bits));
        }
        text += ' ';
    } else {
        text.format("EAX=%08X EBX=%08X ECX=%08X EDX=%08X ESI=%08X EDI=%08X EBP=%08X ESP=%04X:%08X FLAGS=%s "
                    "DS=%04X ES=%04X FS=%04X GS=%04X %04X:",
                    r.regs[EAX], r.regs[EBX], r.regs[ECX], r.regs[EDX], r.regs[ESI], r.regs[EDI], r.regs[EBP],
                    r.seg[SS].selector, r.regs[ESP], flags_string(eflags).c_str(), r.seg[DS].selector,
                    r.seg[ES].selector, r.seg[FS].selector, r.seg[GS].selector, r.seg[CS].selector);
    }
    text += disassemble_line(linear, code32 ? 32 : 16, true);
    text += '\n';
    return text;
}

// Lists runs of executed code, each closed by a line of two dashes. A run ends where the next
// address has no count or where the code width changes.
void i386_t::dump_visited(zul::file_interface_t& file)
{
    const auto write = [&](const zul::string_t<char>& text) {
        file.write(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
    };
    uint32_t address = visited.next_used(0);
    while (address < visited_counters_t::address_limit) {
        const uint32_t width_bit = visited[address] & 1;
        // The first address is known to be counted, so the test follows the line. It checks the
        // limit before indexing, because the last instruction may end beyond the counters.
        do {
            zul::string_t<char> line = disassemble_line(address, width_bit ? 32 : 16, true);
            line += '\n';
            write(line);
        } while (address < visited_counters_t::address_limit && visited[address] != 0 &&
                 (visited[address] & 1) == width_bit);
        write(zul::string_t<char>("--\n"));
        address = visited.next_used(address);
    }
}

namespace {

// Points the debug tables at the stubs the mode calls for and switches
// between debug and normal tables when the mode turns on or off.
void refill(i386_t& cpu, uint32_t previous_mode)
{
    if (cpu.debug_mode == debug_visited) {
        cpu.debug_buffer = cpu.visited.data();
        cpu.debug_count = cpu.visited.size();
        cpu.fill_debug_tables(i386_t::debug_stub_t::visited);
    } else if (cpu.debug_mode == debug_history && !cpu.history_eips.empty()) {
        cpu.debug_buffer = cpu.history_eips.data();
        // This is the ring's index mask, not a count as above: 1024 entries give 1023.
        cpu.debug_count = uint32_t(cpu.history_eips.size() - 1);
        cpu.fill_debug_tables(i386_t::debug_stub_t::history);
    } else if (cpu.debug_mode != 0) {
        // Includes an address history without a ring (a mode word set
        // directly), whose stub would write through a null buffer.
        cpu.fill_debug_tables(i386_t::debug_stub_t::step);
    } else if (previous_mode != 0) {
        cpu.select_handler_table();
    }
}

} // namespace

// Entries are rounded up to a power of two, as the index masks require (1000 becomes 1024), and 0
// switches recording off. Only one ring is kept; swapping the other with an empty vector frees its
// storage, which resize(0) would not.
void i386_t::set_history_mode(uint32_t entries, bool snapshots)
{
    const uint32_t previous = debug_mode;
    const size_t size = entries ? std::bit_ceil(size_t(entries)) : 0;
    if (snapshots) {
        history_snapshots.resize(size);
        std::vector<uint32_t>().swap(history_eips);
    } else {
        history_eips.resize(size);
        std::vector<i386_registers_t>().swap(history_snapshots);
    }
    debug_mode &= ~(debug_history | debug_snapshots);
    if (size)
        debug_mode |= snapshots ? debug_snapshots : debug_history;
    // This must follow the resize, because debug_buffer has to point at the ring's new storage.
    refill(*this, previous);
}

void i386_t::set_visited_mode(bool on)
{
    if (on != visited.empty())
        return;
    const uint32_t previous = debug_mode;
    if (on) {
        visited.allocate();
        debug_mode |= debug_visited;
    } else {
        // The debug tables may still use the visited stub until refill runs, so no guest code may
        // execute in between.
        visited.release();
        debug_mode &= ~debug_visited;
    }
    refill(*this, previous);
}

void i386_t::set_step_count(bool on, uint64_t limit)
{
    const uint32_t previous = debug_mode;
    // A limit of 0 means none and is stored as the largest 64-bit value.
    step_limit = on ? (limit ? limit : ~uint64_t(0)) : 0;
    debug_mode = on ? debug_mode | debug_step_count : debug_mode & ~debug_step_count;
    refill(*this, previous);
}

void i386_t::set_debug_step(bool on)
{
    const uint32_t previous = debug_mode;
    step_counter = 0;
    debug_mode = on ? debug_mode | debug_step : debug_mode & ~debug_step;
    refill(*this, previous);
}

void i386_t::set_debug_mode(uint32_t mode)
{
    const uint32_t previous = debug_mode;
    debug_mode = mode;
    refill(*this, previous);
}

} // namespace i386
