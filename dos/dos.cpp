/*
 * Sets up the guest-visible side of the DOS kernel, tears it down again, and gives the other
 * services their access to guest memory. A block of entry code and tables is assembled at compile
 * time. The constructor formats the memory chain, allocates that block from it and then points the
 * interrupt vectors into it, an order in which each step needs the one before. The destructor ends
 * the pending job before it stops the worker thread. The peek and poke methods take linear
 * addresses and are what the chain, the vectors and the string reader go through.
 */
#include "dos/dos.h"

#include "cpu/i386.h"
#include "fs/filesystem_collection.h"
#include "game/system_config.h"
#include "game/system_desc.h"
#include "lib/exception.h"
#include "board/system.h"

#include <cstring>

namespace {

// The kernel's block of guest code and data: its PSP area, the interrupt
// entries, the InDOS byte, the media bytes, the list of lists, the
// expanded-memory device header and the drive parameter blocks of A: and C:.
constexpr std::array<uint8_t, dos_t::stub_size> stub_template = [] {
    // Bytes not put below stay zero. This is evaluated at compile time, so a byte past stub_size
    // stops the build; the last block ends at 240h + 32 = 260h, exactly 608.
    std::array<uint8_t, dos_t::stub_size> stub{};
    auto put = [&stub](unsigned at, std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            stub[at++] = b;
    };
    put(0x100, {0xB8, 0x00, 0x4C, 0xEB, 0x0B});
    // The constructor's vector table repeats the offsets of these entries, this one through
    // int21_entry, so moving an entry means changing both places.
    put(0x110, {0x2E, 0xC6, 0x06, 0x2F, 0x01, 0x01, 0xFB, 0x0F, 0x0B, 0x21, 0x00,
                0x2E, 0xC6, 0x06, 0x2F, 0x01, 0x00, 0xCF});
    put(0x130, {0x0F, 0x0B, 0x22, 0x00});
    put(0x140, {0xB8, 0x01, 0x4C, 0xCD, 0x21});
    put(0x150, {0x0F, 0x0B, 0x24, 0x00});
    put(0x160, {0xCF});
    put(0x170, {0x0F, 0x0B, 0x2E, 0x00});
    put(0x180, {0x0F, 0x0B, 0x2F, 0x00, 0xCF});
    // Each byte holds F0h plus its own index, which lets the allocation service return a pointer
    // to a media byte: offset 19Dh holds FDh.
    for (unsigned k = 0; k < 16; ++k)
        stub[0x190 + k] = uint8_t(0xF0 + k);
    put(0x1AE, {0x00, 0x08});
    put(0x1B0 + 0x10, {0x00, 0x08});
    put(0x1B0 + 0x1E, {0x05, 0x00});
    put(0x1B0 + 0x21, {0x44});
    put(0x1B0 + 0x43, {0x03});
    put(0x200, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 'E', 'M', 'M', 'X', 'X', 'X', 'X', '0'});
    put(0x218, {0x0F, 0x0B, 0x67, 0x00, 0xCF});
    put(0x220, {0x00, 0x00, 0x00, 0x02, 0x01, 0x01, 0x01, 0x00, 0x02, 0x70, 0x00, 0x0C, 0x00, 0x63, 0x01, 0x02,
                0x05, 0x00, 0x34, 0x12, 0x34, 0x12, 0xFD, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF});
    put(0x240, {0x02, 0x02, 0x00, 0x02, 0x03, 0x02, 0x01, 0x00, 0x02, 0x00, 0x20, 0x73, 0x00, 0x28, 0xA6, 0x29,
                0x53, 0x00, 0x34, 0x12, 0x34, 0x12, 0xF8, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF});
    return stub;
}();

} // namespace

dos_t::dos_t(system_t& machine)
    : system(machine),
      log(machine.logger("dos")),
      stdout_log(machine.logger("stdout")),
      async_log(machine.logger("dos-async")),
      memory_log(machine.logger("dos-memory")),
      emms_log(machine.logger("emms"))
{
    for (unsigned drive = 0; drive < 4; ++drive) {
        const char root[] = {char('A' + drive), ':', '\\', 0};
        current_directories[drive] = root;
    }
    static constexpr struct {
        uint16_t access, device_info;
    } predefined[6] = {{1, 0xC1}, {2, 0x82}, {2, 0x82}, {2, 0x84}, {3, 0x84}, {0, 0x80}};
    for (unsigned handle = 0; handle < 6; ++handle) {
        files[handle].access = predefined[handle].access;
        files[handle].device_info = predefined[handle].device_info;
    }

    // The chain starts as one free block (owner 0) marked 'Z' as the last. Its size leaves out the
    // control block's own paragraph: A000h - 0800h - 1 = 97FFh paragraphs.
    poke8(first_mcb * 16u, 'Z');
    poke16(first_mcb * 16u + 1, 0);
    poke16(first_mcb * 16u + 3, memory_end - first_mcb - 1);
    allocate_memory(0x100, 0, nullptr);
    const uint16_t stub = allocate_stub_block(stub_template.data(), stub_size);
    stub_block[0] = stub;
    // The block opens with a PSP area, so the kernel can be the current program until another is
    // launched; its entries start above that, at 100h.
    root_psp = current_psp = stub;

    static constexpr struct {
        uint8_t vector;
        uint16_t offset;
    } vectors[] = {{0x20, 0x100}, {0x21, int21_entry}, {0x22, 0x130}, {0x23, 0x140},
                   {0x24, 0x150}, {0x28, 0x160},       {0x2E, 0x170}, {0x2F, 0x180}};
    for (const auto& entry : vectors) {
        // A vector is four bytes, offset before segment: INT 21h has 110h at address 84h and the
        // stub's segment at 86h.
        poke16(entry.vector * 4u, entry.offset);
        poke16(entry.vector * 4u + 2, stub);
    }
    // The segment is chosen so that offset 000Ah names "EMMXXXX0", where
    // programs look for the expanded-memory driver.
    poke16(0x67 * 4u, 0x0018);
    // 20h paragraphs are 200h bytes, so 0018h reaches the entry put at 218h and 000Ah the name at
    // 20Ah.
    poke16(0x67 * 4u + 2, uint16_t(stub + 0x20));
}

// A waiting job may still use the table and the buffers: it is told to stop
// and waited for before anything it could touch goes.
dos_t::~dos_t()
{
    stop_waiting = 1;
    if (pending_job.valid())
        pending_job.wait();
    pending_job = {};
    if (worker.joinable()) {
        {
            // The flag changes under the lock so that the worker cannot miss the wake-up between
            // testing it and going to sleep. The join must follow, as destroying a joinable
            // std::thread ends the process.
            std::lock_guard hold(worker_lock);
            worker_quit = true;
        }
        worker_wake.notify_one();
        worker.join();
    }
}

i386::i386_t& dos_t::cpu() { return *system.cpu; }

filesystem_collection_t& dos_t::drives() { return *system.config->filesystems; }

bool dos_t::fmtowns() const { return system.definition().osenv == osenv_t::fmtowns; }

// The memory model is a template argument, so the instance is chosen from cpu().flat at the time
// of the call. The other peek and poke methods follow the same pattern.
uint8_t dos_t::peek8(uint32_t linear)
{
    return uint8_t(cpu().flat ? cpu().memory_read<4, 8>(linear) : cpu().memory_read<0, 8>(linear));
}

uint16_t dos_t::peek16(uint32_t linear)
{
    return uint16_t(cpu().flat ? cpu().memory_read<4, 16>(linear) : cpu().memory_read<0, 16>(linear));
}

void dos_t::poke8(uint32_t linear, uint8_t value)
{
    if (cpu().flat)
        cpu().memory_write<4, 8>(linear, value);
    else
        cpu().memory_write<0, 8>(linear, value);
}

void dos_t::poke16(uint32_t linear, uint16_t value)
{
    if (cpu().flat)
        cpu().memory_write<4, 16>(linear, value);
    else
        cpu().memory_write<0, 16>(linear, value);
}

void dos_t::poke32(uint32_t linear, uint32_t value)
{
    if (cpu().flat)
        cpu().memory_write<4, 32>(linear, value);
    else
        cpu().memory_write<0, 32>(linear, value);
}

void dos_t::read_block(uint8_t* destination, uint32_t linear, uint32_t size)
{
    cpu().memory_read_block(destination, linear, size, false);
}

void dos_t::write_block(uint32_t linear, const uint8_t* source, uint32_t size)
{
    cpu().memory_write_block(linear, source, size, false);
}

// The terminator is consumed but not stored, so one at the very start gives an empty text and
// true. On false, text still holds all 65,536 bytes, which the string output service goes on to
// display.
bool dos_t::read_guest_string(uint16_t segment, uint16_t offset, uint8_t terminator, zul::string_t<char>& text)
{
    text.clear();
    const uint32_t base = segment * 16u;
    for (uint32_t count = 0; count < 0x10000; ++count) {
        const uint8_t byte = peek8(base + uint16_t(offset + count));
        if (byte == terminator)
            return true;
        text += char(byte);
    }
    return false;
}
