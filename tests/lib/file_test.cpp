#include "lib/file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class file_test : public testing::Test {
protected:
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("velmox_file_test_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        path = (folder / "data.bin").string();
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < 1000; ++i)
            out.put(char(i));
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::vector<uint8_t> contents() const
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::filesystem::path folder;
    std::string path;
};

} // namespace

TEST_F(file_test, reads_report_what_was_there)
{
    zul::input_file_t file(path);
    ASSERT_TRUE(file.is_open());
    uint8_t bytes[32];
    EXPECT_EQ(file.seek(990), 990u);
    EXPECT_EQ(file.read(bytes, 32), 10u); // crosses the end
    EXPECT_EQ(bytes[0], uint8_t(990));
    EXPECT_EQ(file.read(bytes, 32), 0u); // at the end
    EXPECT_EQ(file.tell(), 1000u);
}

TEST_F(file_test, size_keeps_the_position)
{
    zul::file_t file(path, zul::file_t::mode_t::read);
    file.seek(100);
    EXPECT_EQ(file.size(), 1000u);
    EXPECT_EQ(file.tell(), 100u);
    uint8_t byte;
    ASSERT_EQ(file.read(&byte, 1), 1u);
    EXPECT_EQ(byte, 100);
}

// The end counts what the stream holds for writing without sending it out
// (the host still has 1,000 bytes), and a seek past the end makes no size.
TEST_F(file_test, size_counts_held_writes_and_keeps_them_held)
{
    zul::file_t file(path, zul::file_t::mode_t::read_write);
    file.seek(990);
    EXPECT_EQ(file.write(reinterpret_cast<const uint8_t*>("ABCDEFGHIJKLMN"), 14), 14u);
    EXPECT_EQ(file.size(), 1004u);
    EXPECT_EQ(std::filesystem::file_size(path), 1000u);
    EXPECT_EQ(file.tell(), 1004u);
    file.seek(5000);
    EXPECT_EQ(file.size(), 1004u);
    file.seek(10);
    file.write(reinterpret_cast<const uint8_t*>("xy"), 2);
    EXPECT_EQ(file.size(), 1004u);
}

// Another stream empties or grows the file: the end is the host's at once,
// joined with bytes this one still holds, which land past the emptied end.
TEST_F(file_test, size_follows_the_other_streams_of_the_file)
{
    const auto empty = [&] { zul::output_file_t truncating(path); };
    zul::file_t file(path, zul::file_t::mode_t::read_write);
    file.seek(1000);
    file.write(reinterpret_cast<const uint8_t*>("abc"), 3);
    EXPECT_TRUE(file.sync());
    empty();
    EXPECT_EQ(file.size(), 0u);
    file.write(reinterpret_cast<const uint8_t*>("def"), 3);
    empty();
    EXPECT_EQ(file.size(), 1006u);
    EXPECT_TRUE(file.sync());
    EXPECT_EQ(std::filesystem::file_size(path), 1006u);
    {
        std::ofstream grow(path, std::ios::binary | std::ios::app);
        grow << std::string(2000, 'g');
    }
    EXPECT_EQ(file.size(), 3006u);
}

// The reader met the end before the writer grew the file, and later holds
// the file read ahead from before the writer's second write.
TEST_F(file_test, sync_brings_two_streams_of_one_file_in_step)
{
    zul::file_t writer(path, zul::file_t::mode_t::read_write);
    zul::input_file_t reader(path);
    uint8_t bytes[8];
    reader.seek(996);
    EXPECT_EQ(reader.read(bytes, 8), 4u);
    writer.seek(1000);
    EXPECT_EQ(writer.write(reinterpret_cast<const uint8_t*>("XYZ"), 3), 3u);
    EXPECT_TRUE(writer.sync());
    EXPECT_EQ(contents().size(), 1003u);
    EXPECT_TRUE(reader.sync());
    ASSERT_EQ(reader.read(bytes, 8), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 3), "XYZ");

    reader.seek(0);
    ASSERT_EQ(reader.read(bytes, 1), 1u);
    writer.seek(1);
    writer.write(reinterpret_cast<const uint8_t*>("AB"), 2);
    EXPECT_TRUE(writer.sync());
    EXPECT_TRUE(reader.sync());
    ASSERT_EQ(reader.read(bytes, 2), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 2), "AB");
}

TEST_F(file_test, positions_beyond_4_gib)
{
    const uint64_t large = (uint64_t(5) << 30) + 7;
    {
        // A sparse file: no disk space is used for the hole.
        std::filesystem::resize_file(path, large);
    }
    zul::file_t file(path, zul::file_t::mode_t::read_write);
    ASSERT_TRUE(file.is_open());
    const uint64_t far = large - 3;
    EXPECT_EQ(file.seek(far), far);
    const uint8_t marker[] = {0xAA, 0xBB, 0xCC};
    EXPECT_EQ(file.write(marker, 3), 3u);
    file.seek(far + 1);
    EXPECT_EQ(file.size(), large);
    EXPECT_EQ(file.tell(), far + 1);
    uint8_t back[4] = {};
    EXPECT_EQ(file.read(back, 4), 2u);
    EXPECT_EQ(back[0], 0xBB);
    EXPECT_EQ(back[1], 0xCC);
}

TEST_F(file_test, one_way_files_refuse_the_other_way)
{
    {
        zul::input_file_t input(path);
        const uint8_t bytes[] = {1, 2, 3};
        EXPECT_EQ(input.write(bytes, 3), 0u);
    }
    EXPECT_EQ(contents().size(), 1000u);
    EXPECT_EQ(contents()[0], 0);

    zul::output_file_t output(path);
    ASSERT_TRUE(output.is_open());
    uint8_t bytes[4] = {9, 9, 9, 9};
    EXPECT_EQ(output.read(bytes, 4), 0u);
    EXPECT_EQ(bytes[0], 9);
    EXPECT_EQ(output.write(bytes, 4), 4u);
}

TEST_F(file_test, output_truncates)
{
    {
        zul::output_file_t output(path);
        const uint8_t bytes[] = {'o', 'k'};
        EXPECT_EQ(output.write(bytes, 2), 2u);
    }
    EXPECT_EQ(contents(), (std::vector<uint8_t>{'o', 'k'}));
}

// A host file reaches the disk with what the stream held; a device that
// cannot keep bytes (/dev/null takes writes but no flush to a disk) fails, as
// a disk that reports an error would.
TEST_F(file_test, flush_to_disk_writes_what_the_stream_held_and_reports_a_failure)
{
    zul::output_file_t output(path);
    const uint8_t bytes[] = {'o', 'k'};
    ASSERT_EQ(output.write(bytes, 2), 2u);
    EXPECT_TRUE(output.flush_to_disk());
    EXPECT_EQ(contents(), (std::vector<uint8_t>{'o', 'k'}));

    zul::output_file_t device("/dev/null");
    ASSERT_EQ(device.write(bytes, 2), 2u);
    EXPECT_FALSE(device.flush_to_disk());
}

// Switching between reading and writing on one stream needs a positioning
// call in between; the file does that itself.
TEST_F(file_test, read_write_alternates)
{
    {
        zul::file_t file(path, zul::file_t::mode_t::read_write);
        uint8_t byte;
        ASSERT_EQ(file.read(&byte, 1), 1u);
        const uint8_t patch[] = {0xEE};
        EXPECT_EQ(file.write(patch, 1), 1u);
        EXPECT_EQ(file.read(&byte, 1), 1u);
        EXPECT_EQ(byte, 2);
        EXPECT_EQ(file.tell(), 3u);
    }
    auto bytes = contents();
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[1], 0xEE);
    EXPECT_EQ(bytes[2], 2);
}

TEST_F(file_test, missing_file_is_not_open)
{
    std::string missing = (folder / "missing.bin").string();
    zul::input_file_t input(missing);
    EXPECT_FALSE(input.is_open());
    uint8_t byte;
    EXPECT_EQ(input.read(&byte, 1), 0u);
    EXPECT_EQ(input.size(), 0u);
    zul::file_t existing_only(missing, zul::file_t::mode_t::read_write);
    EXPECT_FALSE(existing_only.is_open());
    EXPECT_FALSE(std::filesystem::exists(missing));
}
