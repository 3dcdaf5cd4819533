/*
 * Makes every register change request a redraw and turns palette registers into host colours, with
 * register 1 masking the colour number.
 */
#include "video/tandy_gate_array.h"

#include "video/cga_renderer.h"

tandy_gate_array_t::tandy_gate_array_t(video_system_t& video, zul::logger_t* logger)
    : indexed_registers_t(video, 32, "Tandy.GA", logger)
{
    for (indexed_register_t& r : registers)
        r.notify_mask = 0xFF;
}

uint32_t tandy_gate_array_t::colour(unsigned i) const
{
    return rgbi_colours[registers[16 + (i & 15)].value & registers[1].value & 0x0F];
}
