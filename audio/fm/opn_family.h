#pragma once

// The front end shared by the OPN-family chips that carry an SSG (YM2203,
// YM2608, YMF288, YM2610), and the helpers they share.

#include "audio/fm/fm_engine.h"
#include "audio/fm/opn_registers.h"
#include "audio/fm/ssg.h"

#include <cstdint>
#include <type_traits>

namespace vorn {

// Output frames per FM sample and the SSG ratio (output frames to SSG samples).
struct opn_output_config {
    uint8_t fm_repeat;
    uint8_t ssg_outputs, ssg_sources;
};

// The ratios for a prescale of 6, 3 or 2.
inline opn_output_config opn_output_config_for(uint32_t prescale) {
    switch (prescale) {
    case 3: return {9, 2, 1};
    case 2: return {6, 1, 1};
    default: return {18, 4, 1};
    }
}

// The YMF288 and YM2610 have no prescaler: frames at input clock / 16, one FM
// sample every 9, the SSG at 2:1.
inline constexpr opn_output_config opn_fixed_output_config = {9, 2, 1};

// What the four chips have in common: an FM engine on the OPN map (the OPNA
// map where is_opna), the SSG and the resampler that fills the SSG slots
// after the FM slots (three separate slots, or one mix), the FM sample that
// each output frame repeats until the next, and the port dispatch. The OPN
// map has ports 0 (status / address) and 1 (data) mirrored at 2 and 3; the
// OPNA map puts bank 1 there.
//
// A chip derives from it with itself as chip_t and supplies read_data,
// write_address and write_data (and read_status_hi, read_data_hi and
// write_data_hi on the OPNA map), and clock_fm: one FM sample, with whatever
// runs at its rate, left in last_fm. It may hide read_status and
// write_address_hi.
template <class chip_t, bool is_opna, int fm_outputs, int ssg_outputs>
class opn_family_chip {
public:
    using fm_engine = fm_engine_base<opn_registers_base<is_opna>>;
    static constexpr uint32_t OUTPUTS = fm_outputs + ssg_outputs;
    using output_data = vorn_output<OUTPUTS>;

    uint8_t read(uint32_t offset);
    void write(uint32_t offset, uint8_t data);

    void generate(output_data* output, uint32_t numsamples = 1);

    fm_engine& engine() { return fm; }
    const fm_engine& engine() const { return fm; }
    uint32_t fm_repeat() const { return fm_samples_per_output; }

    // The timer flags (the OPN's whole status) and busy.
    uint8_t read_status() { return with_busy_flag(fm.status() & (is_opna ? 0x03 : 0x7F)); }
    void write_address_hi(uint8_t data)
        requires is_opna
    {
        address = 0x100 | data;
    }

protected:
    explicit opn_family_chip(vorn_interface& intf) : fm(intf), ssg(intf), resampler(ssg) {}

    uint8_t with_busy_flag(uint8_t status) {
        if (fm.intf().is_busy())
            status |= 0x80;
        return status;
    }

    void configure_outputs(opn_output_config config);

    // The prescaler of the YM2203 and YM2608: writing address 2Dh selects
    // 6, 2Eh 3 (only from 6), 2Fh 2.
    void select_prescale(uint32_t address);
    void update_prescale(uint32_t prescale);
    // After a restore: the prescaler knows only 6, 3 and 2.
    void restore_prescale();

    void save_restore_engines(vorn_saved_state& state) {
        fm.save_restore(state);
        ssg.save_restore(state);
        resampler.save_restore(state);
    }

    // On the OPNA map bit 8 is bank 1.
    std::conditional_t<is_opna, uint16_t, uint8_t> address = 0;
    uint8_t fm_samples_per_output = 0;
    vorn_output<fm_outputs> last_fm = {};
    fm_engine fm;
    ssg_engine ssg;
    ssg_resampler<output_data, fm_outputs, ssg_outputs == 1> resampler;

private:
    chip_t& chip() { return static_cast<chip_t&>(*this); }
};

template <class chip_t, bool is_opna, int fm_outputs, int ssg_outputs>
uint8_t opn_family_chip<chip_t, is_opna, fm_outputs, ssg_outputs>::read(uint32_t offset) {
    if constexpr (!is_opna) {
        return (offset & 1) ? chip().read_data() : chip().read_status();
    } else {
        switch (offset & 3) {
        case 0: return chip().read_status();
        case 1: return chip().read_data();
        case 2: return chip().read_status_hi();
        default: return chip().read_data_hi();
        }
    }
}

template <class chip_t, bool is_opna, int fm_outputs, int ssg_outputs>
void opn_family_chip<chip_t, is_opna, fm_outputs, ssg_outputs>::write(uint32_t offset, uint8_t data) {
    if constexpr (!is_opna) {
        if (offset & 1)
            chip().write_data(data);
        else
            chip().write_address(data);
    } else {
        switch (offset & 3) {
        case 0: chip().write_address(data); break;
        case 1: chip().write_data(data); break;
        case 2: chip().write_address_hi(data); break;
        default: chip().write_data_hi(data); break;
        }
    }
}

template <class chip_t, bool is_opna, int fm_outputs, int ssg_outputs>
void opn_family_chip<chip_t, is_opna, fm_outputs, ssg_outputs>::generate(output_data* output, uint32_t numsamples) {
    uint32_t index = resampler.sample_index();
    for (uint32_t i = 0; i < numsamples; i++) {
        if ((index + i) % fm_samples_per_output == 0)
            chip().clock_fm();
        for (int slot = 0; slot < fm_outputs; slot++)
            output[i].data[slot] = last_fm.data[slot];
    }
    resampler.resample(output, numsamples);
}

template <class chip_t, bool is_opna, int fm_outputs, int ssg_outputs>
void opn_family_chip<chip_t, is_opna, fm_outputs, ssg_outputs>::configure_outputs(opn_output_config config) {
    fm_samples_per_output = config.fm_repeat;
    // An external SSG makes its own samples.
    if (ssg.external() != nullptr)
        resampler.configure(0, 0);
    else
        resampler.configure(config.ssg_outputs, config.ssg_sources);
}

template <class chip_t, bool is_opna, int fm_outputs, int ssg_outputs>
void opn_family_chip<chip_t, is_opna, fm_outputs, ssg_outputs>::select_prescale(uint32_t address) {
    switch (address) {
    case 0x2D: update_prescale(6); break;
    case 0x2E:
        if (fm.clock_prescale() == 6)
            update_prescale(3);
        break;
    case 0x2F: update_prescale(2); break;
    default: break;
    }
}

template <class chip_t, bool is_opna, int fm_outputs, int ssg_outputs>
void opn_family_chip<chip_t, is_opna, fm_outputs, ssg_outputs>::update_prescale(uint32_t prescale) {
    fm.set_clock_prescale(prescale);
    if (ssg.external() != nullptr)
        ssg.external()->prescale_changed();
    configure_outputs(opn_output_config_for(prescale));
}

template <class chip_t, bool is_opna, int fm_outputs, int ssg_outputs>
void opn_family_chip<chip_t, is_opna, fm_outputs, ssg_outputs>::restore_prescale() {
    uint32_t prescale = fm.clock_prescale();
    update_prescale(prescale == 3 || prescale == 2 ? prescale : 6);
}

} // namespace vorn
