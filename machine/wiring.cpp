// The lines between the machine's components and the services behind the
// hook operands below 100h: the board's chips name no device, so whatever
// one component drives in another is connected here, once all are made.

#include "board/system.h"

#include "audio/devices/sblaster.h"
#include "audio/devices/speaker.h"
#include "board/bios.h"
#include "board/dma.h"
#include "board/pic.h"
#include "board/pit.h"
#include "board/ppi.h"
#include "cpu/i386.h"
#include "dos/dos.h"
#include "machine/mouse.h"
#include "video/video_device.h"
#include "video/video_system.h"

void system_t::wire_components()
{
    if (speaker) {
        if (pit)
            pit->channel_2_reloaded = [this](uint32_t divisor) { speaker->set_divisor(divisor); };
        ppi->speaker_control = [this](uint8_t bits) { speaker->set_control(bits); };
    }
    if (sblaster && dma) {
        dma->block_end = [this] { return timers.expiry_of(sblaster->dma_timer); };
        dma->channel_1_unmasked = [this](uint64_t now) { sblaster->service_dma(now, false); };
    }

    // Park: the CPU stays on this hook while time goes on.
    hooks.set(0x02, [this] { cpu->eip = (cpu->eip - 4) & cpu->eip_mask; });
    // Line 2 acknowledged with nothing usable on the slave.
    hooks.set(0x0A, [this] { pic->end_of_interrupt(2); });
    hooks.set(0x0C, [this] { mouse->irq(); });
    hooks.set(0x33, [this] { mouse->int33(); });
    hooks.set(0x10, [this] {
        if (!video->current)
            fatal_error("Unimplemented: custom %Xh", 0x10u);
        video->current->int10(*cpu);
    });
    if (bios) {
        hooks.set(0x08, [this] { bios->tick(); });
        hooks.set(0x09, [this] { bios->int09(); });
        hooks.set(0x11, [this] { bios->int11(); });
        hooks.set(0x15, [this] { bios->int15(); });
        hooks.set(0x16, [this] { bios->int16(); });
        hooks.set(0x1A, [this] { bios->int1a(); });
        hooks.set(0x25, [this] { bios->int25(); });
    }
    if (dos) {
        hooks.set(0x21, [this] { dos->int21(); });
        hooks.set(0x2F, [this] { dos->int2f(); });
        hooks.set(0x67, [this] { dos->int67(); });
    }
}
