#include "windows/core/code_patch_natives.h"

#include "cpu/guarded_access.h"
#include "cpu/host_memory.h"
#include "cpu/i386.h"

namespace windows {

// The video library's two routines match only its one build; its second
// routine holds two addresses of the library's data, so only at the base
// 10000000h. The game routine's bytes pick out its executable whatever the
// file is called, so its prefix is empty.
const code_patch_t code_patch_table[] = {
    {"binkw32", 0x29640, &native_bink_dct_coefficients,
     {0x81, 0xEC, 0x34, 0x01, 0x00, 0x00, 0x8B, 0x84, 0x24, 0x3C, 0x01, 0x00, 0x00, 0x53, 0x55, 0x8B}},
    {"binkw32", 0x1BC10, &native_bink_yuv_to_rgb32,
     {0x53, 0x55, 0x56, 0x57, 0x8B, 0x3D, 0xF8, 0x57, 0x04, 0x10, 0x8B, 0x15, 0x00, 0x58, 0x04, 0x10}},
    {"", 0xDAC0, &native_fixed_500,
     {0xA1, 0xEC, 0x51, 0x4D, 0x00, 0xC3, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90, 0x90}},
    {nullptr, 0, nullptr, {}},
};

// MOV EAX,[4D51ECh] and RET: with the hook, two instructions.
uint32_t native_fixed_500(i386::i386_t& cpu, zul::logger_t*, uint8_t* memory)
{
    const uint32_t esp = cpu.regs[i386::ESP];
    i386::check_guarded(cpu, esp, 4, false);
    cpu.regs[i386::EAX] = 500;
    cpu.eip = i386::load_host<32>(memory + esp);
    cpu.regs[i386::ESP] = esp + 4;
    return 1;
}

} // namespace windows
