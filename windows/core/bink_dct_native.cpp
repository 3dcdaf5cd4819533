// The video library's reader of one block's DCT coefficients (stdcall,
// block and bit reader; RET 8). The coefficients arrive by bit planes: a
// 4-bit level count n, then n - 1 magnitude passes from level n - 1 down to
// 1 and a final pass at level 0. A pass walks a byte list of pending
// entries, each a coefficient index times 4 plus a mode:
//
//   mode 0  a group of 4 at the index, then 16 not yet split
//   mode 1  16 at the index, not yet split into groups of 4
//   mode 2  the group of 4 at the index
//   mode 3  the single coefficient at the index
//
// A set bit splits an entry or decodes it; a group's coefficient that reads
// a set bit is pushed below the list start as a mode-3 entry for the later
// passes. The decode runs on host copies of the reader, the list and the
// coefficients, so a stream word on a missing page faults before anything
// the caller sees has changed; the results and the routine's frame are
// written at the end, each slot with the value the routine leaves there.

#include "windows/core/code_patch_natives.h"

#include "cpu/guarded_access.h"
#include "cpu/host_memory.h"
#include "cpu/i386.h"

#include <cstring>

namespace windows {

namespace {

// Frame slots, as distances below ESP at entry.
enum frame_slot_t : uint32_t {
    saved_edi = 324,
    saved_esi = 320,
    saved_ebp = 316,
    saved_ebx = 312,
    current_slot = 308,  // the entry byte, then the coefficient index
    list_start_slot = 304,
    list_end_slot = 300,
    fetched_word_slot = 296,  // the last word a multi-bit read fetched
    position_slot = 292,      // the entry a magnitude pass is at
    top_bit_slot = 288,
    level_count_slot = 284,
    passes_slot = 280,
    coefficients_slot = 276,  // 64 words, entry 0 left alone
    reader_copy_slot = 144,
    list_slot = 64,
    // The list never reaches the 49 bytes under ESP.
    frame_top = 49,
};

// The list, kept as offsets from ESP - list_origin: it is pushed down to
// ESP - 124 at most and appended up to ESP - 49.
constexpr uint32_t list_origin = 128;
constexpr uint8_t initial_list[] = {0x10, 0x60, 0xB0, 0x07, 0x0B, 0x0F};

// Frame coefficient i goes to block entry scan[i]; pairs stay together.
constexpr uint8_t scan[64] = {
    0,  1,  8,  9,  2,  3,  10, 11, 4,  5,  12, 13, 6,  7,  14, 15, 20, 21, 28, 29, 22, 23,
    30, 31, 16, 17, 24, 25, 32, 33, 40, 41, 34, 35, 42, 43, 48, 49, 56, 57, 50, 51, 58, 59,
    18, 19, 26, 27, 36, 37, 44, 45, 38, 39, 46, 47, 52, 53, 60, 61, 54, 55, 62, 63,
};

// Guest instructions of the routine's path through a pass.
struct pass_costs_t {
    uint32_t pass;
    uint32_t empty_entry;
    uint32_t zero_bit;
    uint32_t mode[4];  // a set bit, by mode; a group's four decodes included
    uint32_t pushed;   // taken off per coefficient pushed instead of decoded
    uint32_t fourth_pushed;
    uint32_t negative;
};
constexpr pass_costs_t magnitude_costs{11, 8, 17, {176, 41, 174, 52}, 18, 19, 1};
constexpr pass_costs_t final_costs{0, 7, 16, {127, 38, 124, 38}, 6, 8, 0};
constexpr uint32_t fixed_cost = 122;
constexpr uint32_t level_count_word_cost = 7;
constexpr uint32_t magnitude_passes_cost = 5;
constexpr uint32_t final_pass_cost = 4;
constexpr uint32_t bit_word_cost = 1;
constexpr uint32_t bits_word_cost = 9;

class block_decoder_t {
public:
    block_decoder_t(i386::i386_t& cpu, uint8_t* memory, const uint8_t* reader)
        : cpu(cpu), memory(memory), stream(i386::load_host<32>(reader)), buffer(i386::load_host<32>(reader + 8)),
          count(i386::load_host<32>(reader + 12))
    {
        std::memcpy(list + list_start, initial_list, sizeof initial_list);
    }

    // The whole routine but its saves and stores; the cost of its path.
    uint32_t decode()
    {
        cost = fixed_cost;
        // The level count's word is not kept in the frame.
        level_count = uint8_t(bits(4, level_count_word_cost, false));
        top_bit = 1u << ((level_count - 1) & 31);
        if (level_count >= 2) {
            cost += magnitude_passes_cost;
            for (unsigned level = level_count - 1u; level >= 1; --level) {
                run_pass<false>(level);
                top_bit = (top_bit & 0xFFFF0000) | uint16_t(int16_t(top_bit) >> 1);
            }
        }
        if (level_count >= 1) {
            cost += final_pass_cost;
            run_pass<true>(0);
        }
        return cost;
    }

    // The frame slots, the reader and the block as the routine leaves them.
    void store(uint32_t esp, uint32_t reader_address, uint32_t block_address) const
    {
        const auto slot = [&](uint32_t below) { return memory + uint32_t(esp - below); };
        const auto list_address = [&](uint32_t offset) { return esp - list_origin + offset; };
        i386::store_host<32>(slot(saved_edi), cpu.regs[i386::EDI]);
        i386::store_host<32>(slot(saved_esi), cpu.regs[i386::ESI]);
        i386::store_host<32>(slot(saved_ebp), cpu.regs[i386::EBP]);
        i386::store_host<32>(slot(saved_ebx), cpu.regs[i386::EBX]);
        if (current_written)
            *slot(current_slot) = current;
        i386::store_host<32>(slot(list_start_slot), list_address(list_start));
        i386::store_host<32>(slot(list_end_slot), list_address(list_end));
        if (word_fetched)
            i386::store_host<32>(slot(fetched_word_slot), fetched_word);
        if (level_count >= 2) {
            i386::store_host<32>(slot(position_slot), list_address(position));
            i386::store_host<32>(slot(passes_slot), 0);
        }
        i386::store_host<32>(slot(top_bit_slot), top_bit);
        *slot(level_count_slot) = level_count;
        std::memcpy(slot(coefficients_slot) + 2, coefficients + 1, 63 * 2);
        uint8_t* const reader = memory + reader_address;
        i386::store_host<32>(slot(reader_copy_slot), i386::load_host<32>(reader + 4));
        std::memcpy(memory + list_address(list_start), list + list_start, list_end - list_start);

        i386::store_host<32>(reader, stream);
        i386::store_host<32>(reader + 8, buffer);
        i386::store_host<32>(reader + 12, count);
        uint8_t* const block = memory + block_address;
        for (unsigned index = 1; index < 64; ++index)
            i386::store_host<16>(block + 2 * scan[index], coefficients[index]);
    }

    uint32_t coefficient_pair(unsigned index) const
    {
        return coefficients[index] | uint32_t(coefficients[index + 1]) << 16;
    }

private:
    uint32_t fetch()
    {
        i386::check_guarded(cpu, stream, 4, false);
        const uint32_t word = i386::load_host<32>(memory + stream);
        stream += 4;
        return word;
    }

    uint32_t bit()
    {
        if (count != 0) {
            const uint32_t value = buffer & 1;
            buffer >>= 1;
            --count;
            return value;
        }
        cost += bit_word_cost;
        const uint32_t word = fetch();
        buffer = word >> 1;
        count = 31;
        return word & 1;
    }

    uint32_t bits(unsigned width, uint32_t word_cost, bool keep_word)
    {
        const uint32_t mask = (1u << width) - 1;
        if (count >= width) {
            const uint32_t value = buffer & mask;
            buffer >>= width;
            count -= width;
            return value;
        }
        cost += word_cost;
        const uint32_t word = fetch();
        if (keep_word) {
            fetched_word = word;
            word_fetched = true;
        }
        const uint32_t value = (buffer | word << count) & mask;
        buffer = word >> (width - count);
        count += 32 - width;
        return value;
    }

    template <bool final>
    void decode_value(unsigned index, unsigned level)
    {
        constexpr const pass_costs_t& costs = final ? final_costs : magnitude_costs;
        uint16_t value = final ? 1 : uint16_t(bits(level, bits_word_cost, true) | uint16_t(top_bit));
        if (bit()) {
            value = uint16_t(-value);
            cost += costs.negative;
        }
        coefficients[index] = value;
    }

    template <bool final>
    void run_group(unsigned index, unsigned level)
    {
        constexpr const pass_costs_t& costs = final ? final_costs : magnitude_costs;
        set_current(uint8_t(index));
        for (unsigned k = 0; k < 4; ++k, ++index) {
            if (bit()) {
                list[--list_start] = uint8_t(index * 4 + 3);
                cost -= k == 3 ? costs.fourth_pushed : costs.pushed;
            } else {
                decode_value<final>(index, level);
            }
            // The final pass keeps the index of its group's last coefficient.
            if (!final || k < 3)
                set_current(uint8_t(index + 1));
        }
    }

    template <bool final>
    void run_pass(unsigned level)
    {
        constexpr const pass_costs_t& costs = final ? final_costs : magnitude_costs;
        cost += costs.pass;
        uint32_t at = list_start;
        if (!final)
            position = at;
        // The end moves while the pass appends.
        while (at < list_end) {
            const uint8_t entry = list[at];
            const uint8_t index4 = entry & 0xFC;
            set_current(entry);
            bool advance = true;
            if (entry == 0) {
                cost += costs.empty_entry;
            } else if (!bit()) {
                cost += costs.zero_bit;
            } else {
                cost += costs.mode[entry & 3];
                switch (entry & 3) {
                case 0:  // the group now; the 16 after it become a mode-1 entry
                    list[at] = uint8_t(index4 + 0x11);
                    advance = false;
                    run_group<final>(entry >> 2, level);
                    break;
                case 1:  // split into four groups, the first examined again
                    list[at] = uint8_t(index4 + 2);
                    list[list_end] = uint8_t(index4 + 0x12);
                    list[list_end + 1] = uint8_t(index4 + 0x22);
                    list[list_end + 2] = uint8_t(index4 + 0x32);
                    list_end += 3;
                    advance = false;
                    break;
                case 2:
                    list[at] = 0;
                    run_group<final>(entry >> 2, level);
                    break;
                case 3:
                    set_current(uint8_t(entry >> 2));
                    decode_value<final>(entry >> 2, level);
                    list[at] = 0;
                    break;
                }
            }
            if (advance) {
                ++at;
                if (!final)
                    position = at;
            }
        }
    }

    void set_current(uint8_t value)
    {
        current = value;
        current_written = true;
    }

    i386::i386_t& cpu;
    uint8_t* memory;
    uint32_t stream, buffer, count;
    uint32_t fetched_word = 0;
    bool word_fetched = false;
    uint32_t cost = 0;
    uint8_t level_count = 0;
    uint32_t top_bit = 0;
    uint8_t current = 0;
    bool current_written = false;
    uint32_t position = 0;
    uint8_t list[list_origin] = {};
    uint32_t list_start = list_origin - list_slot;
    uint32_t list_end = list_origin - list_slot + sizeof initial_list;
    uint16_t coefficients[64] = {};
};

} // namespace

uint32_t native_bink_dct_coefficients(i386::i386_t& cpu, zul::logger_t*, uint8_t* memory)
{
    const uint32_t esp = cpu.regs[i386::ESP];
    i386::check_guarded(cpu, esp, 12, false);
    const uint32_t return_address = i386::load_host<32>(memory + esp);
    const uint32_t block = i386::load_host<32>(memory + esp + 4);
    const uint32_t reader = i386::load_host<32>(memory + esp + 8);
    i386::check_guarded(cpu, esp - saved_edi, saved_edi - frame_top, true);
    i386::check_guarded(cpu, block, 128, true);
    i386::check_guarded(cpu, reader, 16, true);

    block_decoder_t decoder(cpu, memory, memory + reader);
    const uint32_t cost = decoder.decode();
    decoder.store(esp, reader, block);
    cpu.regs[i386::EAX] = block;
    cpu.regs[i386::ECX] = decoder.coefficient_pair(62);
    cpu.regs[i386::EDX] = decoder.coefficient_pair(58);
    cpu.regs[i386::ESP] = esp + 12;
    cpu.eip = return_address;
    return cost;
}

} // namespace windows
