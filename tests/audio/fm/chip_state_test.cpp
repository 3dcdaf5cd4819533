/*
 * Checks that a chip's saved state survives a round trip and that foreign bytes are pulled back
 * into range on restore. The save and restore helpers run the same save_restore method in its two
 * directions, play_something gives the chip sounding voices first, and layout says where in the
 * byte buffer the latch, the prescale and the operator records lie. The damage tests save a state,
 * overwrite bytes at those offsets, restore it and then inspect the engine or render on. A change
 * to the order or size of the saved fields has to be matched in layout and in the constants beside
 * it.
 */
#include "audio/fm/opll.h"
#include "audio/fm/ym2608.h"
#include "audio/fm/ym2610.h"
#include "audio/fm/ymf278b.h"
#include "audio/fm/ymf288.h"
#include "audio/fm/ymf289b.h"
#include "audio/fm/ym2612.h"
#include "audio/fm/ym3812.h"
#include "audio/fm/ymf262.h"

#include "chip_helpers.h"
#include "test_host.h"

#include <gtest/gtest.h>

namespace {

using namespace vorn_test;
using vorn::vorn_saved_state;

// Where a chip's fields sit in its saved state.
struct layout_t {
    // The address latch opens the buffer and takes address_bytes bytes; prescale is a byte offset
    // from the start.
    size_t address_bytes, prescale;
    // operators counts the records that end the buffer; clock is the input clock handed to
    // sample_rate.
    uint32_t operators, clock;
};
template <class chip_t>
constexpr layout_t layout() {
    if constexpr (std::is_same_v<chip_t, vorn::ym3812>)
        return {1, 6, 18, 3580000};
    else if constexpr (std::is_same_v<chip_t, vorn::ymf262>)
        return {2, 7, 36, 14320000};
    else if constexpr (std::is_same_v<chip_t, vorn::ym2612>)
        return {2, 10, 24, 8000000};
    else {
        // A chip type added to the list without its own branch stops the build here instead of
        // borrowing the OPLL's offsets.
        static_assert(std::is_same_v<chip_t, vorn::ym2413>);
        return {1, 6, 18, 3579545};
    }
}
// Size of one operator record and the offset of the envelope state byte within it.
constexpr size_t OPERATOR_BYTES = 10, ENV_STATE = 6;

template <class chip_t>
void play_something(chip_t& chip) {
    if constexpr (std::is_same_v<chip_t, vorn::ym2612>) {
        write_register(chip, 0x22, 0x0B); // LFO on
        for (uint16_t bank : {uint16_t(0), uint16_t(0x100)}) {
            for (uint16_t op : {0, 4, 8, 12}) {
                write_register(chip, uint16_t(bank + 0x31 + op), 0x13);
                write_register(chip, uint16_t(bank + 0x41 + op), 0x10);
                write_register(chip, uint16_t(bank + 0x51 + op), 0x1C);
                write_register(chip, uint16_t(bank + 0x61 + op), 0x85);
                write_register(chip, uint16_t(bank + 0x81 + op), 0x47);
            }
            write_register(chip, uint16_t(bank + 0xB1), 0x3C);
            write_register(chip, uint16_t(bank + 0xB5), 0xF7);
            // The high pitch byte goes first, because an OPN holds it back until the low byte is
            // written.
            write_register(chip, uint16_t(bank + 0xA5), 0x22);
            write_register(chip, uint16_t(bank + 0xA1), 0x69);
        }
        // Keys the four operators of channels 2 and 5, the ones set up above in the two register
        // banks.
        write_register(chip, 0x28, 0xF1);
        write_register(chip, 0x28, 0xF5);
    } else if constexpr (std::is_same_v<chip_t, vorn::ym2413>) {
        const uint8_t user[8] = {0xE1, 0x61, 0x10, 0x05, 0xF4, 0xC3, 0x34, 0x25};
        for (uint8_t i = 0; i < 8; i++)
            write_register(chip, i, user[i]);
        for (uint8_t channel = 0; channel < 6; channel++) {
            // The high nibble picks the instrument: 0, 3, 6, 9, 12 and 15 for the six channels, so
            // the user patch and built-in ones both play.
            write_register(chip, uint8_t(0x30 + channel), uint8_t(channel * 0x30 + 2));
            write_register(chip, uint8_t(0x10 + channel), uint8_t(0x40 + 20 * channel));
            write_register(chip, uint8_t(0x20 + channel), 0x19);
        }
        write_register(chip, 0x16, 0x20);
        write_register(chip, 0x26, 0x05);
        // Rhythm mode with its five instruments keyed, so the noise and rhythm paths are part of
        // the state too.
        write_register(chip, 0x0E, 0x3F);
    } else {
        write_register(chip, 0xBD, 0xC0); // deep AM and vibrato
        for (uint32_t channel = 0; channel < 4; channel++) {
            opl_set_operator(chip, channel, 0, {0xE2, 0x10, 0xC4, 0x47, 1});
            opl_set_operator(chip, channel, 1, {0xC1, 0x00, 0xB3, 0x25, 2});
            opl_set_channel(chip, channel, 400 + 60 * channel, 4, 0x3E);
        }
    }
}

template <class chip_t>
std::vector<uint8_t> save(chip_t& chip) {
    std::vector<uint8_t> buffer;
    vorn_saved_state state(buffer, vorn_saved_state::SAVING);
    chip.save_restore(state);
    return buffer;
}

// Taking the buffer by value lets a test pass {} and keeps the caller's bytes for a later
// comparison.
template <class chip_t>
void restore(chip_t& chip, std::vector<uint8_t> buffer) {
    vorn_saved_state state(buffer, vorn_saved_state::RESTORING);
    chip.save_restore(state);
}

template <class chip_t>
using chip_state = chip_fixture<chip_t>;

using chip_types = ::testing::Types<vorn::ym3812, vorn::ymf262, vorn::ym2612, vorn::ym2413>;
TYPED_TEST_SUITE(chip_state, chip_types);

TYPED_TEST(chip_state, restored_copy_renders_the_same_samples) {
    play_something(this->chip);
    // Stops in the middle of the notes, so phases, envelopes and LFO counters hold values that a
    // fresh chip would not have.
    render(this->chip, 3000);
    std::vector<uint8_t> buffer = save(this->chip);

    test_host other_host;
    TypeParam copy(other_host);
    copy.reset();
    restore(copy, buffer);
    // Compared before either chip renders on, since rendering would change the saved bytes.
    EXPECT_EQ(save(copy), buffer);

    auto expected = render(this->chip, 10000);
    auto actual = render(copy, 10000);
    bool any_sound = false;
    for (size_t i = 0; i < expected.size(); i++) {
        for (size_t s = 0; s < TypeParam::OUTPUTS; s++) {
            ASSERT_EQ(actual[i].data[s], expected[i].data[s]) << "sample " << i << " slot " << s;
            // Compares against the first sample, so a constant output counts as silence; without
            // this check two silent chips would pass.
            any_sound |= expected[i].data[s] != expected[0].data[s];
        }
    }
    EXPECT_TRUE(any_sound);
}

TYPED_TEST(chip_state, empty_buffer_restores_zeros) {
    play_something(this->chip);
    render(this->chip, 100);
    restore(this->chip, {});
    std::vector<uint8_t> buffer = save(this->chip);
    // The prescale divides the clock; zero comes back as the default.
    constexpr size_t prescale = layout<TypeParam>().prescale;
    ASSERT_GT(buffer.size(), prescale);
    EXPECT_EQ(buffer[prescale], this->chip.engine().clock_prescale());
    EXPECT_NE(buffer[prescale], 0);
    // The prescale is the one byte allowed to differ from zero, so it is cleared before the whole
    // buffer is compared.
    buffer[prescale] = 0;
    EXPECT_EQ(buffer, std::vector<uint8_t>(buffer.size(), 0));
}

// A foreign or damaged state: the latched address, the envelope states and
// the prescale are brought back into range.
TYPED_TEST(chip_state, damaged_state_is_brought_into_range) {
    constexpr layout_t chip_layout = layout<TypeParam>();
    std::vector<uint8_t> buffer = save(this->chip);
    for (size_t i = 0; i < chip_layout.address_bytes; i++)
        buffer[i] = 0xFF;
    buffer[chip_layout.prescale] = 0;
    // The records are found from the end of the buffer: for the OPL2 they are its last 18 * 10 =
    // 180 bytes.
    size_t operators = buffer.size() - chip_layout.operators * OPERATOR_BYTES;
    for (uint32_t op = 0; op < chip_layout.operators; op++)
        buffer[operators + op * OPERATOR_BYTES + ENV_STATE] = 0xFF;
    restore(this->chip, buffer);

    // FFh is no envelope state, and restoring turns it into a release.
    for (uint32_t op = 0; op < chip_layout.operators; op++)
        EXPECT_EQ(this->chip.engine().debug_operator(op)->state(), vorn::EG_RELEASE) << op;
    // The rate comes from a division by the prescale, so a zero let through would show here. With
    // the default the OPL2 gives 3580000 / 72 = 49722.
    EXPECT_GT(this->chip.sample_rate(chip_layout.clock), 40000u);

    // The latch was filled with FFh bytes: one byte stays FFh, two bytes are cut down to 1FFh, the
    // last register of the second bank.
    uint16_t address = chip_layout.address_bytes == 1 ? 0xFF : 0x1FF;
    // Chosen at compile time, because a chip type may lack a separate data write for the upper
    // bank.
    if constexpr (requires { this->chip.write_data_hi(uint8_t(0)); })
        this->chip.write_data_hi(0x5A);
    else
        this->chip.write_data(0x5A);
    // The OPLL drops writes above its 64 registers.
    using registers_t = std::remove_reference_t<decltype(this->chip.engine().regs())>;
    if (address < registers_t::REGISTERS)
        EXPECT_EQ(this->chip.engine().regs().read(address), 0x5A);
    render(this->chip, 5000);
}

// Chips whose address latch is saved in 16 bits: a foreign latch of FFFFh
// comes back within the register space, so the next data writes stay in it.
struct ym2610_chip : vorn::ym2610 {
    // The typed test builds its chips from a host alone, so this wrapper supplies the second
    // constructor argument.
    explicit ym2610_chip(vorn::vorn_interface& intf) : ym2610(intf, 0x36) {}
};

// An empty fixture that carries the type list; the test builds its own host and chip.
template <class chip_t>
struct wide_latch : ::testing::Test {};
using wide_latch_chips = ::testing::Types<vorn::ym2608, vorn::ymf288, ym2610_chip, vorn::ymf289b, vorn::ymf278b>;
TYPED_TEST_SUITE(wide_latch, wide_latch_chips);

TYPED_TEST(wide_latch, restored_latch_stays_in_the_register_space) {
    test_host host;
    TypeParam chip(host);
    chip.reset();
    std::vector<uint8_t> buffer = save(chip);
    buffer[0] = buffer[1] = 0xFF;
    restore(chip, buffer);
    // The odd offsets are data ports. No address write comes between, so the restored latch
    // decides where the bytes land.
    chip.write(1, 0x5A);
    chip.write(3, 0x5A);
    chip.write(5, 0x5A);
    // Byte 1 is the high half of the latch; with its upper six bits clear the latch is at most
    // 3FFh.
    EXPECT_EQ(save(chip)[1] & 0xFC, 0);
    render(chip, 100);
}

} // namespace
