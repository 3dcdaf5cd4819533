/*
 * Feeds queued register writes to an FM chip with two register banks, and stays registered with
 * the mixer from construction to destruction.
 */
#include "audio/fmtowns_generator.h"

fmtowns_generator_t::fmtowns_generator_t(audio_system_t& owner)
    : fm_generator_base_t(owner, chip_clock, "YM2612")
{
    owner.add_generator(this);
}

fmtowns_generator_t::~fmtowns_generator_t() { mixer->remove_generator(this); }

void fmtowns_generator_t::process_event(uint64_t word, std::vector<uint8_t>& payload)
{
    if (!(word & bank1))
        return fm_generator_base_t::process_event(word, payload);
    // The casts drop bit 16: event 1B422h writes 22h to register B4h of the second bank.
    chip.write_address_hi(static_cast<uint8_t>(word >> 8));
    chip.write_data_hi(static_cast<uint8_t>(word));
}
