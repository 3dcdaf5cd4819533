#include "audio/cdda_sou_backend.h"

#include "fs/ram_file.h"
#include "lib/exception.h"
#include "tests/audio/cdda_sou_writer.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using cdda_test::put32;
using cdda_test::sou_container;

std::unique_ptr<cdda_sou_backend_t> open(std::shared_ptr<std::vector<uint8_t>> bytes)
{
    return std::make_unique<cdda_sou_backend_t>(
        nullptr, [bytes] { return std::make_unique<zul::ram_file_t>(bytes->data(), bytes->size()); }, "D:\\CDDA.SOU");
}

TEST(cdda_sou_backend, table_of_contents)
{
    std::vector<uint32_t> starts;
    for (uint32_t t = 2; t <= 12; ++t)
        starts.push_back(1000 * t);
    auto source = open(std::make_shared<std::vector<uint8_t>>(sou_container(0x5A554C20, 1, starts)));
    ASSERT_EQ(source->tracks.size(), 12u);
    EXPECT_EQ(source->frame_bytes, 2352u);
    EXPECT_TRUE(source->tracks[0].path.empty());
    EXPECT_EQ(source->tracks[1].start, 2000u);
    EXPECT_EQ(source->tracks[1].offset, 800u);
    EXPECT_EQ(source->tracks[1].path, "D:\\CDDA.SOU");
    EXPECT_EQ(source->tracks[11].start, 12000u);
    EXPECT_TRUE(source->tracks[11].path.empty());

    // Track 99's entry is the lead-out; a zero first entry leaves track 1.
    std::vector<uint32_t> full(98);
    for (uint32_t k = 0; k < 98; ++k)
        full[k] = 100 * (k + 1);
    EXPECT_EQ(open(std::make_shared<std::vector<uint8_t>>(sou_container(0, 0, full)))->tracks.size(), 99u);
    EXPECT_EQ(open(std::make_shared<std::vector<uint8_t>>(sou_container(0x5A554C20, 1, {})))->tracks.size(), 1u);
}

TEST(cdda_sou_backend, failures_are_string_exceptions)
{
    EXPECT_THROW(cdda_sou_backend_t(nullptr, [] { return std::unique_ptr<zul::file_interface_t>(); }, "x"),
                 zul::string_exception_t);
    auto short_header = std::make_shared<std::vector<uint8_t>>(799, 0);
    EXPECT_THROW(open(short_header), zul::string_exception_t);
    // A start before the first sector would wrap.
    auto wrapping = std::make_shared<std::vector<uint8_t>>(sou_container(0, 0, {0, 100}));
    put32(*wrapping, 20, 10);
    EXPECT_THROW(open(wrapping), zul::string_exception_t);
}

TEST(cdda_sou_backend, packed_frames_expand_by_their_shifts)
{
    struct case_t {
        uint8_t shifts, left, right;
        uint16_t left_value, right_value;
    };
    const case_t cases[] = {{0x00, 0xFF, 0x01, 0xFFFF, 0x0001}, {0x8F, 0x7F, 0x01, 0x7F00, 0x8000}};
    for (const case_t& c : cases) {
        // Version 2: packed frames even though the magic matches.
        auto bytes = std::make_shared<std::vector<uint8_t>>(sou_container(0x5A554C20, 2, {100, 200}));
        bytes->resize(800 + 2 * 1177, 0);
        uint8_t* frame = bytes->data() + 800 + 1177;  // sector 1 of track 2
        frame[0] = c.shifts;
        for (int f = 0; f < 588; ++f) {
            frame[1 + 2 * f] = c.left;
            frame[2 + 2 * f] = c.right;
        }
        auto source = open(bytes);
        EXPECT_EQ(source->frame_bytes, 1177u);
        uint8_t buffer[2352];
        ASSERT_TRUE(source->read_sector(buffer, source->tracks[1], 1));
        EXPECT_EQ(buffer[2348] | buffer[2349] << 8, c.left_value);
        EXPECT_EQ(buffer[2350] | buffer[2351] << 8, c.right_value);
        EXPECT_FALSE(source->read_sector(buffer, source->tracks[1], 2));  // past the end
    }
}

// A container of 8 GiB: the header, then each byte is the low byte of its
// position shifted down by 32 bits, so a read shows where it landed.
class huge_container_t : public zul::file_interface_t {
public:
    explicit huge_container_t(std::vector<uint8_t> head) : header(std::move(head)) {}
    uint64_t size() override { return uint64_t{8} << 30; }
    uint32_t read(uint8_t* buffer, uint32_t count) override
    {
        for (uint32_t k = 0; k < count; ++k, ++position)
            buffer[k] = position < header.size() ? header[position] : static_cast<uint8_t>(position >> 32);
        return count;
    }
    uint32_t write(const uint8_t*, uint32_t) override { return 0; }
    uint64_t seek(uint64_t to) override { return position = to; }
    uint64_t tell() override { return position; }

private:
    std::vector<uint8_t> header;
    uint64_t position = 0;
};

TEST(cdda_sou_backend, sectors_past_four_gigabytes)
{
    // Track 2 stored from FFFF0000h on; its sector 100 lies past 2^32 in
    // both forms.
    for (uint32_t version : {1u, 2u}) {
        std::vector<uint8_t> head = sou_container(0x5A554C20, version, {100, 1000});
        put32(head, 16, 0xFFFF0000);
        cdda_sou_backend_t source(nullptr, [head] { return std::make_unique<huge_container_t>(head); }, "D:\\CDDA.SOU");
        uint8_t buffer[2352];
        ASSERT_TRUE(source.read_sector(buffer, source.tracks[1], 100));
        // Raw: every byte 01h. Packed: shifts 01h and samples 01h, so left
        // 0001h and right 0002h.
        const uint16_t left = buffer[2348] | buffer[2349] << 8, right = buffer[2350] | buffer[2351] << 8;
        EXPECT_EQ(left, version == 1 ? 0x0101 : 0x0001) << version;
        EXPECT_EQ(right, version == 1 ? 0x0101 : 0x0002) << version;
    }
}

} // namespace
