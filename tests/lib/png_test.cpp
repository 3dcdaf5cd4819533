// PNG writing and reading, checked against libpng and zlib as independent
// encoders and decoders.
#include "lib/png_bitmap.h"
#include "lib/png_streamer.h"
#include "tests/lib/png_chunks.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace png_test;

// ---------------------------------------------------------------- helpers

std::filesystem::path temp_file(const char* name)
{
    // The process id keeps test programs running side by side from sharing a file. Within one
    // process only `name` tells files apart, so tests pass different names.
    return std::filesystem::temp_directory_path() / (std::to_string(getpid()) + "-" + name);
}

// Returns the whole file as bytes. A file that cannot be opened gives an empty vector rather than
// an error, so callers notice it through their size or content checks.
bytes_t read_file(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return bytes_t(std::istreambuf_iterator<char>(in), {});
}

uint32_t be32(const uint8_t* p)
{
    // The upper bytes are widened before the shift: a plain uint8_t would be promoted to int, and
    // a first byte of 0x80 or more shifted by 24 would land in the sign bit.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Splits a PNG file into chunks, checking each CRC with zlib's own routine.
std::vector<chunk_t> parse_chunks(const bytes_t& file)
{
    // Starts past the 8-byte signature. Each chunk is a 4-byte length, a 4-byte type, the data and
    // a 4-byte CRC, so an empty chunk takes 12 bytes and the loop stops once fewer remain.
    std::vector<chunk_t> chunks;
    for (size_t at = 8; at + 12 <= file.size();) {
        uint32_t length = be32(&file[at]);
        // The chunk also records where its length field starts, which lets damaged_files find the
        // type, data and CRC bytes in the file again.
        chunk_t chunk{std::string(file.begin() + at + 4, file.begin() + at + 8),
                      bytes_t(file.begin() + at + 8, file.begin() + at + 8 + length), at};
        // The CRC covers the type and the data but not the length field, hence the start at `at +
        // 4` and the count of 4 + length.
        uint32_t crc = uint32_t(::crc32(0, &file[at + 4], 4 + length));
        EXPECT_EQ(be32(&file[at + 8 + length]), crc) << chunk.type;
        chunks.push_back(chunk);
        at += 12 + length;
    }
    return chunks;
}

bytes_t inflate_all(const bytes_t& data)
{
    // The output is capped at 1 MiB. uncompress() takes `size` as the room available and sets it
    // to the bytes produced; a longer result would fail with Z_BUF_ERROR instead of being cut.
    bytes_t out(1 << 20);
    uLongf size = out.size();
    EXPECT_EQ(uncompress(out.data(), &size, data.data(), uLong(data.size())), Z_OK);
    out.resize(size);
    return out;
}

zul::png_bitmap_t decode(const bytes_t& file)
{
    return zul::png_bitmap_t(zul::safe_buffer_t(file.data(), file.size()));
}

// Turns the outcome of a decode into text, so tests can compare it with an expected message. A
// decode that succeeds gives "no error", which then shows up as a plain mismatch. Exceptions of
// other types pass through and fail the test.
std::string decode_error(const bytes_t& file)
{
    try {
        decode(file);
    } catch (const zul::string_exception_t& error) {
        return error.what();
    }
    return "no error";
}

// ------------------------------------------------------------ libpng side

struct libpng_image_t {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> argb; // width × height, no padding
};

// Full libpng decoding to ARGB: high byte of 16-bit samples, low depths
// scaled, palette and tRNS expanded, grey widened, opaque alpha added.
libpng_image_t libpng_decode(const bytes_t& file)
{
    // The read position lives here rather than in libpng, which hands the pointer back to the
    // callback through png_get_io_ptr().
    struct reader_t {
        const bytes_t* file;
        size_t at;
    } reader{&file, 0};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    libpng_image_t image;
    // libpng reports errors by jumping back to this point, where setjmp then returns nonzero. The
    // empty image returned has width 0, so the callers' size checks fail as well.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        ADD_FAILURE() << "libpng could not decode";
        return {};
    }
    png_set_read_fn(png, &reader, [](png_structp p, png_bytep out, png_size_t count) {
        auto* r = static_cast<reader_t*>(png_get_io_ptr(p));
        // png_error() does not return, so the copy below runs only when all `count` bytes are
        // there.
        if (r->at + count > r->file->size())
            png_error(p, "truncated");
        std::memcpy(out, r->file->data() + r->at, count);
        r->at += count;
    });
    png_read_info(png, info);
    image.width = png_get_image_width(png, info);
    image.height = png_get_image_height(png, info);
    // These calls only register conversions; libpng applies them in its own fixed order while
    // reading rows. Together they bring each format to four 8-bit channels, which is what the
    // uint32_t buffer below needs.
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    // Adds a fourth byte of 0xFF only where the image has no alpha after expansion, so alpha from
    // the file or from tRNS is kept.
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    // Bytes come out as B, G, R, A, which a little-endian machine reads as one 0xAARRGGBB value.
    png_set_bgr(png);
    png_set_interlace_handling(png);
    // Must follow the conversions and precede the row reads, since it fixes the output row layout:
    // from here a row is width × 4 bytes.
    png_read_update_info(png, info);
    image.argb.resize(size_t{image.width} * image.height);
    std::vector<png_bytep> rows(image.height);
    for (uint32_t y = 0; y < image.height; ++y)
        rows[y] = reinterpret_cast<png_bytep>(&image.argb[size_t{y} * image.width]);
    png_read_image(png, rows.data());
    // Reads on through IEND, so an error in the chunks after the pixels is reported too.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return image;
}

// What libpng_encode should write. The first members are filled by position in random_source and
// damaged_files, so their order matters.
struct libpng_source_t {
    uint32_t width, height;
    int color_type, depth, interlace;
    bytes_t rows; // packed PNG rows without filter bytes
    std::vector<png_color> palette;
    bytes_t palette_alpha;
    // Says whether `key` is to be written as a tRNS chunk; it is separate because a key of any
    // value is legitimate.
    bool keyed = false;
    png_color_16 key{};
    size_t compression_buffer = 8192; // small values make many IDAT chunks
    // A set of PNG_FILTER_* bits. With several set, libpng chooses a filter for each row; with a
    // single one, it uses that filter.
    int filters = PNG_ALL_FILTERS;
};

bytes_t libpng_encode(const libpng_source_t& source)
{
    bytes_t out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not encode";
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t count) {
            auto* o = static_cast<bytes_t*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + count);
        },
        nullptr);
    // libpng writes an IDAT chunk whenever this buffer fills, so its size is the largest IDAT
    // payload.
    png_set_compression_buffer_size(png, source.compression_buffer);
    png_set_IHDR(png, info, source.width, source.height, source.depth, source.color_type, source.interlace,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, 0, source.filters);
    if (!source.palette.empty())
        png_set_PLTE(png, info, source.palette.data(), int(source.palette.size()));
    if (!source.palette_alpha.empty())
        png_set_tRNS(png, info, source.palette_alpha.data(), int(source.palette_alpha.size()), nullptr);
    if (source.keyed)
        png_set_tRNS(png, info, nullptr, 0, const_cast<png_color_16*>(&source.key));
    png_write_info(png, info);
    // `rows` must hold exactly `height` rows of equal length, and the height must not be 0. For
    // example, 20 bytes over 4 rows give a stride of 5.
    size_t stride = source.rows.size() / source.height;
    std::vector<png_bytep> rows(source.height);
    for (uint32_t y = 0; y < source.height; ++y)
        rows[y] = const_cast<png_bytep>(&source.rows[y * stride]);
    // The rows are full image rows even for an interlaced file: png_write_image() picks the pixels
    // of each pass itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// A small image to write: an ARGB bitmap, optionally indexed.
class test_bitmap_t : public zul::argb_bitmap_t {
public:
    using zul::argb_bitmap_t::argb_bitmap_t;
    // A null table makes the bitmap truecolour. With a table, the writer takes each pixel value as
    // an index into it. The pointer refers to a member, so it lives only as long as the bitmap.
    const std::vector<uint32_t>* color_table() const override { return table.empty() ? nullptr : &table; }
    std::vector<uint32_t> table;
};

// ----------------------------------------------------------------- writer

TEST(png_streamer, writes_at_any_position)
{
    auto path = temp_file("positions.bin");
    bytes_t big(5000, 'B');
    {
        zul::streamer_t out(path.c_str());
        // The write at 1 replaces "BC" and leaves the position just after its own bytes, at 1 + 2
        // = 3, not at the end of the data, which is 4.
        out.append("ABCD", 4).write(1, "xy", 2); // back into the buffered bytes
        EXPECT_EQ(out.position(), 3u);
        out.write(10, "Z", 1);                    // past the end: a gap
        // The position is 11 after the "Z" at offset 10, so the large block follows it directly.
        out.append(big.data(), big.size());       // too large to buffer
        out.append("!", 1);
        EXPECT_EQ(out.end(), 11u + big.size() + 1);
        out.flush();
    }
    // The gap from offset 4 to 9 must read as six zero bytes.
    bytes_t expected = {'A', 'x', 'y', 'D', 0, 0, 0, 0, 0, 0, 'Z'};
    expected.insert(expected.end(), big.begin(), big.end());
    expected.push_back('!');
    EXPECT_EQ(read_file(path), expected);
    std::filesystem::remove(path);
}

// Checks the smallest file byte by byte: signature, then IHDR, IDAT and IEND with nothing between
// them.
TEST(png_streamer, one_pixel_file_layout)
{
    auto path = temp_file("one.png");
    zul::argb_bitmap_t image(1, 1);
    image.pixels[0] = 0xFF112233;
    { zul::png_streamer_t png(path.c_str(), image); }
    bytes_t file = read_file(path);
    std::filesystem::remove(path);

    ASSERT_GE(file.size(), 8u + 3 * 12);
    EXPECT_EQ(bytes_t(file.begin(), file.begin() + 8), (bytes_t{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}));
    std::vector<chunk_t> chunks = parse_chunks(file);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[0].type, "IHDR");
    // Width 1, height 1, depth 8, colour type 2 (RGB), then compression, filter and interlace
    // methods of 0. The pixel's alpha has no place in this format.
    EXPECT_EQ(chunks[0].data, (bytes_t{0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}));
    EXPECT_EQ(chunks[1].type, "IDAT");
    // One row: filter byte 0, then red, green and blue. A slip in channel order would show here as
    // 0x33 coming first.
    EXPECT_EQ(inflate_all(chunks[1].data), (bytes_t{0x00, 0x11, 0x22, 0x33}));
    // IEND has no data, so its CRC covers just the type and is the same in every PNG file.
    EXPECT_EQ(bytes_t(file.end() - 12, file.end()),
              (bytes_t{0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82}));
}

TEST(png_streamer, truecolour_and_indexed_images_decode_in_libpng)
{
    std::mt19937 random(7);
    test_bitmap_t truecolour(301, 67); // several deflate pieces, odd width
    // Most pixels are random in all 32 bits, alpha included. Where the sum is a multiple of 5, the
    // pixel is 0 for even x and white with alpha 0 for odd x.
    for (uint32_t y = 0; y < truecolour.height; ++y)
        for (uint32_t x = 0; x < truecolour.width; ++x)
            truecolour.row(y)[x] = (x * 7 + y * 3) % 5 ? random() : 0x00FFFFFF * (x & 1);
    test_bitmap_t indexed(40, 9);
    // The third entry has alpha 0x80, which must come back as 0xFF. The pixels below are indices
    // from 0 to 3, so each entry is used.
    indexed.table = {0xFF000000, 0xFF123456, 0x80ABCDEF, 0xFFFFFFFF};
    for (uint32_t y = 0; y < indexed.height; ++y)
        for (uint32_t x = 0; x < indexed.width; ++x)
            indexed.row(y)[x] = (x + y) % 4;

    for (test_bitmap_t* image : {&truecolour, &indexed}) {
        SCOPED_TRACE(image->table.empty() ? "truecolour" : "indexed");
        auto path = temp_file("written.png");
        { zul::png_streamer_t png(path.c_str(), *image); }
        bytes_t file = read_file(path);
        std::string command = "pngcheck -q " + path.string() + " > /dev/null 2>&1";
        // pngcheck is an extra judge, asked only where the shell finds it; without it the libpng
        // comparison still runs.
        if (std::system("command -v pngcheck > /dev/null 2>&1") == 0)
            EXPECT_EQ(std::system(command.c_str()), 0) << "pngcheck rejects the file";
        std::filesystem::remove(path);

        std::vector<chunk_t> chunks = parse_chunks(file);
        // IHDR, IDAT and IEND, plus PLTE for the indexed image. The exact count also means that
        // all pixel data goes into a single IDAT.
        ASSERT_EQ(chunks.size(), image->table.empty() ? 3u : 4u);
        // Byte 9 of IHDR is the colour type, after two 4-byte sizes and the depth: 2 for RGB, 3
        // for palette.
        EXPECT_EQ(chunks[0].data[9], image->table.empty() ? 2 : 3);
        libpng_image_t decoded = libpng_decode(file);
        ASSERT_EQ(decoded.width, image->width);
        ASSERT_EQ(decoded.height, image->height);
        for (uint32_t y = 0; y < image->height; ++y)
            for (uint32_t x = 0; x < image->width; ++x) {
                // The decoded image has no padding and is indexed by width, while the bitmap's
                // rows are reached through row().
                uint32_t raw = image->row(y)[x];
                uint32_t color = image->table.empty() ? raw : image->table[raw];
                // Alpha never reaches the file, not even the palette's.
                ASSERT_EQ(decoded.argb[y * image->width + x], color | 0xFF000000) << x << "," << y;
            }
    }
}

TEST(png_streamer, keeps_alpha_when_asked)
{
    std::mt19937 random(11);
    test_bitmap_t image(37, 5);
    // Random alpha, including values below 0xFF, so a writer that dropped or multiplied by it
    // would be caught.
    for (uint32_t& pixel : image.pixels)
        pixel = random();
    auto path = temp_file("alpha.png");
    { zul::png_streamer_t png(path.c_str(), image, zul::png_alpha_t::kept); }
    bytes_t file = read_file(path);
    if (std::system("command -v pngcheck > /dev/null 2>&1") == 0)
        EXPECT_EQ(std::system(("pngcheck -q " + path.string() + " > /dev/null 2>&1").c_str()), 0);
    std::filesystem::remove(path);

    EXPECT_EQ(parse_chunks(file)[0].data[9], 6); // truecolour with alpha
    // The file has its own alpha, so libpng_decode adds no filler and the full 32-bit pixels can
    // be compared.
    libpng_image_t decoded = libpng_decode(file);
    ASSERT_EQ(decoded.width, image.width);
    for (uint32_t y = 0; y < image.height; ++y)
        for (uint32_t x = 0; x < image.width; ++x)
            ASSERT_EQ(decoded.argb[y * image.width + x], image.row(y)[x]) << x << "," << y;
}

TEST(png_streamer, reports_file_errors)
{
    zul::argb_bitmap_t image(2, 2);
    try {
        zul::png_streamer_t png("/no/such/folder/x.png", image);
        FAIL() << "no error";
    } catch (const zul::streamer_error_t& error) {
        EXPECT_STREQ(error.what(), "Failed to create file '/no/such/folder/x.png'");
    }

    // A full disk shows while the constructor runs, not in the destructor.
    if (!std::filesystem::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    // Random pixels hardly compress. At 256 × 256 × 3 bytes the output is about 192 KiB, enough to
    // be sent to the device before the constructor is done. Writes to /dev/full fail as on a full
    // disk.
    std::mt19937 random(3);
    zul::argb_bitmap_t noise(256, 256);
    for (uint32_t& pixel : noise.pixels)
        pixel = random();
    try {
        zul::png_streamer_t png("/dev/full", noise);
        FAIL() << "no error";
    } catch (const zul::streamer_error_t& error) {
        EXPECT_STREQ(error.what(), "Error writing file");
    }
}

// ----------------------------------------------------------------- reader

// Encodes `source` with libpng, decodes it with both decoders, and checks
// that they agree; returns the decoded pixels.
std::vector<uint32_t> decode_like_libpng(const libpng_source_t& source)
{
    bytes_t file = libpng_encode(source);
    libpng_image_t expected = libpng_decode(file);
    zul::png_bitmap_t image = decode(file);
    EXPECT_EQ(image.width, source.width);
    EXPECT_EQ(image.height, source.height);
    // Rows are padded to a multiple of 16 pixels: a width of 33 gives 48, and 1 gives 16.
    EXPECT_EQ(image.stride, (source.width + 15) & ~15u);
    // With different sizes the row arithmetic below would compare unrelated pixels or leave the
    // expected image, so the comparison stops here.
    if (image.width != expected.width || image.height != expected.height)
        return {};
    for (uint32_t y = 0; y < image.height; ++y) {
        for (uint32_t x = 0; x < image.width; ++x)
            if (image.row(y)[x] != expected.argb[y * image.width + x]) {
                // One report is enough: a decoding slip usually spoils all later pixels as well.
                ADD_FAILURE() << "pixel " << x << "," << y;
                return {};
            }
        for (uint32_t x = image.width; x < image.stride; ++x)
            EXPECT_EQ(image.row(y)[x], 0u) << "padding";
    }
    // The padding is part of the result. Since it was checked to be 0, two results of the same
    // size can be compared as whole vectors.
    return image.pixels;
}

// Random samples for one format, with a palette (and fewer alpha values
// than entries) or a tRNS key equal to the first pixel.
libpng_source_t random_source(int color_type, int depth, uint32_t width, uint32_t height, std::mt19937& random)
{
    libpng_source_t source{width, height, color_type, depth, 0, {}, {}, {}};
    int channels = color_type == 2 ? 3 : color_type == 4 ? 2 : color_type == 6 ? 4 : 1;
    // Rows are whole bytes, rounded up: 33 pixels of 2-bit grey are 66 bits, and (66 + 7) / 8 = 9
    // bytes.
    size_t stride = (size_t{width} * channels * depth + 7) / 8;
    source.rows.resize(stride * height);
    // Forces at least a quarter of the bytes to 0, so the low palette indices, which carry the
    // transparency, turn up even at depth 8.
    for (uint8_t& byte : source.rows)
        byte = uint8_t(random() % 4 == 0 ? 0 : random());
    if (color_type == 3) {
        // Fills the palette to its full 1 << depth entries, so no random index falls outside it.
        // Blue holds the index, which makes the entries distinct and exposes a wrong lookup.
        for (int i = 0; i < 1 << depth; ++i)
            source.palette.push_back({uint8_t(random()), uint8_t(random()), uint8_t(i)});
        const bytes_t alpha = {0x00, 0x80, 0x40};
        // Depth 1 gets one alpha value for two entries, and greater depths get three. The entries
        // left over must decode as opaque.
        source.palette_alpha.assign(alpha.begin(), alpha.begin() + std::min(3, (1 << depth) - 1));
    }
    // Only grey and RGB take a colour key: the palette has its alpha list, and types 4 and 6 carry
    // alpha in each pixel.
    if (color_type == 0 || color_type == 2) {
        source.keyed = true;
        int sample_bytes = depth / 8;
        auto sample = [&](int channel) -> uint16_t {
            // The first pixel is in the top bits of the first byte. At depth 2, a byte of 0xB4
            // (10110100) gives the key 0xB4 >> 6 = 2.
            if (depth < 8)
                return uint16_t(source.rows[0] >> (8 - depth));
            const uint8_t* at = &source.rows[size_t(channel) * sample_bytes];
            return uint16_t(sample_bytes == 2 ? at[0] << 8 | at[1] : at[0]);
        };
        source.key.gray = sample(0);
        // The members of png_color_16 are index, red, green, blue and grey, in that order.
        if (color_type == 2)
            source.key = {0, sample(0), sample(1), sample(2), 0};
    }
    return source;
}

TEST(png_bitmap, every_format_filter_and_interlace_matches_libpng)
{
    // Pairs of colour type and depth: all 15 that the PNG format allows.
    const int formats[][2] = {
        {0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
        {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16},
    };
    // A width of 33 leaves a partly filled last byte at low depths. The small sizes leave
    // interlace passes empty: 5x3 has no row for the third pass, which starts at row 4, and 1x1
    // has pixels in the first pass alone.
    const uint32_t sizes[][2] = {{33, 7}, {5, 3}, {1, 1}};
    const int filters[] = {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
    std::mt19937 random(11);
    for (const auto& format : formats) {
        for (const auto& size : sizes) {
            libpng_source_t source = random_source(format[0], format[1], size[0], size[1], random);
            // With 64-byte IDAT chunks, a compressed stream longer than that is split, so the
            // reader has to carry inflation across chunk borders.
            source.compression_buffer = size[0] == 33 ? 64 : 8192;
            std::vector<uint32_t> plain;
            for (int interlace : {0, 1}) {
                for (int filter : filters) {
                    SCOPED_TRACE(testing::Message() << "type " << format[0] << " depth " << format[1] << " size "
                                                    << size[0] << "x" << size[1] << " interlace " << interlace
                                                    << " filter " << filter);
                    source.interlace = interlace;
                    source.filters = filter;
                    std::vector<uint32_t> pixels = decode_like_libpng(source);
                    if (plain.empty())
                        plain = pixels;
                    // Filter and interlacing change only how the pixels are stored, so all ten
                    // variants must match the first one decoded.
                    EXPECT_EQ(pixels, plain);
                }
            }
        }
    }
}

TEST(png_bitmap, sample_conversions)
{
    // 2-bit grey 0, 1, 2, 3.
    zul::png_bitmap_t grey = decode(make_png({ihdr(4, 1, 2, 0), idat({0, 0x1B}), iend}));
    // The row is padded to 16 pixels, so only the first four are compared.
    EXPECT_EQ(std::vector<uint32_t>(grey.pixels.begin(), grey.pixels.begin() + 4),
              (std::vector<uint32_t>{0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}));

    // An RGB key above 255 never matches 8-bit samples; an exact one does.
    chunk_t wide_key{"tRNS", {0x01, 0x10, 0x00, 0x20, 0x00, 0x30}};
    chunk_t key{"tRNS", {0x00, 0x10, 0x00, 0x20, 0x00, 0x30}};
    bytes_t rows = {0, 0x10, 0x20, 0x30, 0x10, 0x20, 0x31};
    zul::png_bitmap_t unkeyed = decode(make_png({ihdr(2, 1, 8, 2), wide_key, idat(rows), iend}));
    zul::png_bitmap_t keyed = decode(make_png({ihdr(2, 1, 8, 2), key, idat(rows), iend}));
    EXPECT_EQ(unkeyed.pixels[0], 0xFF102030u);
    // A match clears the alpha but keeps the colour. The second pixel differs from the key by 1 in
    // blue and stays opaque.
    EXPECT_EQ(keyed.pixels[0], 0x00102030u);
    EXPECT_EQ(keyed.pixels[1], 0xFF102031u);

    // Indices past the palette, and an indexed image without one, give 0.
    chunk_t palette{"PLTE", {0x11, 0x22, 0x33}};
    zul::png_bitmap_t short_palette = decode(make_png({ihdr(2, 1, 8, 3), palette, idat({0, 0, 5}), iend}));
    EXPECT_EQ(short_palette.pixels[0], 0xFF112233u);
    EXPECT_EQ(short_palette.pixels[1], 0u);
    zul::png_bitmap_t no_palette = decode(make_png({ihdr(1, 1, 8, 3), idat({0, 0}), iend}));
    EXPECT_EQ(no_palette.pixels[0], 0u);

    // The decoder starts at the buffer's position; unknown chunks are skipped.
    bytes_t file = make_png({ihdr(1, 1, 8, 0), {"tEXt", {'a', 0, 'b'}}, idat({0, 0x7F}), iend});
    // Three foreign bytes put the signature at offset 3, so a decoder that began at 0 would reject
    // the file.
    file.insert(file.begin(), {1, 2, 3});
    zul::safe_buffer_t buffer(file.data(), file.size());
    buffer.set_position(3);
    EXPECT_EQ(zul::png_bitmap_t(buffer).pixels[0], 0xFF7F7F7Fu);
}

TEST(png_bitmap, header_and_chunk_errors)
{
    // One malformed file: its chunks are assembled by make_png, and the decoder must throw exactly
    // `error`.
    struct case_t {
        const char* what;
        std::vector<chunk_t> chunks;
        const char* error;
    };
    // A valid row for a 1x1 8-bit grey image: filter byte 0 and one sample. Cases that use it
    // therefore fail for their chunk order, not for their pixels.
    const bytes_t row = {0, 0};
    // ihdr() takes width, height, depth, colour type, interlace, compression and filter method.
    // Codes -5 and -3 are zlib's Z_BUF_ERROR (input ran out) and Z_DATA_ERROR. In "PLTE entries",
    // depth 1 allows two colours and 9 bytes hold three.
    case_t cases[] = {
        {"no IHDR", {iend}, "Invalid PNG data"},
        {"IDAT first", {idat(row), ihdr(1, 1, 8, 0), iend}, "Invalid PNG data"},
        {"PLTE first", {{"PLTE", {1, 2, 3}}, ihdr(1, 1, 8, 3), iend}, "Invalid PNG data"},
        {"tRNS first", {{"tRNS", {0, 0}}, ihdr(1, 1, 8, 0), iend}, "Invalid PNG data"},
        {"second IHDR", {ihdr(1, 1, 8, 0), ihdr(1, 1, 8, 0), idat(row), iend}, "Invalid PNG data"},
        {"short IHDR", {{"IHDR", {0, 0, 0, 1, 0, 0, 0, 1, 8, 0, 0, 0}}, iend}, "Invalid PNG data"},
        {"huge", {ihdr(100000, 100000, 8, 6), iend}, "Invalid PNG data"},
        {"too wide", {ihdr(16385, 1, 8, 0), iend}, "Invalid PNG data"},
        {"zero height", {ihdr(1, 0, 8, 0), iend}, "Invalid PNG data"},
        {"depth 3", {ihdr(1, 1, 3, 0), iend}, "Invalid bit depth 3"},
        {"type 5", {ihdr(1, 1, 8, 5), iend}, "Invalid color format 5"},
        {"rgb depth 4", {ihdr(1, 1, 4, 2), iend}, "Invalid bit depth 4 for color format 2"},
        {"indexed depth 16", {ihdr(1, 1, 16, 3), iend}, "Invalid bit depth 16 for color format 3"},
        {"compression", {ihdr(1, 1, 8, 0, 0, 1), iend}, "Invalid decompression type 1"},
        {"filter method", {ihdr(1, 1, 8, 0, 0, 0, 1), iend}, "Invalid filter type 1"},
        {"interlace", {ihdr(1, 1, 8, 0, 2), iend}, "Invalid interlace type 2"},
        {"grey PLTE", {ihdr(1, 1, 8, 0), {"PLTE", {1, 2, 3}}, iend}, "Invalid palette chunk for color format 0"},
        {"PLTE length", {ihdr(1, 1, 8, 3), {"PLTE", {1, 2, 3, 4}}, iend}, "Invalid size for palette chunk"},
        {"PLTE entries", {ihdr(1, 1, 1, 3), {"PLTE", {1, 2, 3, 4, 5, 6, 7, 8, 9}}, iend},
         "Invalid size for palette chunk"},
        {"tRNS past PLTE", {ihdr(1, 1, 8, 3), {"PLTE", {1, 2, 3}}, {"tRNS", {1, 2}}, iend},
         "Invalid tRNS chunk length"},
        {"grey tRNS", {ihdr(1, 1, 8, 0), {"tRNS", {0, 0, 0}}, iend}, "Invalid tRNS chunk length"},
        {"rgb tRNS", {ihdr(1, 1, 8, 2), {"tRNS", {0, 0}}, iend}, "Invalid tRNS chunk length"},
        {"rgba tRNS", {ihdr(1, 1, 8, 6), {"tRNS", {0}}, iend}, "tRNS chunk encountered for mode other than 3"},
        {"filter 5", {ihdr(1, 1, 8, 0), idat({5, 0}), iend}, "Invalid filter type 5"},
        {"rows missing", {ihdr(1, 3, 8, 0), idat({0, 1, 0, 2}), iend}, "Error -5 decompressing data"},
        {"no IDAT", {ihdr(1, 1, 8, 0), iend}, "Error -5 decompressing data"},
        {"not zlib", {ihdr(1, 1, 8, 0), {"IDAT", {1, 2, 3, 4}}, iend}, "Error -3 decompressing data"},
    };
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decode_error(make_png(c.chunks)), c.error);
    }
    // First a signature with a wrong last byte, then one that ends after three bytes; both must
    // give the same message.
    EXPECT_EQ(decode_error({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0B}), "Invalid PNG header");
    EXPECT_EQ(decode_error({0x89, 'P', 'N'}), "Invalid PNG header");
}

TEST(png_bitmap, damaged_files)
{
    std::mt19937 random(5);
    // An interlaced 4-bit palette image: 9 pixels are 36 bits, so a row takes 5 bytes.
    libpng_source_t source{9, 4, 3, 4, 1, bytes_t(5 * 4), {}, {}};
    for (uint8_t& byte : source.rows)
        byte = uint8_t(random());
    // The high nibble is the first pixel, so pixel 0 has index 0, the one entry with its own
    // colour and alpha.
    source.rows[0] = 0x01;
    source.palette.assign(16, png_color{4, 5, 6});
    source.palette[0] = {1, 2, 3};
    source.palette_alpha = {7};
    source.compression_buffer = 16;
    bytes_t file = libpng_encode(source);
    std::vector<chunk_t> chunks = parse_chunks(file);
    // IHDR, PLTE, tRNS and IEND make four, so more than five chunks means at least two IDATs.
    ASSERT_GT(chunks.size(), 5u); // several IDATs
    ASSERT_EQ(decode(file).pixels[0], 0x07010203u); // index 0, lowered by tRNS

    // A flipped byte anywhere in a chunk's type, data or CRC names it.
    for (const chunk_t& chunk : chunks) {
        // The first type byte, the middle of the data and the second CRC byte. For the empty IEND,
        // the middle position is the first CRC byte.
        for (size_t at : {chunk.offset + 4, chunk.offset + 8 + chunk.data.size() / 2, chunk.offset + 9 + chunk.data.size()}) {
            bytes_t damaged = file;
            damaged[at] ^= 0x40;
            SCOPED_TRACE(chunk.type + " at " + std::to_string(at));
            // Read from the damaged copy: when the flip hits the type, the message must name the
            // altered type as it stands in the file.
            std::string type(damaged.begin() + chunk.offset + 4, damaged.begin() + chunk.offset + 8);
            EXPECT_EQ(decode_error(damaged), "Invalid CRC on '" + type + "' chunk");
        }
    }

    // Cut anywhere: an error, never a read outside the data. What may go
    // unread (IEND, the zlib checksum after the last row) may be missing.
    std::vector<uint32_t> whole = decode(file).pixels;
    // Tries each shorter length from 0 up. A cut file may decode without an error only if its
    // pixels equal those of the whole file.
    for (size_t size = 0; size < file.size(); ++size) {
        bytes_t cut(file.begin(), file.begin() + size);
        if (decode_error(cut) == "no error")
            EXPECT_EQ(decode(cut).pixels, whole) << size;
    }
    // Cut after the first IDAT: the rows run out.
    bytes_t first_piece(file.begin(), file.begin() + chunks[4].offset);
    EXPECT_EQ(decode_error(first_piece), "Error -5 decompressing data");
    // A huge chunk length stays inside the buffer.
    bytes_t huge_length = file;
    // The top byte of the PLTE length: 48 bytes (0x30) become 0xFF000030. The check below compares
    // only the start of the message, as the rest holds numbers.
    huge_length[chunks[1].offset] = 0xFF;
    EXPECT_EQ(decode_error(huge_length).rfind("Out of bounds", 0), 0u);
}

} // namespace
