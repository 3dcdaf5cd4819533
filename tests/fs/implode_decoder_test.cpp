/*
 * Checks `implode_decoder_t` with streams from `implode_encoder_t`, in every pairing of dictionary
 * size and literal tree. The encoder is first held against the unzip program where one is
 * installed, then used for round trips, for matches at the edges of the output, and for truncated
 * or malformed input. `decode` wraps one whole decoding, so most tests compare strings or the text
 * of the error thrown.
 */
#include "fs/implode_decoder.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include "fs_test_support.h"
#include "implode_encoder.h"
#include "zip_builder.h"

namespace {

using namespace fs_test;

// Both choices and `size` come from the caller because the stream carries none of them: the
// encoder writes no end mark and only pads its last byte.
std::string decode(std::vector<uint8_t> packed, bool large, bool literal_tree, uint64_t size) {
    zul::safe_buffer_t buffer(packed.data(), packed.size());
    std::vector<uint8_t> output;
    implode_decoder_t(large, literal_tree).decode(buffer, output, size);
    return std::string(output.begin(), output.end());
}

// Over 28,000 bytes, so even the 8,192-byte window slides. The numbers repeat after 1,000 records,
// and the closing run of 600 is longer than one match can cover.
std::string sample_text() {
    std::string data;
    for (int i = 0; i < 2000; ++i)
        data += "record " + std::to_string(i * 7919 % 1000) + (i % 3 ? ";" : " and more;\n");
    return data + std::string(600, 'z');
}

// The test encoder's streams must be what the real tool accepts, or the
// round trip below would prove nothing.
TEST(implode_decoder, encoder_streams_pass_an_independent_unzip) {
    if (std::system("unzip -v > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "unzip is not installed";
    temp_folder_t folder;
    std::string data = sample_text();
    for (uint16_t flags : {0, 2, 4, 6}) {
        SCOPED_TRACE(flags);
        implode_encoder_t encoder(flags & 2, flags & 4);
        stdfs::path zip = folder / ("i" + std::to_string(flags) + ".zip");
        // Bit 2 of the flags means the large dictionary and bit 4 the literal tree, so the header
        // must carry the same choices the encoder was built with.
        write_host_file(zip, build_zip({{.name = "I.DAT", .data = data, .method = 6, .flags = flags,
                                         .packed = encoder.encode(data)}}));
        EXPECT_EQ(std::system(("unzip -tqq '" + zip.string() + "' > /dev/null 2>&1").c_str()), 0);
    }
}

TEST(implode_decoder, round_trips_every_dictionary_and_tree_choice) {
    std::string data = sample_text();
    for (int flags = 0; flags < 4; ++flags) {
        SCOPED_TRACE(flags);
        bool large = flags & 1, literal_tree = flags & 2;
        EXPECT_EQ(decode(implode_encoder_t(large, literal_tree).encode(data), large, literal_tree, data.size()), data);
    }
}

TEST(implode_decoder, matches_reach_before_the_start_and_stop_at_the_end) {
    for (bool literal_tree : {false, true}) {
        SCOPED_TRACE(literal_tree);
        uint32_t minimum = literal_tree ? 3 : 2;
        implode_encoder_t start(false, literal_tree);
        start.match(5, minimum + 2);  // all before the start: zeros
        start.literal('A');
        // For a minimum of 3 the third byte is the zero this same match has just written, so
        // source and copy overlap.
        start.match(2, minimum);  // one zero, then the 'A'
        EXPECT_EQ(decode(start.finish(), false, literal_tree, 2 * minimum + 3),
                  std::string(minimum + 2, '\0') + "A" + std::string("\0A\0", minimum));

        // Length code 63 and FFh: the longest match; the output ends first.
        implode_encoder_t longest(true, literal_tree);
        longest.literal('x');
        longest.match(1, minimum + 63 + 255);
        std::vector<uint8_t> packed = longest.finish();
        EXPECT_EQ(decode(packed, true, literal_tree, 1 + minimum + 318), std::string(1 + minimum + 318, 'x'));
        // The size asked for ends inside the match, which must be cut at 100 bytes.
        EXPECT_EQ(decode(packed, true, literal_tree, 100), std::string(100, 'x'));
    }
}

TEST(implode_decoder, damaged_streams) {
    // Puts a sound distance tree of 64 six-bit codes behind the given length tree, so only the
    // latter can be at fault.
    auto trees = [](std::vector<uint8_t> length_tree) {
        std::vector<uint8_t> bytes = length_tree;
        bytes.insert(bytes.end(), {3, 0xF5, 0xF5, 0xF5, 0xF5});
        return bytes;
    };
    // 255 symbols: 15 runs of 16 and one of 15.
    std::vector<uint8_t> short_tree = {15};
    short_tree.insert(short_tree.end(), 15, uint8_t(0xF5));
    short_tree.push_back(0xE5);
    EXPECT_EQ(error_text([&] { decode(trees(short_tree), false, false, 10); }), "Invalid decoding tree (underflow)");
    std::vector<uint8_t> long_tree = {18};
    long_tree.insert(long_tree.end(), 19, uint8_t(0xF5));  // 304 symbols
    EXPECT_EQ(error_text([&] { decode(trees(long_tree), false, false, 10); }), "Invalid decoding tree (overflow)");
    // The leading 3 announces four description bytes, but only one follows.
    EXPECT_EQ(error_text([&] { decode({3, 0xF5}, false, false, 10); }), "Out of bounds reading size 1 from offset 2/2");

    std::string data = sample_text();
    std::vector<uint8_t> packed = implode_encoder_t(false, true).encode(data);
    packed.resize(packed.size() / 2);
    // Only the start of the message is compared, since the rest depends on where the stream was
    // cut.
    EXPECT_EQ(error_text([&] { decode(packed, false, true, data.size()); }).rfind("Out of bounds advancing", 0), 0u);
}

}  // namespace
