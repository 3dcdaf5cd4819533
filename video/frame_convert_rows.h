#pragma once

// Row machinery shared by the copy, replication and EPX converters: a
// producer expands source rows into rows of stored values, and a sink turns
// each value row into host colours, either straight or through the 6:5
// stretch.

#include "video/frame_convert.h"
#include "video/video_frame.h"

#include <cstring>

namespace frame_rows {

template <typename T> struct colours_t;

template <> struct colours_t<uint8_t> {
    const uint32_t* palette;
    uint32_t colour(uint8_t v) const { return palette[v]; }
    uint32_t dimmed(uint8_t v) const { return palette[256 + v]; }
};

template <> struct colours_t<uint16_t> {
    const uint32_t* palette;
    uint32_t colour(uint16_t v) const { return palette[v]; }
    uint32_t dimmed(uint16_t v) const { return video_frame_t::dimmed(palette[v]); }
};

template <typename T> const T* source_row(const frame_pixels_t& frame, int64_t y)
{
    return reinterpret_cast<const T*>(frame.pixels) + (y + 8) * static_cast<int64_t>(frame.pitch) + 8;
}

// Writes each value row in colour, `repeat` times one below the other.
template <typename T> struct direct_sink_t {
    colours_t<T> colours;
    uint32_t* destination;
    uint32_t pitch;

    void emit(const T* values, uint32_t count, uint32_t repeat)
    {
        uint32_t* first = destination;
        for (uint32_t i = 0; i < count; ++i)
            first[i] = colours.colour(values[i]);
        destination += pitch;
        for (uint32_t r = 1; r < repeat; ++r, destination += pitch)
            std::memcpy(destination, first, count * sizeof(uint32_t));
    }
};

// The 6:5 stretch: every run of five scaled rows gives six output rows, the
// inner four blended by packed additions of colours and dimmed colours.
// Dimmed channels are even and never above their colour's, so the halves are
// exact and no channel borrows from its neighbour. An incomplete last run
// leaves its one partial row below the picture.
template <typename T> struct stretch_sink_t {
    colours_t<T> colours;
    uint32_t* destination;
    uint32_t pitch;
    uint32_t position = 0;

    void emit(const T* values, uint32_t count, uint32_t repeat)
    {
        for (uint32_t r = 0; r < repeat; ++r)
            feed(values, count);
    }

    void feed(const T* values, uint32_t count)
    {
        uint32_t* upper = destination + position * pitch;
        uint32_t* lower = upper + pitch;
        switch (position) {
        case 0:
            for (uint32_t i = 0; i < count; ++i) {
                upper[i] = colours.colour(values[i]);
                lower[i] = colours.dimmed(values[i]) >> 1;
            }
            break;
        case 1:
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t d = colours.dimmed(values[i]);
                upper[i] += colours.colour(values[i]) - (d >> 1);
                lower[i] = d;
            }
            break;
        case 2:
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t c = colours.colour(values[i]) - colours.dimmed(values[i]);
                upper[i] += c;
                lower[i] = c;
            }
            break;
        case 3:
            for (uint32_t i = 0; i < count; ++i) {
                const uint32_t d = colours.dimmed(values[i]);
                upper[i] += d;
                lower[i] = colours.colour(values[i]) - (d >> 1);
            }
            break;
        default:
            for (uint32_t i = 0; i < count; ++i) {
                upper[i] += colours.dimmed(values[i]) >> 1;
                lower[i] = colours.colour(values[i]);
            }
            destination += 6 * pitch;
            position = 0;
            return;
        }
        ++position;
    }
};

// A row buffer of `count` elements of T, kept in the working memory.
template <typename T> T* row_buffer(scale_buffers_t& buffers, size_t count)
{
    if (buffers.rows.size() < count * sizeof(T))
        buffers.rows.resize(count * sizeof(T));
    return reinterpret_cast<T*>(buffers.rows.data());
}

} // namespace frame_rows
