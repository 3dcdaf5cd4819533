/*
 * Enlarges pictures by comparing each pixel with its neighbours and extending matching edges into
 * the block that replaces it. epx_converter maps the run-time mode, stretch and depth to one
 * instance of epx, which builds a colour sink and hands it to the row loop for that mode. The
 * loops emit rows of stored values from top to bottom, an order the stretching sink relies on
 * because it keeps its position between calls.
 */
#include "video/epx_scalers.h"

#include "video/frame_convert_rows.h"

#include <type_traits>

using namespace frame_rows;

namespace {

// Two-times rule over one row; `above` and `below` are the neighbouring rows
// and element -1 and `width` of each row are read as well (the margin).
template <typename T>
void epx2_row(const T* above, const T* row, const T* below, uint32_t width, T* top, T* bottom)
{
    for (int64_t x = 0; x < int64_t{width}; ++x) {
        const T b = above[x], d = row[x - 1], e = row[x], f = row[x + 1], h = below[x];
        // Where opposite neighbours are equal no single corner stands out, so the pixel is merely
        // repeated. With b = d = 5 and e = f = h = 0 the test passes, and only the top left
        // quarter becomes 5.
        if (b != h && d != f) {
            top[2 * x] = d == b ? d : e;
            top[2 * x + 1] = b == f ? f : e;
            bottom[2 * x] = d == h ? d : e;
            bottom[2 * x + 1] = h == f ? f : e;
        } else {
            top[2 * x] = top[2 * x + 1] = bottom[2 * x] = bottom[2 * x + 1] = e;
        }
    }
}

// Three-times rule: corners follow the two-times rule, the centre stays e, and the edge midpoints
// also consult the diagonals. Elements -1 and `width` of all three rows are read.
template <typename T>
void epx3_row(const T* above, const T* row, const T* below, uint32_t width, T* top, T* middle, T* bottom)
{
    for (int64_t x = 0; x < int64_t{width}; ++x) {
        const T a = above[x - 1], b = above[x], c = above[x + 1];
        const T d = row[x - 1], e = row[x], f = row[x + 1];
        const T g = below[x - 1], h = below[x], i = below[x + 1];
        T* t = top + 3 * x;
        T* m = middle + 3 * x;
        T* o = bottom + 3 * x;
        if (b != h && d != f) {
            t[0] = d == b ? d : e;
            // With b = d = 5 and e = f = h = 0, t[0] becomes 5, but t[1] does so only if c differs
            // from e: c = 5 gives 5, c = 0 keeps 0.
            t[1] = (d == b && e != c) || (b == f && e != a) ? b : e;
            t[2] = b == f ? f : e;
            m[0] = (d == b && e != g) || (d == h && e != a) ? d : e;
            m[1] = e;
            m[2] = (b == f && e != i) || (h == f && e != c) ? f : e;
            o[0] = d == h ? d : e;
            o[1] = (d == h && e != i) || (h == f && e != g) ? h : e;
            o[2] = h == f ? f : e;
        } else {
            t[0] = t[1] = t[2] = m[0] = m[1] = m[2] = o[0] = o[1] = o[2] = e;
        }
    }
}

template <typename T, typename Sink> void epx2_rows(const frame_pixels_t& frame, Sink sink, scale_buffers_t& buffers)
{
    const uint32_t count = 2 * frame.width;
    // Both rows share one request, because a second row_buffer call could resize the storage and
    // leave `top` dangling.
    T* top = row_buffer<T>(buffers, 2 * size_t{count});
    T* bottom = top + count;
    for (uint32_t y = 0; y < frame.height; ++y) {
        epx2_row(source_row<T>(frame, y - int64_t{1}), source_row<T>(frame, y), source_row<T>(frame, y + 1),
                 frame.width, top, bottom);
        sink.emit(top, count, 1);
        sink.emit(bottom, count, 1);
    }
}

template <typename T, typename Sink> void epx3_rows(const frame_pixels_t& frame, Sink sink, scale_buffers_t& buffers)
{
    const uint32_t count = 3 * frame.width;
    T* top = row_buffer<T>(buffers, 3 * size_t{count});
    T* middle = top + count;
    T* bottom = middle + count;
    for (uint32_t y = 0; y < frame.height; ++y) {
        epx3_row(source_row<T>(frame, y - int64_t{1}), source_row<T>(frame, y), source_row<T>(frame, y + 1),
                 frame.width, top, middle, bottom);
        sink.emit(top, count, 1);
        sink.emit(middle, count, 1);
        sink.emit(bottom, count, 1);
    }
}

// The whole first pass lands in the scratch picture before any output row is
// written; its zero border stands in for the margin in the second pass.
template <typename T, typename Sink> void epx4_rows(const frame_pixels_t& frame, Sink sink, scale_buffers_t& buffers)
{
    const size_t scratch_pitch = 2 * size_t{frame.width} + 8;
    const size_t needed = scratch_pitch * (2 * size_t{frame.height} + 8) * sizeof(T);
    if (buffers.scale_scratch.size() != needed)
        buffers.scale_scratch.assign(needed, 0);
    if (frame.width == 0 || frame.height == 0)
        return;
    // Skips 4 border rows and 4 border elements, so row -1 and element -1 remain inside the
    // buffer.
    T* scratch = reinterpret_cast<T*>(buffers.scale_scratch.data()) + 4 * scratch_pitch + 4;
    for (uint32_t y = 0; y < frame.height; ++y) {
        T* top = scratch + 2 * y * scratch_pitch;
        epx2_row(source_row<T>(frame, y - int64_t{1}), source_row<T>(frame, y), source_row<T>(frame, y + 1),
                 frame.width, top, top + scratch_pitch);
    }
    const uint32_t count = 4 * frame.width;
    T* top = row_buffer<T>(buffers, 2 * size_t{count});
    T* bottom = top + count;
    for (uint32_t v = 0; v < 2 * frame.height; ++v) {
        const T* row = scratch + v * scratch_pitch;
        // The neighbours are now doubled pixels, and row v + 1 may come from the next source row,
        // so the first pass has to be complete.
        epx2_row(row - scratch_pitch, row, row + scratch_pitch, 2 * frame.width, top, bottom);
        sink.emit(top, count, 1);
        sink.emit(bottom, count, 1);
    }
}

template <typename T, uint32_t Mode, bool Stretch>
void epx(const frame_pixels_t& frame, uint32_t* destination, uint32_t pitch, scale_buffers_t& buffers)
{
    // epx4_rows makes this check itself, after sizing the scratch picture, so mode 6 passes even
    // when the frame is empty.
    if (Mode != 6 && (frame.width == 0 || frame.height == 0))
        return;
    const colours_t<T> colours{frame.palette};
    using sink_t = std::conditional_t<Stretch, stretch_sink_t<T>, direct_sink_t<T>>;
    const sink_t sink{colours, destination, pitch};
    if constexpr (Mode == 2)
        epx2_rows<T>(frame, sink, buffers);
    else if constexpr (Mode == 4)
        epx3_rows<T>(frame, sink, buffers);
    else
        epx4_rows<T>(frame, sink, buffers);
}

// Turns the two run-time flags into template arguments, so the row loops need no test for depth or
// stretch.
template <uint32_t Mode> frame_converter_t pick(bool stretch, bool sixteen_bit)
{
    if (sixteen_bit)
        return stretch ? epx<uint16_t, Mode, true> : epx<uint16_t, Mode, false>;
    return stretch ? epx<uint8_t, Mode, true> : epx<uint8_t, Mode, false>;
}

} // namespace

frame_converter_t epx_converter(uint32_t mode, bool stretch, bool sixteen_bit)
{
    switch (mode) {
    case 2: return pick<2>(stretch, sixteen_bit);
    case 4: return pick<4>(stretch, sixteen_bit);
    case 6: return pick<6>(stretch, sixteen_bit);
    default: return nullptr;
    }
}
