/*
 * Decides how a frame is enlarged and finds the function that does it. choose_output settles mode,
 * stretch and output size; find_frame_converter maps an applied choice to a converter, from a
 * table for copies and replication or through epx_converter for modes 2, 4 and 6. Palette-based
 * converters feed value rows to a sink, while 32-bit pixels are copied as they stand.
 */
#include "video/frame_convert.h"

#include "video/epx_scalers.h"
#include "video/frame_convert_rows.h"

#include <array>

using namespace frame_rows;

output_choice_t choose_output(uint32_t mode, bool stretch, uint8_t bpp, uint32_t width, uint32_t height)
{
    if (depth_class(bpp) == 3) {
        mode = 0;
        stretch = false;
    }
    // Computed in 64 bits so that a large frame cannot wrap and slip under the limit. The stretch
    // rounds down: 400 lines give 480, 201 give 241.
    const auto size_at = [&](uint32_t m) {
        const uint64_t s = scale_factor(m);
        const uint64_t h = height * s;
        return std::array<uint64_t, 2>{width * s, stretch ? h * 6 / 5 : h};
    };
    auto size = size_at(mode);
    // The stretch survives this fallback: 6000 x 1000 at mode 3 would be 18,000 wide, so it
    // becomes 6000 x 1000, or 6000 x 1200 stretched.
    if (size[0] > max_output_side || size[1] > max_output_side) {
        mode = 0;
        size = size_at(0);
    }
    return {mode, stretch, static_cast<uint32_t>(size[0]), static_cast<uint32_t>(size[1])};
}

namespace {

template <typename T, typename Sink> void copy_rows(const frame_pixels_t& frame, Sink sink)
{
    for (uint32_t y = 0; y < frame.height; ++y)
        sink.emit(source_row<T>(frame, y), frame.width, 1);
}

// Widens here by repeating each value S times and leaves the S-fold height to the sink's `repeat`.
template <typename T, uint32_t S, typename Sink>
void replicate_rows(const frame_pixels_t& frame, Sink sink, scale_buffers_t& buffers)
{
    T* row = row_buffer<T>(buffers, size_t{frame.width} * S);
    for (uint32_t y = 0; y < frame.height; ++y) {
        const T* source = source_row<T>(frame, y);
        for (uint32_t x = 0; x < frame.width; ++x)
            for (uint32_t i = 0; i < S; ++i)
                row[x * S + i] = source[x];
        sink.emit(row, frame.width * S, S);
    }
}

template <typename T, uint32_t S, bool Stretch>
void replicate(const frame_pixels_t& frame, uint32_t* destination, uint32_t pitch, scale_buffers_t& buffers)
{
    if (frame.width == 0 || frame.height == 0)
        return;
    const colours_t<T> colours{frame.palette};
    if constexpr (Stretch)
        replicate_rows<T, S>(frame, stretch_sink_t<T>{colours, destination, pitch}, buffers);
    else
        replicate_rows<T, S>(frame, direct_sink_t<T>{colours, destination, pitch}, buffers);
}

template <typename T, bool Stretch>
void copy(const frame_pixels_t& frame, uint32_t* destination, uint32_t pitch, scale_buffers_t&)
{
    if (frame.width == 0 || frame.height == 0)
        return;
    const colours_t<T> colours{frame.palette};
    if constexpr (Stretch)
        copy_rows<T>(frame, stretch_sink_t<T>{colours, destination, pitch});
    else
        copy_rows<T>(frame, direct_sink_t<T>{colours, destination, pitch});
}

// The stored values already serve as host colours, so no palette is read; both pitches count
// pixels, not bytes.
void copy_true_colour(const frame_pixels_t& frame, uint32_t* destination, uint32_t pitch, scale_buffers_t&)
{
    for (uint32_t y = 0; y < frame.height; ++y, destination += pitch)
        std::memcpy(destination, source_row<uint32_t>(frame, y), frame.width * sizeof(uint32_t));
}

// Index = mode * 8 + stretch * 4 + depth class.
constexpr std::array<frame_converter_t, 56> make_table()
{
    // Among the slots left null are depth class 2 and modes 2, 4 and 6, which find_frame_converter
    // handles before the lookup.
    std::array<frame_converter_t, 56> table{};
    table[0] = copy<uint8_t, false>;
    table[1] = copy<uint16_t, false>;
    table[3] = copy_true_colour;
    table[4] = copy<uint8_t, true>;
    table[5] = copy<uint16_t, true>;
    table[8] = replicate<uint8_t, 2, false>;
    table[9] = replicate<uint16_t, 2, false>;
    table[12] = replicate<uint8_t, 2, true>;
    table[13] = replicate<uint16_t, 2, true>;
    table[24] = replicate<uint8_t, 3, false>;
    table[25] = replicate<uint16_t, 3, false>;
    table[28] = replicate<uint8_t, 3, true>;
    table[29] = replicate<uint16_t, 3, true>;
    table[40] = replicate<uint8_t, 4, false>;
    table[41] = replicate<uint16_t, 4, false>;
    table[44] = replicate<uint8_t, 4, true>;
    table[45] = replicate<uint16_t, 4, true>;
    return table;
}

constexpr std::array<frame_converter_t, 56> plain_converters = make_table();

} // namespace

frame_converter_t find_frame_converter(uint32_t mode, bool stretch, uint8_t bpp)
{
    const uint32_t depth = depth_class(bpp);
    // Tested before the mode, so a 32-bit frame gets the plain copy even for a mode above 6.
    if (depth == 3)
        return copy_true_colour;
    // Modes above 6 would index past the 56 entries.
    if (mode > 6 || depth == 2)
        return nullptr;
    if (mode == 2 || mode == 4 || mode == 6)
        return epx_converter(mode, stretch, depth == 1);
    // Mode 3, stretched, 16-bit: 24 + 4 + 1 = 29, the three-times replication.
    return plain_converters[mode * 8 + (stretch ? 4 : 0) + depth];
}
