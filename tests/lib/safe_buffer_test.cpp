/*
 * Checks that a bounds-checked buffer reads values, sub-ranges and strings correctly, and that
 * reads outside it fail with an exact message, even where offset plus size would wrap around 64
 * bits. error_of turns the exception into text, so one comparison covers both outcomes. Most data
 * comes from counting_bytes, where a value shows the offset it was read from. The loading tests
 * use two in-memory streams for ranges and the size limit, and a real file at the end for loading,
 * copying and moving.
 */
#include "lib/safe_buffer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <numeric>
#include <unistd.h>

using zul::safe_buffer_error_t;
using zul::safe_buffer_t;

namespace {

std::vector<uint8_t> counting_bytes(size_t count)
{
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    return bytes;
}

// Only safe_buffer_error_t is turned into text; any other exception leaves the function and fails
// the test.
template <typename F>
std::string error_of(F&& action)
{
    try {
        action();
    } catch (const safe_buffer_error_t& error) {
        return error.what();
    }
    return "no error";
}

// A stream of any size that holds nothing: tests the limits without memory.
class fake_stream_t : public zul::file_interface_t {
public:
    explicit fake_stream_t(uint64_t size) : length(size) {}
    uint64_t size() override { return length; }
    uint32_t read(uint8_t*, uint32_t) override
    {
        // Counted so that a test can prove a load was refused before any read took place.
        ++reads;
        return 0;
    }
    uint32_t write(const uint8_t*, uint32_t) override { return 0; }
    uint64_t seek(uint64_t position) override { return at = position; }
    uint64_t tell() override { return at; }

    uint64_t length;
    uint64_t at = 0;
    int reads = 0;
};

// A stream over bytes in memory.
class memory_stream_t : public zul::file_interface_t {
public:
    explicit memory_stream_t(std::vector<uint8_t> contents) : bytes(std::move(contents)) {}
    uint64_t size() override { return bytes.size(); }
    uint32_t read(uint8_t* buffer, uint32_t count) override
    {
        // seek() accepts positions past the end, where the subtraction would wrap to a huge count,
        // so the position is compared first.
        uint64_t n = at < bytes.size() ? std::min<uint64_t>(count, bytes.size() - at) : 0;
        std::copy_n(bytes.data() + at, n, buffer);
        at += n;
        return uint32_t(n);
    }
    uint32_t write(const uint8_t*, uint32_t) override { return 0; }
    uint64_t seek(uint64_t position) override { return at = position; }
    uint64_t tell() override { return at; }

    std::vector<uint8_t> bytes;
    uint64_t at = 0;
};

} // namespace

TEST(safe_buffer, values_in_both_byte_orders)
{
    const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
    safe_buffer_t buffer(bytes, sizeof bytes);
    EXPECT_EQ(buffer.get<uint8_t>(4), 0x9Au);
    EXPECT_EQ(buffer.get<uint16_t>(0), 0x3412u);
    // An odd offset: the value is put together from 34 56 78 9A without needing alignment.
    EXPECT_EQ(buffer.get<uint32_t>(1), 0x9A785634u);
    EXPECT_EQ(buffer.get<int16_t>(3), int16_t(0x9A78));
    buffer.set_big_endian(true);
    EXPECT_EQ(buffer.get<uint16_t>(0), 0x1234u);
    EXPECT_EQ(buffer.get<uint32_t>(1), 0x3456789Au);
    EXPECT_EQ(buffer.subset(1, 4).get<uint16_t>(0), 0x3456u); // views keep the order
}

TEST(safe_buffer, value_bounds)
{
    auto bytes = counting_bytes(100);
    safe_buffer_t buffer(bytes.data(), bytes.size());
    // 96 is the last offset where four bytes fit in 100; the bytes there are 0x60 to 0x63.
    EXPECT_EQ(buffer.get<uint32_t>(96), 0x63626160u);
    struct row_t {
        uint64_t offset;
        const char* message;
    } rows[] = {
        {97, "Out of bounds reading size 4 from offset 97/100"},
        {100, "Out of bounds reading size 4 from offset 100/100"},
        // Offsets that wrap around when added to the size of the value.
        {UINT64_MAX, "Out of bounds reading size 4 from offset 18446744073709551615/100"},
        {UINT64_MAX - 2, "Out of bounds reading size 4 from offset 18446744073709551613/100"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.offset);
        EXPECT_EQ(error_of([&] { buffer.get<uint32_t>(row.offset); }), row.message);
    }
    safe_buffer_t empty;
    EXPECT_EQ(error_of([&] { empty.get<uint8_t>(0); }), "Out of bounds reading size 1 from offset 0/0");
}

TEST(safe_buffer, failed_sequential_read_moves_the_position)
{
    auto bytes = counting_bytes(6);
    safe_buffer_t buffer(bytes.data(), bytes.size());
    EXPECT_EQ(buffer.read<uint32_t>(), 0x03020100u);
    EXPECT_EQ(error_of([&] { buffer.read<uint32_t>(); }), "Out of bounds reading size 4 from offset 4/6");
    // The position advances by the size asked for, 4 + 4 = 8, even though the read failed past the
    // end at 6. The next read therefore fails too instead of returning the leftover bytes.
    EXPECT_EQ(buffer.position(), 8u);
    EXPECT_EQ(error_of([&] { buffer.read<uint8_t>(); }), "Out of bounds reading size 1 from offset 8/6");

    // Near the top of the range the position saturates instead of wrapping
    // back into the buffer.
    buffer.set_position(UINT64_MAX - 1);
    // Plain addition would give UINT64_MAX - 1 + 4 = 2, a valid position in this 6-byte buffer.
    EXPECT_NE(error_of([&] { buffer.read<uint32_t>(); }), "no error");
    EXPECT_EQ(buffer.position(), UINT64_MAX);
    EXPECT_NE(error_of([&] { buffer.read<uint8_t>(); }), "no error");
    EXPECT_EQ(buffer.position(), UINT64_MAX);
    EXPECT_NE(error_of([&] { buffer.read_subset(10); }), "no error");
    EXPECT_EQ(buffer.position(), UINT64_MAX);
}

TEST(safe_buffer, sub_ranges)
{
    auto bytes = counting_bytes(10);
    safe_buffer_t buffer(bytes.data(), bytes.size());
    // An empty range may start exactly at the end; one byte from there is already too much.
    safe_buffer_t tail = buffer.subset(10, 0);
    EXPECT_TRUE(tail.empty());
    EXPECT_EQ(error_of([&] { buffer.subset(10, 1); }), "Out of bounds subsetting size 1 from offset 10/10");
    // 4 plus this size wraps to 2, which a check on the sum alone would accept.
    EXPECT_EQ(error_of([&] { buffer.subset(4, UINT64_MAX - 1); }),
              "Out of bounds subsetting size 18446744073709551614 from offset 4/10");
    EXPECT_EQ(error_of([&] { buffer.subset(UINT64_MAX, 2); }),
              "Out of bounds subsetting size 2 from offset 18446744073709551615/10");

    buffer.set_position(2);
    safe_buffer_t middle = buffer.read_subset(5);
    EXPECT_EQ(buffer.position(), 7u);
    EXPECT_EQ(middle.size(), 5u);
    // The sub-range has its own position, starting at 0, while the parent moved past it.
    EXPECT_EQ(middle.position(), 0u);
    EXPECT_EQ(middle.read<uint8_t>(), 2);
    EXPECT_EQ(error_of([&] { buffer.read_subset(4); }), "Out of bounds subsetting size 4 from offset 7/10");
    // The failed read_subset moves the position as well: 7 + 4 = 11.
    EXPECT_EQ(buffer.position(), 11u);
}

TEST(safe_buffer, bounded_strings)
{
    const char text[] = "NAME\0rest";
    safe_buffer_t buffer(text, 9); // no terminator after "rest"

    zul::string_t<char> out("junk");
    // The old "junk" is replaced, and the text ends at the NUL although nine bytes were allowed.
    EXPECT_EQ(buffer.get_string(0, out, 9), "NAME");
    EXPECT_EQ(buffer.get_string(5, out, 4), "rest");
    EXPECT_EQ(buffer.get_string(1, out, 2), "AM");
    // The whole range must fit even though a NUL lies inside the buffer...
    EXPECT_EQ(error_of([&] { buffer.get_string(0, out, 20); }), "Out of bounds subsetting size 20 from offset 0/9");
    // ...while the byte-by-byte copy only needs the bytes before the NUL.
    EXPECT_EQ(buffer.read_string(0, out, 20), "NAME");
    // Copies "rest" from offsets 5 to 8, finds no NUL and fails at offset 9. With the limit of 4
    // in the next check it stops in time.
    EXPECT_EQ(error_of([&] { buffer.read_string(5, out, 20); }), "Out of bounds reading size 1 from offset 9/9");
    EXPECT_EQ(buffer.read_string(5, out, 4), "rest");
    EXPECT_EQ(error_of([&] { buffer.read_string(UINT64_MAX, out, 3); }),
              "Out of bounds reading size 1 from offset 18446744073709551615/9");
}

TEST(safe_buffer, big_endian_utf16_strings)
{
    const uint8_t bytes[] = {0x00, 0x41, 0x00, 0x42, 0x00, 0x00, 0x4E, 0x2D};
    // The flag must make no difference here: get_ustring reads big-endian units in both rounds.
    for (bool big_endian : {false, true}) {
        safe_buffer_t buffer(bytes, sizeof bytes);
        buffer.set_big_endian(big_endian);
        zul::string_t<char16_t> out;
        EXPECT_EQ(buffer.get_ustring(0, out, 3), u"AB");
        EXPECT_EQ(buffer.get_ustring(6, out, 1), u"\x4E2D");
        EXPECT_EQ(buffer.get_ustring(0, out, 1), u"A");
        // The maximum counts 16-bit units, so 3 units need 6 bytes and only 4 are left.
        EXPECT_EQ(error_of([&] { buffer.get_ustring(4, out, 3); }), "Out of bounds subsetting size 6 from offset 4/8");
        // Twice a huge maximum must not wrap.
        EXPECT_EQ(error_of([&] { buffer.get_ustring(0, out, UINT32_MAX); }),
                  "Out of bounds subsetting size 8589934590 from offset 0/8");
    }
}

TEST(safe_buffer, strings_at_the_position_and_raw_units)
{
    const char text[] = "ab\0cd";
    safe_buffer_t buffer(text, 5);
    zul::string_t<char> out;
    EXPECT_EQ(buffer.read_cstring(out), "ab");
    // Two characters and the NUL are consumed, so the next read starts at "cd".
    EXPECT_EQ(buffer.position(), 3u);
    // "cd" fills the buffer to its end at 5; a terminator would have to reach 6.
    EXPECT_EQ(error_of([&] { buffer.read_cstring(out); }), "Out of bounds (6 is past 5)");

    // Unlike get_ustring above, the function tested here takes these bytes as little-endian units:
    // 0x41, 0 and 0x42.
    const uint8_t units[] = {0x41, 0x00, 0x00, 0x00, 0x42, 0x00};
    safe_buffer_t little(units, sizeof units);
    zul::string_t<char16_t> wide;
    // A 0 unit ends the text; a range past the end leaves it as it was.
    EXPECT_EQ(std::u16string_view(zul::buffer_read_ustring(little, 0, wide, 3)), u"A");
    EXPECT_EQ(wide, u"A");
    EXPECT_EQ(std::u16string_view(zul::buffer_read_ustring(little, 4, wide, 1)), u"B");
    EXPECT_EQ(error_of([&] { zul::buffer_read_ustring(little, 2, wide, 3); }),
              "Out of bounds subsetting size 6 from offset 2/6");
    EXPECT_EQ(wide, u"B");
}

TEST(safe_buffer, load_chunk_ranges)
{
    auto bytes = counting_bytes(100);
    // The requested offset and length, then the expected size and first byte. A negative offset
    // counts from the end (-16 of 100 starts at 84) and is held at 0 when it reaches too far back.
    // Length 0 means up to the end, a length that is too long is cut (90 with 20 gives 10), and a
    // start at or past the end gives an empty buffer.
    struct row_t {
        int64_t offset;
        uint64_t length;
        uint64_t size;
        uint8_t first;
    } rows[] = {
        {-16, 0, 16, 84}, {90, 20, 10, 90}, {0, 0, 100, 0},  {10, 5, 5, 10},   {-200, 0, 100, 0},
        {100, 0, 0, 0},   {150, 4, 0, 0},   {INT64_MIN, 3, 3, 0}, {INT64_MAX, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.offset << " " << row.length);
        memory_stream_t stream(bytes);
        safe_buffer_t buffer;
        // Moved on purpose, so that the check below shows that loading resets the position to 0.
        buffer.set_position(5);
        buffer.load_chunk(stream, row.offset, row.length);
        EXPECT_EQ(buffer.size(), row.size);
        EXPECT_EQ(buffer.position(), 0u);
        if (row.size)
            EXPECT_EQ(buffer.get<uint8_t>(0), row.first);
        else
            EXPECT_EQ(buffer.data(), nullptr);
    }
}

TEST(safe_buffer, load_chunk_limit)
{
    const uint64_t limit = uint64_t(1) << 31;
    const uint8_t old[] = {7};
    safe_buffer_t buffer(old, 1);

    // One byte over the limit; length 0 asks for the whole stream, so the message shows
    // 2147483649.
    fake_stream_t huge(limit + 1);
    try {
        buffer.load_chunk(huge, 0, 0);
        FAIL() << "no error";
    } catch (const zul::file_error_t& error) {
        EXPECT_STREQ(error.what(), "Unable to map such a large file chunk (2147483649 bytes)");
    }
    EXPECT_THROW(buffer.load_chunk(huge, 0, UINT64_MAX), zul::file_error_t);
    // Both loads must be refused from the sizes alone, before reading anything.
    EXPECT_EQ(huge.reads, 0);
    // A failed load keeps what the buffer held.
    EXPECT_EQ(buffer.size(), 1u);
    EXPECT_EQ(buffer.get<uint8_t>(0), 7);

    // The limit applies to the count asked for: exactly 2 GiB is accepted
    // (and cut at the end of the stream), one byte more is refused.
    memory_stream_t small(counting_bytes(10));
    // Eight bytes remain after offset 2, so the accepted request ends with a size of 8.
    buffer.load_chunk(small, 2, limit);
    EXPECT_EQ(buffer.size(), 8u);
    EXPECT_EQ(buffer.get<uint8_t>(0), 2);
    EXPECT_THROW(buffer.load_chunk(small, 2, limit + 1), zul::file_error_t);
}

TEST(safe_buffer, load_file)
{
    auto path = std::filesystem::temp_directory_path() / ("velmox_safe_buffer_" + std::to_string(::getpid()));
    {
        std::ofstream out(path, std::ios::binary);
        out << "hello";
    }
    safe_buffer_t buffer;
    buffer.load_file(path.string());
    // The file can go at once because its contents are already in the buffer. The last part of the
    // test relies on it being gone.
    std::filesystem::remove(path);
    ASSERT_EQ(buffer.size(), 5u);
    EXPECT_EQ(buffer.get<uint8_t>(4), 'o');

    // Copies own their bytes; moves hand them over.
    safe_buffer_t copy = buffer;
    // Replacing the source must leave the copy's bytes intact.
    buffer = safe_buffer_t();
    EXPECT_EQ(copy.get<uint8_t>(0), 'h');
    safe_buffer_t moved = std::move(copy);
    EXPECT_EQ(moved.get<uint8_t>(1), 'e');
    // A moved-from buffer is expected to be empty, not merely valid.
    EXPECT_EQ(copy.size(), 0u);

    try {
        buffer.load_file(path.string());
        FAIL() << "no error";
    } catch (const zul::file_error_t& error) {
        EXPECT_EQ(error.what(), "File '" + path.string() + "' not found");
    }
}
