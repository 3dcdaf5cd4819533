/*
 * Checks the byte stream that carries saved state in both directions through the same save_restore
 * calls. Saving appends to the caller's buffer and restoring reads it from the front. The stream
 * holds bare values without tags or lengths, so a restore must ask for the same types in the same
 * order as the save.
 */
#include "audio/fm/saved_state.h"

#include <gtest/gtest.h>

namespace {

using vorn::vorn_saved_state;

// The value of busy needs nine bits, which shows what happens to the part above the low byte.
enum class sample_state_t : uint32_t { idle = 0, busy = 0x1FE };

TEST(saved_state, values_travel_least_significant_byte_first) {
    std::vector<uint8_t> buffer;
    vorn_saved_state saver(buffer, vorn_saved_state::SAVING);
    uint8_t u8 = 0xAB;
    int16_t i16 = -2;
    uint32_t u32 = 0x12345678;
    bool flag = true;
    sample_state_t state = sample_state_t::busy;
    uint16_t pair[2] = {0x0102, 0x0304};
    saver.save_restore(u8);
    saver.save_restore(i16);
    saver.save_restore(u32);
    saver.save_restore(flag);
    saver.save_restore(state);
    // Arrays go element by element, each low byte first: 0102h and 0304h become 02 01 04 03.
    saver.save_restore(pair);
    EXPECT_TRUE(saver.saving());
    // The enumeration keeps only its low byte.
    EXPECT_EQ(buffer, (std::vector<uint8_t>{0xAB, 0xFE, 0xFF, 0x78, 0x56, 0x34, 0x12, 0x01, 0xFE, 0x02, 0x01, 0x04,
                                            0x03}));

    uint8_t u8_back = 0;
    int16_t i16_back = 0;
    uint32_t u32_back = 0;
    bool flag_back = false;
    sample_state_t state_back = sample_state_t::idle;
    uint16_t pair_back[2] = {};
    vorn_saved_state restorer(buffer, vorn_saved_state::RESTORING);
    EXPECT_FALSE(restorer.saving());
    restorer.save_restore(u8_back);
    restorer.save_restore(i16_back);
    restorer.save_restore(u32_back);
    restorer.save_restore(flag_back);
    restorer.save_restore(state_back);
    restorer.save_restore(pair_back);
    EXPECT_EQ(u8_back, 0xAB);
    EXPECT_EQ(i16_back, -2);
    EXPECT_EQ(u32_back, 0x12345678u);
    EXPECT_TRUE(flag_back);
    EXPECT_EQ(uint32_t(state_back), 0xFEu);
    EXPECT_EQ(pair_back[0], 0x0102);
    EXPECT_EQ(pair_back[1], 0x0304);
}

TEST(saved_state, short_buffer_restores_zeros_and_any_nonzero_byte_is_true) {
    std::vector<uint8_t> buffer = {0x02, 0x34};
    vorn_saved_state restorer(buffer, vorn_saved_state::RESTORING);
    // The three targets start out opposite to what is expected, so a value left unwritten would be
    // noticed.
    bool flag = false;
    uint32_t value = 0xFFFFFFFF;
    bool missing = true;
    restorer.save_restore(flag);
    restorer.save_restore(value); // one byte left, then zeros
    restorer.save_restore(missing);
    EXPECT_TRUE(flag);
    EXPECT_EQ(value, 0x34u);
    EXPECT_FALSE(missing);
}

TEST(saved_state, saving_twice_appends) {
    std::vector<uint8_t> buffer;
    uint16_t value = 0x0201;
    for (int pass = 0; pass < 2; pass++) {
        // A new saver on a filled buffer keeps its contents, so a caller who wants a fresh state
        // must pass an empty buffer.
        vorn_saved_state saver(buffer, vorn_saved_state::SAVING);
        saver.save_restore(value);
    }
    EXPECT_EQ(buffer, (std::vector<uint8_t>{1, 2, 1, 2}));
}

} // namespace
