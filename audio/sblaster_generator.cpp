/*
 * Registers the OPL3 generator with the mixer for its lifetime and turns each event word into an
 * address write, to the bank chosen by bit 16, then a data write.
 */
#include "audio/sblaster_generator.h"

sblaster_generator_t::sblaster_generator_t(audio_system_t& owner)
    : fm_generator_base_t(owner, chip_clock, "SB16"), digital(owner)
{
    owner.add_generator(this);
}

sblaster_generator_t::~sblaster_generator_t() { mixer->remove_generator(this); }

void sblaster_generator_t::process_event(uint64_t word, std::vector<uint8_t>&)
{
    const uint8_t reg = static_cast<uint8_t>(word >> 8);
    if (word & bank1)
        chip.write_address_hi(reg);
    else
        chip.write_address(reg);
    chip.write_data(static_cast<uint8_t>(word));
}
