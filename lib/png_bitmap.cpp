/*
 * Turns a PNG into 32-bit ARGB pixels in two stages. read_chunks checks each chunk's CRC, lets the
 * header size the image, keeps the palette and transparency, and merely collects the IDAT pieces.
 * decode then inflates those pieces as one stream, row by row, undoes each row's filter against
 * the row above it in the same pass, and has store_row spread the pixels over the image. All of
 * this runs in the decoder's constructor, which writes straight into the caller's bitmap and
 * reports errors by throwing.
 */
#include "lib/png_bitmap.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <zlib.h>

#include "lib/crc32.h"
#include "lib/exception.h"

namespace zul {

namespace {

constexpr uint8_t png_signature[8] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

// The values are the header's colour type byte as it stands, and decode() uses them as indices
// into its channel table, so they cannot be renumbered.
enum color_type_t : uint8_t {
    grey = 0,
    truecolor = 2,
    indexed = 3,
    grey_alpha = 4,
    truecolor_alpha = 6,
};

// One pass over the image: Adam7's seven, or a single one without
// interlacing.
struct pass_t {
    uint32_t first_column, column_step, first_row, row_step;
};

constexpr pass_t whole_image = {0, 1, 0, 1};
// Columns come before rows: {4, 8, 0, 8} takes columns 4, 12, 20 and on from rows 0, 8, 16 and on.
// Together the passes cover each pixel once.
constexpr pass_t adam7[7] = {
    {0, 8, 0, 8}, {4, 8, 0, 8}, {0, 4, 4, 8}, {2, 4, 0, 4}, {0, 2, 2, 4}, {1, 2, 0, 2}, {0, 1, 1, 2},
};

uint32_t pass_extent(uint32_t size, uint32_t first, uint32_t step)
{
    // Rounds up: width 10 from column 4 in steps of 8 gives (10 - 4 + 7) / 8 = 1. The test keeps
    // the subtraction from wrapping when the image ends before the pass's first pixel.
    return size > first ? (size - first + step - 1) / step : 0;
}

// The IDAT pieces as one zlib stream, read out a row at a time. The inflate
// state is released however decoding ends.
class inflater_t {
public:
    explicit inflater_t(const std::vector<safe_buffer_t>& pieces) : pieces(pieces)
    {
        // The zeroed stream makes zlib use its default allocator. If this throws, the destructor
        // does not run, as the object was never completed.
        int result = inflateInit(&stream);
        if (result != Z_OK)
            throw string_exception_t("Error %d decompressing data", result);
    }
    ~inflater_t() { inflateEnd(&stream); }
    // A copy would share the inflate state and release it twice.
    inflater_t(const inflater_t&) = delete;
    inflater_t& operator=(const inflater_t&) = delete;

    // Fills `size` bytes; data that runs out first is an error.
    void read(uint8_t* out, size_t size)
    {
        stream.next_out = out;
        stream.avail_out = static_cast<uInt>(size);
        while (stream.avail_out > 0) {
            // A piece may end anywhere, even inside a row, so the next one is loaded as soon as
            // the input is used up. The `continue` also steps over empty pieces.
            if (stream.avail_in == 0 && next_piece < pieces.size()) {
                const safe_buffer_t& piece = pieces[next_piece++];
                stream.next_in = const_cast<uint8_t*>(piece.data());
                stream.avail_in = static_cast<uInt>(piece.size());
                continue;
            }
            // Once the pieces are used up, inflate may still hand out output it holds; when it can
            // make no more progress it returns an error, which ends the loop through the throw.
            int result = inflate(&stream, Z_NO_FLUSH);
            // The stream may end exactly on the last byte asked for. Ending earlier has to become
            // an error here, as inflate would go on returning Z_STREAM_END and the loop would not
            // finish.
            if (result == Z_STREAM_END && stream.avail_out > 0)
                result = Z_BUF_ERROR;
            if (result != Z_OK && result != Z_STREAM_END)
                throw string_exception_t("Error %d decompressing data", result);
        }
    }

private:
    // Held by reference: the vector must outlive the inflater.
    const std::vector<safe_buffer_t>& pieces;
    size_t next_piece = 0;
    z_stream stream{};
};

uint8_t paeth(uint8_t left, uint8_t above, uint8_t above_left)
{
    // Computed as int, since the estimate can fall below 0 or rise above 255. For left 10, above
    // 20 and above_left 15 it is 15, the distances are 5, 5 and 0, and above_left is chosen. Ties
    // go to left, then above; the order is part of the format, and changing it would corrupt rows.
    int estimate = left + above - above_left;
    int to_left = std::abs(estimate - left);
    int to_above = std::abs(estimate - above);
    int to_above_left = std::abs(estimate - above_left);
    if (to_left <= to_above && to_left <= to_above_left)
        return left;
    return to_above <= to_above_left ? above : above_left;
}

// Undoes one row's filter against the previous row of its pass; `unit` is
// the distance to the byte of the same channel one pixel to the left.
void unfilter(uint8_t filter, uint8_t* row, const uint8_t* above, size_t size, size_t unit)
{
    switch (filter) {
    case 0:
        break;
    // The first pixel has no left neighbour, which counts as 0, so its bytes stay as they are.
    // Going forward matters: row[i - unit] must already be undone when it is added.
    case 1:
        for (size_t i = unit; i < size; ++i)
            row[i] = uint8_t(row[i] + row[i - unit]);
        break;
    case 2:
        for (size_t i = 0; i < size; ++i)
            row[i] = uint8_t(row[i] + above[i]);
        break;
    case 3:
        for (size_t i = 0; i < size; ++i) {
            unsigned left = i >= unit ? row[i - unit] : 0;
            // The sum needs its ninth bit before it is halved: 255 and 255 average to 255, where
            // an 8-bit sum would give 127.
            row[i] = uint8_t(row[i] + ((left + above[i]) >> 1));
        }
        break;
    case 4:
        for (size_t i = 0; i < size; ++i) {
            uint8_t left = i >= unit ? row[i - unit] : 0;
            uint8_t above_left = i >= unit ? above[i - unit] : 0;
            row[i] = uint8_t(row[i] + paeth(left, above[i], above_left));
        }
        break;
    default:
        throw string_exception_t("Invalid filter type %d", int(filter));
    }
}

uint32_t argb(uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue)
{
    return alpha << 24 | red << 16 | green << 8 | blue;
}

uint32_t big_endian_16(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) << 8 | bytes[1];
}

class png_decoder_t {
public:
    png_decoder_t(const safe_buffer_t& png, bitmap_t<unsigned int>& image) : image(image)
    {
        // A separate view takes over the read offset and gets its own byte order, so the caller's
        // buffer is not moved.
        safe_buffer_t in = png.subset(0, png.size());
        in.set_position(png.position());
        in.set_big_endian(true);
        read_chunks(in);
        decode();
    }

private:
    void read_chunks(safe_buffer_t& in);
    void read_header(const safe_buffer_t& data);
    void read_palette(const safe_buffer_t& data);
    void read_transparency(const safe_buffer_t& data);
    void decode();
    void store_row(const uint8_t* row, uint32_t columns, uint32_t* out, uint32_t step) const;

    bitmap_t<unsigned int>& image;
    bool have_header = false;
    uint8_t depth = 0;
    uint8_t color_type = 0;
    uint8_t interlace = 0;
    std::vector<uint32_t> palette;
    // Indexed pixels look colours up here: indices past the palette (or
    // without one) give 00000000h.
    std::array<uint32_t, 256> index_colors{};
    bool have_key = false;
    // Compared with the samples as they stand in the file, before any scaling or cut to 8 bits.
    uint32_t key_red = 0, key_green = 0, key_blue = 0; // the grey key is key_red
    std::vector<safe_buffer_t> pieces;
};

void png_decoder_t::read_chunks(safe_buffer_t& in)
{
    if (in.remaining() < sizeof png_signature ||
        std::memcmp(in.data() + in.position(), png_signature, sizeof png_signature) != 0)
        throw string_exception_t("Invalid PNG header");
    in.set_position(in.position() + sizeof png_signature);

    while (in.remaining() > 0) {
        uint32_t length = in.read<uint32_t>();
        // The CRC covers the type and the data but not the length, so both are taken as one piece.
        // The sum is made in 64 bits because a length near FFFFFFFFh would wrap in 32.
        safe_buffer_t body = in.read_subset(uint64_t{length} + 4);
        uint32_t crc = in.read<uint32_t>();
        const uint8_t* type = body.data();
        if (crc32(body.data(), body.size()) != crc)
            throw string_exception_t("Invalid CRC on '%c%c%c%c' chunk", type[0], type[1], type[2], type[3]);
        safe_buffer_t data = body.subset(4, length);

        // The CRC of IEND has been checked by now, and bytes after it are ignored. Input that
        // stops after a whole chunk without an IEND also ends the loop normally.
        if (std::memcmp(type, "IEND", 4) == 0)
            break;
        bool is_header = std::memcmp(type, "IHDR", 4) == 0;
        // These chunks are judged by the colour type and depth, or need the image they describe,
        // so the header has to come first. Chunk types not named here are skipped once their CRC
        // holds.
        bool needs_header = std::memcmp(type, "PLTE", 4) == 0 || std::memcmp(type, "tRNS", 4) == 0 ||
                            std::memcmp(type, "IDAT", 4) == 0;
        if ((is_header && have_header) || (needs_header && !have_header))
            throw string_exception_t("Invalid PNG data");

        if (is_header)
            read_header(data);
        else if (std::memcmp(type, "PLTE", 4) == 0)
            read_palette(data);
        else if (std::memcmp(type, "tRNS", 4) == 0)
            read_transparency(data);
        else if (std::memcmp(type, "IDAT", 4) == 0)
            pieces.push_back(data);
    }
    // Reached without a header when the signature is followed by nothing, or by skipped chunks
    // alone; decode() would then run with a depth of 0.
    if (!have_header)
        throw string_exception_t("Invalid PNG data");
}

void png_decoder_t::read_header(const safe_buffer_t& data)
{
    if (data.size() < 13)
        throw string_exception_t("Invalid PNG data");
    uint32_t width = data.get<uint32_t>(0);
    uint32_t height = data.get<uint32_t>(4);
    depth = data.get<uint8_t>(8);
    color_type = data.get<uint8_t>(9);
    uint8_t compression = data.get<uint8_t>(10);
    uint8_t filter = data.get<uint8_t>(11);
    interlace = data.get<uint8_t>(12);

    // Checked before the allocation below, which depends on both sides.
    if (width == 0 || height == 0 || width > png_bitmap_t::max_side || height > png_bitmap_t::max_side)
        throw string_exception_t("Invalid PNG data");
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
        throw string_exception_t("Invalid bit depth %d", int(depth));
    if (color_type != grey && color_type != truecolor && color_type != indexed && color_type != grey_alpha &&
        color_type != truecolor_alpha)
        throw string_exception_t("Invalid color format %d", int(color_type));
    // Depths below 8 pack several pixels into a byte, which is allowed for the one-channel types
    // only; a 16-bit index would exceed the 256 colours of the lookup table.
    if ((depth < 8 && color_type != grey && color_type != indexed) || (depth == 16 && color_type == indexed))
        throw string_exception_t("Invalid bit depth %d for color format %d", int(depth), int(color_type));
    if (compression != 0)
        throw string_exception_t("Invalid decompression type %d", int(compression));
    if (filter != 0)
        throw string_exception_t("Invalid filter type %d", int(filter));
    if (interlace > 1)
        throw string_exception_t("Invalid interlace type %d", int(interlace));

    have_header = true;
    image.width = width;
    image.height = height;
    image.stride = padded_stride(width);
    // The stride counts pixels, not bytes, and any columns beyond the width stay 0.
    image.pixels.assign(size_t{image.stride} * height, 0);
}

void png_decoder_t::read_palette(const safe_buffer_t& data)
{
    if (color_type == grey || color_type == grey_alpha)
        throw string_exception_t("Invalid palette chunk for color format %d", int(color_type));
    uint64_t entries = data.size() / 3;
    // Three bytes per entry, and no more entries than the depth can number: depth 4 allows 16, or
    // 48 bytes.
    if (data.size() % 3 != 0 || entries > (uint64_t{1} << depth))
        throw string_exception_t("Invalid size for palette chunk");
    palette.resize(entries);
    for (uint64_t i = 0; i < entries; ++i) {
        const uint8_t* rgb = data.data() + 3 * i;
        palette[i] = argb(0xFF, rgb[0], rgb[1], rgb[2]);
    }
}

void png_decoder_t::read_transparency(const safe_buffer_t& data)
{
    switch (color_type) {
    case indexed:
        // A shorter chunk leaves the remaining entries opaque. Before a palette has been read, any
        // non-empty chunk is too long, so the palette must come first.
        if (data.size() > palette.size())
            throw string_exception_t("Invalid tRNS chunk length");
        for (uint64_t i = 0; i < data.size(); ++i)
            palette[i] = (palette[i] & 0x00FFFFFF) | uint32_t(data.data()[i]) << 24;
        break;
    case grey:
        if (data.size() != 2)
            throw string_exception_t("Invalid tRNS chunk length");
        have_key = true;
        key_red = data.get<uint16_t>(0);
        break;
    case truecolor:
        if (data.size() != 6)
            throw string_exception_t("Invalid tRNS chunk length");
        have_key = true;
        key_red = data.get<uint16_t>(0);
        key_green = data.get<uint16_t>(2);
        key_blue = data.get<uint16_t>(4);
        break;
    default:
        throw string_exception_t("tRNS chunk encountered for mode other than 3");
    }
}

void png_decoder_t::decode()
{
    // Samples per pixel by colour type; the zeros at 1 and 5 belong to types that read_header
    // rejects.
    static constexpr uint32_t channels[7] = {1, 0, 3, 1, 2, 0, 4};
    uint32_t bits_per_pixel = depth * channels[color_type];
    // At least one byte: 4-bit grey gives 4 / 8 = 0 and so uses 1, the whole byte before, while
    // 16-bit truecolour gives 48 / 8 = 6.
    size_t unit = std::max<size_t>(1, bits_per_pixel / 8);
    // Copied after all chunks are read, so the alpha from tRNS is included. The cap matters for
    // 16-bit truecolour, whose palette limit of 1 << 16 entries is larger than the table.
    std::copy_n(palette.begin(), std::min<size_t>(palette.size(), index_colors.size()), index_colors.begin());

    // A row fills whole bytes: 10 pixels of 1 bit take (10 + 7) / 8 = 2.
    auto row_bytes = [&](uint32_t columns) { return (size_t{bits_per_pixel} * columns + 7) / 8; };
    size_t widest = row_bytes(image.width);
    // The extra byte in front holds the row's filter type. Passes are no wider than the image, so
    // both buffers fit all of them.
    std::vector<uint8_t> current(1 + widest);
    std::vector<uint8_t> previous(1 + widest);
    inflater_t data(pieces);

    const pass_t* passes = interlace ? adam7 : &whole_image;
    size_t pass_count = interlace ? std::size(adam7) : 1;
    for (size_t p = 0; p < pass_count; ++p) {
        const pass_t& pass = passes[p];
        uint32_t columns = pass_extent(image.width, pass.first_column, pass.column_step);
        uint32_t rows = pass_extent(image.height, pass.first_row, pass.row_step);
        // An empty pass has no bytes in the stream, not even filter types; reading a row for it
        // would shift everything after it.
        if (columns == 0 || rows == 0)
            continue;
        size_t size = row_bytes(columns);
        // The row above a pass's first row counts as zeros; without this the last row of the pass
        // before would leak into the filter.
        std::fill_n(previous.begin(), 1 + size, 0);
        for (uint32_t r = 0; r < rows; ++r) {
            data.read(current.data(), 1 + size);
            unfilter(current[0], current.data() + 1, previous.data() + 1, size, unit);
            // In the pass {0, 4, 4, 8}, row 1 lands on image row 4 + 1 * 8 = 12.
            uint32_t y = pass.first_row + r * pass.row_step;
            store_row(current.data() + 1, columns, image.row(y) + pass.first_column, pass.column_step);
            // The unfiltered row becomes the row above for the next one; the old contents are
            // overwritten by the next read.
            current.swap(previous);
        }
    }
}

// Converts one unfiltered row of `columns` pixels into ARGB, `step` pixels
// apart in the image.
void png_decoder_t::store_row(const uint8_t* row, uint32_t columns, uint32_t* out, uint32_t step) const
{
    const bool wide = depth == 16;
    switch (color_type) {
    case grey:
        if (depth < 8) {
            // Spreads the levels over 0 to 255: 1 * 255, 3 * 85 and 15 * 17 all give 255. Entries
            // 0 and 3 stand for depths that do not occur.
            static constexpr uint32_t scale[5] = {0, 255, 85, 0, 17};
            uint32_t mask = (1u << depth) - 1;
            for (uint32_t x = 0; x < columns; ++x, out += step) {
                uint32_t bit = x * depth;
                // Pixels are packed from the high bit down. At depth 2, pixel 5 starts at bit 10:
                // byte 1, shifted right by 8 - 2 - 2 = 4.
                uint32_t value = (row[bit / 8] >> (8 - depth - bit % 8)) & mask;
                uint32_t level = value * scale[depth];
                *out = argb(have_key && value == key_red ? 0 : 0xFF, level, level, level);
            }
        } else {
            for (uint32_t x = 0; x < columns; ++x, out += step) {
                const uint8_t* sample = row + (wide ? 2 * x : x);
                // The key is matched on all 16 bits, though the pixel keeps just the high byte:
                // 1234h and 1256h both show as 12h, but a key of 1234h clears only the first.
                uint32_t value = wide ? big_endian_16(sample) : sample[0];
                *out = argb(have_key && value == key_red ? 0 : 0xFF, sample[0], sample[0], sample[0]);
            }
        }
        break;
    case truecolor:
        for (uint32_t x = 0; x < columns; ++x, out += step) {
            const uint8_t* pixel = row + (wide ? 6 : 3) * size_t{x};
            uint32_t red = wide ? big_endian_16(pixel) : pixel[0];
            uint32_t green = wide ? big_endian_16(pixel + 2) : pixel[1];
            uint32_t blue = wide ? big_endian_16(pixel + 4) : pixel[2];
            // All three samples must match; a pixel that shares one or two of them with the key
            // stays opaque.
            bool clear = have_key && red == key_red && green == key_green && blue == key_blue;
            *out = argb(clear ? 0 : 0xFF, pixel[0], pixel[wide ? 2 : 1], pixel[wide ? 4 : 2]);
        }
        break;
    case indexed: {
        // The mask keeps the index below 1 << depth, at most 256, so the lookup stays inside the
        // table whatever the palette's size.
        uint32_t mask = (1u << depth) - 1;
        for (uint32_t x = 0; x < columns; ++x, out += step) {
            uint32_t bit = x * depth;
            *out = index_colors[(row[bit / 8] >> (8 - depth - bit % 8)) & mask];
        }
        break;
    }
    case grey_alpha:
        for (uint32_t x = 0; x < columns; ++x, out += step) {
            // At 16 bits the samples are two bytes each, so the high byte of alpha is at offset 2
            // instead of 1.
            const uint8_t* pixel = row + (wide ? 4 : 2) * size_t{x};
            *out = argb(pixel[wide ? 2 : 1], pixel[0], pixel[0], pixel[0]);
        }
        break;
    case truecolor_alpha:
        for (uint32_t x = 0; x < columns; ++x, out += step) {
            const uint8_t* pixel = row + (wide ? 8 : 4) * size_t{x};
            if (wide)
                *out = argb(pixel[6], pixel[0], pixel[2], pixel[4]);
            else
                *out = argb(pixel[3], pixel[0], pixel[1], pixel[2]);
        }
        break;
    }
}

} // namespace

// The base gets its real size and pixels from the decoder, through the reference passed to it. A
// bad PNG makes this constructor throw, so no half-decoded bitmap reaches the caller.
png_bitmap_t::png_bitmap_t(const safe_buffer_t& png) : argb_bitmap_t(0, 0, 0)
{
    png_decoder_t decoder(png, *this);
}

} // namespace zul
