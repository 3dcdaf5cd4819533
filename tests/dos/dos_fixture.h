#pragma once

// A DOS machine on the fake host whose kernel services are called through
// the INT 21h hook, as the stub block's entry code would: C: is a fresh host
// folder in front of a read-only RAM tree that the test can make misbehave.

#include "tests/fs/fake_layer.h"
#include "tests/fs/fs_test_support.h"
#include "tests/machine/devices_fixture.h"

#include "dos/dos.h"
#include "lib/exception.h"
#include "lib/register_parts.h"

#include <chrono>
#include <cstring>
#include <string>
#include <thread>

namespace dos_test {

using i386::EAX;
using i386::EBX;
using i386::ECX;
using i386::EDI;
using i386::EDX;
using i386::ESI;
using i386::ESP;

class dos_fixture_t : public machine_test::devices_fixture_t {
protected:
    // The guest's own address in the stub block: just past the hook.
    static constexpr uint16_t after_hook = 0x11B;

    dos_fixture_t()
    {
        drives.clear();
        layer = fs_test::mount_fake_layer(drives, "C:", filesystem_collection_t::MOUNT_READ_ONLY);
        drives.mount("C:", folder.root, "", 0, false);
        drives.set_current_directory("C:\\");
    }

    dos_t& boot_dos(osenv_t osenv = osenv_t::dos)
    {
        boot(osenv);
        // A parked call enables interrupts; the tests take none, so that
        // CS:IP stays on the hook between its runs (the FM Towns machine's
        // controllers sit elsewhere and its devices raise nothing here).
        if (osenv != osenv_t::fmtowns) {
            interrupt_masks[0] = in(0x21);
            interrupt_masks[1] = in(0xA1);
            out(0x21, 0xFF);
            out(0xA1, 0xFF);
        }
        push_interrupt_frame();
        return *machine->dos;
    }
    // The interrupt masks as the BIOS left them, for whole programs.
    void restore_interrupt_masks()
    {
        out(0x21, interrupt_masks[0]);
        out(0xA1, interrupt_masks[1]);
    }
    // Builds the machine and runs the launch text until the program ends,
    // for at most 20 seconds of fake time.
    void run_program(const char* text)
    {
        config.mips = 8;
        boot_dos();
        restore_interrupt_masks();
        const auto deadline = machine->timers.add_timer("deadline", [this](timers_t::id_t, uint64_t) {
            machine->state = 2;
        });
        machine->timers.set_timer(deadline, host.time + 20 * machine_test::fake_host_t::tps, 0);
        machine->execute(text);
        EXPECT_EQ(machine->state.load(), 3u) << "the program did not end";
    }
    dos_t& dos() { return *machine->dos; }
    i386::i386_t& cpu() { return *machine->cpu; }
    uint32_t& reg(unsigned r) { return machine->cpu->regs[r]; }
    void seg(unsigned s, uint16_t value) { machine->cpu->seg[s].load_real(value); }
    uint16_t seg(unsigned s) { return machine->cpu->seg[s].selector; }

    // One INT 21h call with the live registers; the carry of its frame.
    // While the guest stays parked on the hook with a job pending, the hook
    // runs again every millisecond, for 5 seconds at most; the exit of the
    // last program parks for good, with the machine stopping.
    bool call21()
    {
        i386::i386_t& c = cpu();
        c.seg[i386::CS].load_real(dos().stub_block[0]);
        c.eip = after_hook;
        machine->custom_op(0x21);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (c.eip == after_hook - 4u && dos().pending_job.valid() && machine->state == 0 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            c.eip = after_hook;  // the hook ran again
            machine->custom_op(0x21);
        }
        return carry();
    }
    bool call21(uint16_t ax)
    {
        zul::set_low_word(reg(EAX), ax);
        return call21();
    }
    // A call that must end the run with the fatal error `message`, leaving
    // the caller's flags as they were.
    template <typename call_t>
    void expect_run_ended(call_t&& call, const std::string& message)
    {
        set_word(frame_flags, 0x0202);
        EXPECT_THROW(call(), zul::string_exception_t);
        EXPECT_EQ(fatal_message(), message);
        EXPECT_EQ(word(frame_flags), 0x0202);
    }
    // The DOS error code in AX of a call that must fail; 0 when it succeeded.
    uint16_t failure_code(uint16_t ax) { return call21(ax) ? uint16_t(reg(EAX)) : 0; }
    // The carry flag of the frame above the live SS:SP.
    bool carry() { return word(seg(i386::SS) * 16u + uint16_t(reg(ESP) + 4)) & 1; }

    uint8_t byte(uint32_t linear) { return uint8_t(cpu().memory_read<0, 8>(linear)); }
    uint16_t word(uint32_t linear) { return uint16_t(cpu().memory_read<0, 16>(linear)); }
    void set_word(uint32_t linear, uint16_t value) { cpu().memory_write<0, 16>(linear, value); }
    void put_bytes(uint32_t linear, const std::string& bytes)
    {
        cpu().memory_write_block(linear, reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()),
                                 false);
    }
    std::string text_at(uint32_t linear)
    {
        std::string text;
        for (uint8_t b; (b = byte(linear)) != 0; ++linear)
            text += char(b);
        return text;
    }
    // A zero-terminated name at 2000:0000 (DS:DX) and, for a second name,
    // at 2000:0100 (ES:DI).
    void name(const std::string& text, unsigned offset_register = EDX, uint16_t offset = 0)
    {
        put_bytes(0x20000 + offset, text + std::string(1, '\0'));
        seg(offset_register == EDI ? i386::ES : i386::DS, 0x2000);
        reg(offset_register) = offset;
    }
    // Opens (AL = access) the name; the handle, or 0 on failure.
    uint16_t open(const std::string& text, uint8_t access = 2)
    {
        name(text);
        return call21(uint16_t(0x3D00 | access)) ? 0 : uint16_t(reg(EAX));
    }
    // The control blocks from 0800h: "segment:owner:size" each, 'Z' last.
    std::string chain()
    {
        std::string blocks;
        for (uint16_t block = 0x0800;; block = uint16_t(block + 1 + word(block * 16u + 3))) {
            char line[32];
            std::snprintf(line, sizeof line, "%04X:%04X:%04X ", block, word(block * 16u + 1), word(block * 16u + 3));
            blocks += line;
            if (byte(block * 16u) != 'M')
                break;
        }
        blocks.pop_back();
        return blocks;
    }

    fs_test::temp_folder_t folder;
    fs_test::fake_layer_t* layer = nullptr;
    uint8_t interrupt_masks[2] = {};
};

} // namespace dos_test
