// libFuzzer target: the input as C:\GAME.EXE on a DOS machine as booted. The
// first byte picks how it is loaded: by the launcher, by EXEC (AL=00h) from
// a running parent, or as an overlay (AL=03h) at a segment the next two
// bytes give inside the largest free block. The loader's documented errors
// and a fatal stop are fine; a crash, a sanitizer report, a hang or a
// memory control block chain that no longer walks from 0800h to a 'Z' block
// ending at A000h is a fault.

#include "tests/dos/dos_fixture.h"
#include "tests/dos/mz_image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

using dos_test::EBX;

// Booting takes far longer than a load, so the machine boots once and each
// input starts from its conventional memory and the kernel's own state as
// they were after the boot.
struct world_t : dos_test::dos_fixture_t {
    world_t()
    {
        boot_dos();
        i386::i386_t& c = cpu();
        memory.assign(c.ram, c.ram + config.ramkb * 1024u);
        std::copy(std::begin(c.regs), std::end(c.regs), std::begin(registers));
        for (unsigned k = 0; k < 6; ++k)
            selectors[k] = c.seg[k].selector;
        psp = dos().current_psp;
        std::copy(std::begin(dos().dta), std::end(dos().dta), std::begin(dta));
    }
    void TestBody() override {}

    void restore()
    {
        i386::i386_t& c = cpu();
        std::copy(memory.begin(), memory.end(), c.ram);
        std::copy(std::begin(registers), std::end(registers), std::begin(c.regs));
        for (unsigned k = 0; k < 6; ++k)
            c.seg[k].load_real(selectors[k]);
        dos().current_psp = psp;
        std::copy(std::begin(dta), std::end(dta), std::begin(dos().dta));
        dos().exit_code = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder.root))
            std::filesystem::remove_all(entry.path());
    }

    std::vector<uint8_t> memory;
    uint32_t registers[8] = {};
    uint16_t selectors[6] = {};
    uint16_t psp = 0;
    uint16_t dta[2] = {};

    void put(const char* name, const uint8_t* data, size_t size)
    {
        fs_test::write_host_file(folder / name, std::string(reinterpret_cast<const char*>(data), size));
    }
    // An EXEC parameter block at 2100:0000: `first` and `second` as its first
    // two words, an empty tail at 2100:0100 and no FCBs.
    void parameter_block(uint16_t first, uint16_t second)
    {
        for (unsigned k = 0; k < 7; ++k)
            set_word(0x21000 + 2 * k, 0);
        set_word(0x21000, first);
        set_word(0x21002, second);
        set_word(0x21004, 0x2100);
        put_bytes(0x21100, std::string("\0\r", 2));
        seg(i386::ES, 0x2100);
        reg(EBX) = 0;
    }
    bool chain_walks()
    {
        uint16_t block = dos_t::first_mcb;
        for (unsigned count = 0; count < 0x10000; ++count) {
            const uint8_t kind = byte(block * 16u);
            const uint32_t next = block + 1u + word(block * 16u + 3);
            if ((kind != 'M' && kind != 'Z') || next > dos_t::memory_end)
                return false;
            if (kind == 'Z')
                return next == dos_t::memory_end;
            block = uint16_t(next);
        }
        return false;
    }

    void run(const uint8_t* data, size_t size)
    {
        restore();
        const uint8_t mode = data[0] % 3;
        try {
            if (mode == 0) {
                put("GAME.EXE", data + 1, size - 1);
                dos().launch("GAME.EXE", "", "C:\\", {});
            } else {
                const std::vector<uint8_t> parent = dos_test::tiny_mz();
                put("PARENT.EXE", parent.data(), parent.size());
                dos().launch("PARENT.EXE", "", "C:\\", {});
                push_interrupt_frame();
                if (mode == 1) {
                    put("GAME.EXE", data + 1, size - 1);
                    name("GAME.EXE");
                    parameter_block(0, 0x0100);
                    call21(0x4B00);
                } else {
                    if (size < 3)
                        return;
                    put("GAME.EXE", data + 3, size - 3);
                    // The largest block, for the overlay to land in.
                    reg(EBX) = 0xFFFF;
                    call21(0x4800);
                    const uint16_t largest = uint16_t(reg(EBX));
                    if (largest == 0 || call21(0x4800))
                        return;
                    const uint16_t segment = uint16_t(reg(i386::EAX) + (data[1] | data[2] << 8) % largest);
                    name("GAME.EXE");
                    parameter_block(segment, segment);
                    call21(0x4B03);
                }
            }
        } catch (const zul::string_exception_t&) {
        }
        if (!chain_walks())
            __builtin_trap();
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static world_t world;
    world.run(data, size);
    return 0;
}
