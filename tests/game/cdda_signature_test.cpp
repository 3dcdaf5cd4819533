/*
 * Checks how a list of track lengths in seconds is built from text, from a container header or
 * from a track list, and how two such lists compare. The helpers build headers of a chosen size
 * and catch the bounds error, so the message shows at which offset reading stopped. The track list
 * test reads one disc both ways and ties the sources to the comparison.
 */
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "game/cdda_signature.h"
#include "lib/exception.h"

namespace {

// A CD-audio container header: identification, version 1, then one entry
// {byte offset, start sector + 150} per audio track and one for the end.
std::vector<uint8_t> sou_header(const std::vector<uint32_t>& starts, size_t size = 800)
{
    std::vector<uint8_t> bytes(size, 0);
    // Writes little-endian and drops bytes past the end, so a header can be cut within a word: at
    // size 23 the start at offset 20 lacks its last byte.
    auto put = [&](size_t offset, uint32_t value) {
        for (int i = 0; i < 4 && offset + i < bytes.size(); ++i)
            bytes[offset + i] = uint8_t(value >> (8 * i));
    };
    put(0, 0x41444443);
    put(4, 1);
    for (size_t i = 0; i < starts.size(); ++i) {
        put(16 + 8 * i, uint32_t(800 + i * 2352));
        put(20 + 8 * i, starts[i]);
    }
    return bytes;
}

// An empty result means no bounds error; an exception of another type passes through and fails the
// test.
std::string bounds_error(const std::vector<uint8_t>& bytes)
{
    try {
        cdda_signature_t::from_sou_header(zul::safe_buffer_t(bytes.data(), bytes.size()));
    } catch (const zul::safe_buffer_error_t& error) {
        return error.what();
    }
    return {};
}

} // namespace

TEST(cdda_signature, text_form)
{
    // Numbers are cut to 16 bits (70000 - 65536 = 4464), a leading zero does not mean octal, and
    // an empty or unreadable part counts as 0, so empty text still gives one length.
    const char* rows[][2] = {
        {"62/185/7", "62/185/7"}, {"62//7", "62/0/7"}, {"", "0"},   {"70000", "4464"},
        {"062/7", "62/7"},        {" 5/+6/x", "5/6/0"}, {"-1", "65535"}, {"99999999999999999999/1", "65535/1"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(cdda_signature_t::from_string(row[0]).to_string(), row[1]) << row[0];
    EXPECT_EQ(cdda_signature_t::from_string("62/185/7").lengths, (std::vector<uint16_t>{62, 185, 7}));
    EXPECT_EQ(cdda_signature_t().to_string(), "");
}

TEST(cdda_signature, from_container_header)
{
    // (4650 - 150) / 75 sectors per second = 60; the zeros after the third entry end the list.
    const std::vector<uint8_t> header = sou_header({150, 4650, 9150});
    EXPECT_EQ(cdda_signature_t::from_sou_header(zul::safe_buffer_t(header.data(), header.size())).lengths,
              (std::vector<uint16_t>{60, 60}));

    // A full header holds 97 lengths; the word at 800 is never read.
    std::vector<uint32_t> starts;
    for (uint32_t i = 0; i < 98; ++i)
        starts.push_back(150 + i * 750);
    std::vector<uint8_t> full = sou_header(starts, 804);
    full[800] = 1;
    const cdda_signature_t signature =
        cdda_signature_t::from_sou_header(zul::safe_buffer_t(full.data(), full.size()));
    EXPECT_EQ(signature.lengths.size(), 97u);
    EXPECT_EQ(signature.lengths[0], 10);

    // Start words at 20, 28 and 36 are read until one is 0: with 32 bytes the zero at 28 ends the
    // list, with 24 that word is already outside.
    EXPECT_EQ(bounds_error(sou_header({150}, 23)), "Out of bounds reading size 4 from offset 20/23");
    EXPECT_EQ(bounds_error(sou_header({150}, 24)), "Out of bounds reading size 4 from offset 28/24");
    EXPECT_EQ(bounds_error(sou_header({150, 4650}, 36)), "Out of bounds reading size 4 from offset 36/36");
    EXPECT_EQ(bounds_error(sou_header({150}, 32)), "");
}

TEST(cdda_signature, from_track_list)
{
    // The first entry adds no length, so four starts give two.
    const uint32_t starts[] = {0, 10000, 14650, 20000};
    EXPECT_EQ(cdda_signature_t::from_toc(starts).lengths, (std::vector<uint16_t>{60, 69}));
    // A start going backwards stays exact in 64 bits before the cut.
    const uint32_t backwards[] = {0, 0xFFFFFFF0u, 100, 200};
    EXPECT_EQ(cdda_signature_t::from_toc(backwards).lengths, (std::vector<uint16_t>{uint16_t(-57266230), 0}));

    // The same disc through its container gives two seconds more, which matches.
    const std::vector<uint8_t> header = sou_header({10000 + 150, 14650 + 150, 20000 + 150});
    const cdda_signature_t from_container =
        cdda_signature_t::from_sou_header(zul::safe_buffer_t(header.data(), header.size()));
    EXPECT_EQ(from_container.to_string(), "62/71");
    EXPECT_TRUE(from_container.matches(cdda_signature_t::from_toc(starts)));
}

TEST(cdda_signature, matching_and_distance)
{
    auto sig = [](const char* text) { return cdda_signature_t::from_string(text); };
    EXPECT_TRUE(sig("100").matches(sig("110")));
    EXPECT_TRUE(sig("110").matches(sig("100")));
    EXPECT_FALSE(sig("100").matches(sig("111")));
    EXPECT_FALSE(sig("100/200").matches(sig("100")));
    EXPECT_TRUE(cdda_signature_t().matches(cdda_signature_t()));
    // Each length without a partner costs 300, whatever its value: 10/20 against 15/10/99 gives 5
    // + 10 + 300 = 315.
    EXPECT_EQ(sig("100/200").distance(sig("100")), 300u);
    EXPECT_EQ(sig("10/20").distance(sig("15/10/99")), 315u);
    EXPECT_EQ(sig("15/10/99").distance(sig("10/20")), 315u);
    EXPECT_EQ(cdda_signature_t().distance(sig("1/2")), 600u);
}
