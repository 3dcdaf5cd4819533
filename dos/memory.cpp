// The memory control block chain. It lives only in guest memory: every
// routine walks it from its first block, so what a program writes into a
// control block is what the kernel sees next.

#include "dos/dos.h"

#include "cpu/i386.h"
#include "dos/guest_registers.h"
#include "lib/exception.h"
#include "board/system.h"

namespace {

// A middle block is followed by another control block; the last one ends the chain, so whichever
// block comes to lie at the end has to carry that signature.
constexpr uint8_t middle = 'M', last = 'Z';

bool valid_signature(uint8_t signature) { return signature == middle || signature == last; }

} // namespace

using namespace dos_registers;

// A chain cannot hold more blocks than there are paragraphs below 1 MiB: a
// walk that passes that count has come back to a block it passed, and a
// chain that closes on itself is as corrupt as a bad signature.
template <typename visit_t>
void dos_t::walk_memory_chain(visit_t&& visit)
{
    constexpr uint32_t most_blocks = 0x10000;
    uint16_t block = first_mcb;
    for (uint32_t count = 0; count < most_blocks; ++count) {
        const uint8_t signature = peek8(block * 16u);
        if (!valid_signature(signature))
            break;
        // The size leaves out the control block's own paragraph, hence the 1: a block at 0100h
        // with 20h paragraphs is followed by one at 0121h.
        const uint16_t next = uint16_t(block + 1 + peek16(block * 16u + 3));
        // Signature and next are read before the visitor runs, so a visitor may rewrite control
        // blocks it has passed without derailing the walk. Returning false ends the walk early and
        // is no error.
        if (!visit(block, signature, next) || signature == last)
            return;
        block = next;
    }
    system.fatal_error("Corrupt memory block list");
}

void dos_t::check_memory_chain()
{
    if (memory_log->level < 2)
        return;
    walk_memory_chain([](uint16_t, uint8_t, uint16_t) { return true; });
}

// First fit: takes the lowest free block of at least min paragraphs and uses up to max of it,
// where a max of 0 means exactly min. Returns the segment after the control block, or 0 when
// nothing fits. The largest size covers the whole chain only in that failing case, because the
// walk stops at the first fit.
uint16_t dos_t::allocate_memory(uint16_t min, uint16_t max, uint16_t* largest)
{
    if (max == 0)
        max = min;
    if (largest)
        *largest = 0;
    uint16_t block = 0;
    bool found = false;
    walk_memory_chain([&](uint16_t at, uint8_t, uint16_t) {
        const uint16_t owner = peek16(at * 16u + 1), size = peek16(at * 16u + 3);
        if (owner != 0)
            return true;
        if (largest && size > *largest)
            *largest = size;
        if (size < min)
            return true;
        block = at;
        found = true;
        return false;
    });
    if (!found)
        return 0;
    const uint8_t signature = peek8(block * 16u);
    const uint16_t size = peek16(block * 16u + 3);
    const uint16_t take = max < size ? max : size;
    // The surplus becomes a free block of its own, less one paragraph for its control block:
    // taking 40h of 100h leaves BFh. It inherits the old signature, so the end of the chain moves
    // to it if the split block was the last.
    if (max < size) {
        const uint16_t rest = uint16_t(block + 1 + take);
        poke8(block * 16u, middle);
        poke8(rest * 16u, signature);
        poke16(rest * 16u + 1, 0);
        poke16(rest * 16u + 3, uint16_t(size - take - 1));
    }
    // The owner is the PSP current at the call; free_owned_memory finds a program's blocks by this
    // word, and 0 marks a block as free.
    poke16(block * 16u + 1, current_psp);
    poke16(block * 16u + 3, take);
    check_memory_chain();
    return uint16_t(block + 1);
}

uint16_t dos_t::allocate_stub_block(const uint8_t* bytes, uint32_t length)
{
    const uint16_t segment = allocate_memory(uint16_t((length + 15) / 16), 0, nullptr);
    if (!segment)
        throw zul::string_exception_t("Out of memory allocating stub block, length %d", int(length));
    write_block(segment * 16u, bytes, length);
    return segment;
}

bool dos_t::free_memory(uint16_t segment)
{
    // The control block is the paragraph before the segment. Its signature is the only thing
    // checked; the owner is not compared.
    const uint32_t block = uint16_t(segment - 1) * 16u;
    if (!valid_signature(peek8(block)))
        return false;
    poke16(block + 1, 0);
    merge_free_blocks();
    return true;
}

void dos_t::free_owned_memory(uint16_t owner)
{
    // Blocks are only marked here and joined in a second pass, so that the walk runs over an
    // unchanged chain.
    walk_memory_chain([&](uint16_t block, uint8_t, uint16_t) {
        if (peek16(block * 16u + 1) == owner)
            poke16(block * 16u + 1, 0);
        return true;
    });
    merge_free_blocks();
}

void dos_t::merge_free_blocks()
{
    check_memory_chain();
    uint16_t previous = 0;
    bool previous_free = false;
    // The variable previous stays at the start of a run of free blocks, so three or more in a row
    // fold into one.
    walk_memory_chain([&](uint16_t block, uint8_t signature, uint16_t next) {
        const bool free = peek16(block * 16u + 1) == 0;
        if (previous_free && free) {
            // The joined block takes over the signature, which keeps the chain's end marked, and
            // reaches up to next. A free block at 0100h of 0Fh paragraphs and one at 0110h of 20h
            // give 131h - 100h - 1 = 30h, the absorbed control block included.
            poke8(previous * 16u, signature);
            poke16(previous * 16u + 3, uint16_t(next - previous - 1));
        } else {
            previous = block;
            previous_free = free;
        }
        return true;
    });
    check_memory_chain();
}

bool dos_t::int21_48_allocate_memory(i386::i386_t& cpu)
{
    uint16_t largest = 0;
    // A block of no paragraphs would hand out the free block's own control
    // block as the caller's memory: the least a caller gets is one.
    const uint16_t wanted = word(cpu, i386::EBX) ? word(cpu, i386::EBX) : 1;
    const uint16_t segment = allocate_memory(wanted, wanted, &largest);
    if (!segment) {
        // BX is changed only on failure, so a caller can ask for FFFFh paragraphs to learn the
        // largest free block.
        set_word(cpu, i386::EBX, largest);
        return fail(cpu, 8);
    }
    set_word(cpu, i386::EAX, segment);
    return true;
}

bool dos_t::int21_49_free_memory(i386::i386_t& cpu)
{
    const bool freed = free_memory(cpu.seg[i386::ES].selector);
    set_word(cpu, i386::EAX, freed ? 1 : 9);
    return freed;
}

bool dos_t::int21_4a_resize_memory(i386::i386_t& cpu)
{
    const uint16_t segment = cpu.seg[i386::ES].selector;
    const uint16_t control = uint16_t(segment - 1);
    const uint8_t signature = peek8(control * 16u);
    if (!valid_signature(signature))
        return fail(cpu, 9);
    const uint16_t wanted = word(cpu, i386::EBX) ? word(cpu, i386::EBX) : 0xFFFF;
    const uint16_t size = peek16(control * 16u + 3);
    auto refuse = [&cpu](uint16_t reachable) {
        set_word(cpu, i386::EBX, reachable);
        return fail(cpu, 8);
    };
    if (wanted == size)
        return true;
    if (wanted < size) {
        // Shrinking cuts off the end as a free block with the old signature: from 100h to 40h
        // leaves BFh and a control block. The merge then joins it to a free block that may follow.
        const uint16_t rest = uint16_t(segment + wanted);
        poke8(control * 16u, middle);
        poke16(control * 16u + 3, wanted);
        poke8(rest * 16u, signature);
        poke16(rest * 16u + 1, 0);
        poke16(rest * 16u + 3, uint16_t(size - wanted - 1));
        merge_free_blocks();
        return true;
    }
    // Growing needs a free block directly behind this one. A refusal changes no control block and
    // only reports in BX the size that can be reached.
    if (signature == last)
        return refuse(size);
    const uint16_t next = uint16_t(segment + size);
    const uint8_t next_signature = peek8(next * 16u);
    if (!valid_signature(next_signature))
        system.fatal_error("Corrupt memory list");
    if (peek16(next * 16u + 1) != 0)
        return refuse(size);
    // The neighbour's control block is gained as well: 10h paragraphs with 20h free behind them
    // can become 31h.
    const uint16_t available = uint16_t(size + 1 + peek16(next * 16u + 3));
    if (available < wanted)
        return refuse(available);
    poke16(control * 16u + 3, wanted);
    if (available == wanted) {
        // The neighbour is used up completely, so this block takes its place in the chain, and its
        // signature too in case it was the last.
        poke8(control * 16u, next_signature);
    } else {
        const uint16_t rest = uint16_t(segment + wanted);
        poke8(rest * 16u, next_signature);
        poke16(rest * 16u + 1, 0);
        poke16(rest * 16u + 3, uint16_t(available - wanted - 1));
    }
    check_memory_chain();
    return true;
}
