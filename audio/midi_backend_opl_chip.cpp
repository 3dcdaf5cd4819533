/*
 * Adapts the mixer's FM generator to the chip interface of the OPL back end, packing each register
 * write into one event word, register above value.
 */
#include "audio/midi_backend_opl_chip.h"

#include <vector>

#include "audio/fm/ym3812.h"
#include "audio/fm_generator.h"

namespace {

class opl2_chip_t : public midi_opl_backend_t::opl_chip_t {
public:
    opl2_chip_t(audio_system_t& mixer, uint32_t clock, const char* name) : generator(mixer, clock, name) {}
    // Straight to the chip: the back end already runs at the message's frame.
    void write(uint8_t reg, uint8_t value) override { generator.process_event(uint64_t(reg) << 8 | value, payload); }
    void generate(float* out, uint32_t frames, float gain) override { generator.generate_frames(out, frames, gain); }

private:
    fm_generator_base_t<vorn::ym3812> generator;
    // Stays empty: it only fills the payload argument of each register write.
    std::vector<uint8_t> payload;
};

} // namespace

midi_opl_backend_t::chip_factory_t midi_opl_chip_factory(audio_system_t& mixer)
{
    // The mixer is captured by reference, so it must still exist whenever the factory is called.
    return [&mixer](uint32_t clock, const char* name) -> std::unique_ptr<midi_opl_backend_t::opl_chip_t> {
        return std::make_unique<opl2_chip_t>(mixer, clock, name);
    };
}
