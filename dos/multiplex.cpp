// INT 2Fh: the CD-ROM extension answers AH=15h; the Windows, DPMI and XMS
// checks report nothing installed.

#include "dos/dos.h"

#include "cpu/i386.h"
#include "dos/cdrom.h"
#include "dos/guest_registers.h"
#include "board/system.h"

using namespace dos_registers;

void dos_t::int2f()
{
    i386::i386_t& cpu = this->cpu();
    const uint8_t ah = high(cpu, i386::EAX);
    bool success = false;
    switch (ah) {
    case 0x15: success = system.cdrom->int2f_15(cpu); break;
    // Only AL is cleared, so AX=1687h (the DPMI check) comes back as 1600h.
    case 0x16: set_low(cpu, i386::EAX, 0); break;
    case 0x43:
    case 0xBC: break;
    default: system.fatal_error("Unimplemented INT 2Fh, AH=%02Xh", ah);
    }
    write_carry(success, 4);
}
