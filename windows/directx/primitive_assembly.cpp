// The five draw commands on a worker: each decodes its vertex indices,
// reports and skips primitives naming an index outside the vertex table,
// and hands every other primitive, in command order and with its vertex
// order, to the clipper of its kind. Indices are read as the primitives
// need them, and the words of rejected primitives are consumed all the
// same, so the command stream stays in step.

#include "windows/directx/renderer_thread.h"

#include <cstdio>

namespace windows::win3d {

namespace {

// Highest index the draws accept: the checks compare with a strict greater-than, so this index
// itself still passes.
constexpr uint32_t last_vertex = d3_renderer_thread_t::vertex_table_size - 1;

} // namespace

void d3_renderer_thread_t::draw_points(uint32_t primitives, bool indexed)
{
    if (!point_fn)
        select_rasterizer(kind_point);
    key = point_key;
    uint32_t word = 0;
    for (uint32_t k = 0; k < primitives; ++k) {
        uint32_t vertex = k;
        if (indexed) {
            // Each word carries two indices, low half first, so even points read one and the odd
            // point after takes its high half. Five points read three words and leave the last
            // high half unused.
            if (k % 2 == 0)
                word = read_u32();
            vertex = k % 2 == 0 ? word & 0xFFFF : word >> 16;
        }
        if (vertex > last_vertex) {
            std::fprintf(stderr, "Out of range vertex %d\n", int(vertex));
            continue;
        }
        clip_point(vertex_offsets[vertex]);
    }
}

void d3_renderer_thread_t::draw_lines(uint32_t primitives, bool indexed)
{
    if (!line_fn)
        select_rasterizer(kind_line);
    key = line_key;
    for (uint32_t k = 0; k < primitives; ++k) {
        uint32_t first = 2 * k, second = 2 * k + 1;
        if (indexed) {
            // One word is one whole line, so no half carries over between iterations. Without
            // indices, k = 3 joins vertices 6 and 7.
            const uint32_t word = read_u32();
            first = word & 0xFFFF;
            second = word >> 16;
        }
        if (first > last_vertex || second > last_vertex) {
            std::fprintf(stderr, "Out of range vertices %d,%d\n", int(first), int(second));
            continue;
        }
        clip_line(vertex_offsets[first], vertex_offsets[second]);
    }
}

void d3_renderer_thread_t::draw_line_strip(uint32_t primitives, bool indexed)
{
    if (!line_fn)
        select_rasterizer(kind_line);
    key = line_key;
    // A strip of n lines has n + 1 indices, so one word is read ahead of the loop, even for zero
    // lines.
    uint32_t word = indexed ? read_u32() : 0;
    uint32_t previous = word & 0xFFFF;
    for (uint32_t k = 0; k < primitives; ++k) {
        uint32_t first = k, second = k + 1;
        if (indexed) {
            first = previous;
            if (k == 0) {
                second = word >> 16;
            } else if (k % 2 == 1) {
                // Odd lines open a new word and the even line after them takes its high half:
                // words holding 5,6 and 7,8 give 5-6, 6-7 and 7-8.
                word = read_u32();
                second = word & 0xFFFF;
            } else {
                second = word >> 16;
            }
            // Advancing before the range check means an out-of-range index inside the strip drops
            // both lines that share it, and the strip then resumes.
            previous = second;
        }
        if (first > last_vertex || second > last_vertex) {
            std::fprintf(stderr, "Out of range vertices %d,%d\n", int(first), int(second));
            continue;
        }
        clip_line(vertex_offsets[first], vertex_offsets[second]);
    }
}

void d3_renderer_thread_t::draw_triangles(uint32_t primitives, bool indexed)
{
    if (!triangle_fn)
        select_rasterizer(kind_triangle);
    key = triangle_key;
    uint32_t thirds = 0;
    for (uint32_t k = 0; k < primitives; ++k) {
        uint32_t corners[3] = {3 * k, 3 * k + 1, 3 * k + 2};
        if (indexed) {
            const uint32_t word = read_u32();
            corners[0] = word & 0xFFFF;
            corners[1] = word >> 16;
            // The high half of this word is kept for the next, odd triangle. A pair therefore
            // takes three words: corners 0 and 1 of the even triangle, both third corners, then
            // corners 0 and 1 of the odd one.
            if (k % 2 == 0)
                thirds = read_u32();
            corners[2] = k % 2 == 0 ? thirds & 0xFFFF : thirds >> 16;
        }
        if (corners[0] > last_vertex || corners[1] > last_vertex || corners[2] > last_vertex) {
            std::fprintf(stderr, "Out of range vertices %d,%d,%d\n", int(corners[0]), int(corners[1]),
                         int(corners[2]));
            continue;
        }
        clip_triangle(vertex_offsets[corners[0]], vertex_offsets[corners[1]], vertex_offsets[corners[2]]);
    }
}

void d3_renderer_thread_t::draw_triangle_fan(uint32_t primitives, bool indexed)
{
    if (!triangle_fn)
        select_rasterizer(kind_triangle);
    key = triangle_key;
    uint32_t word = indexed ? read_u32() : 0;
    // The first word gives the centre and the first rim vertex. Without indices these are 0 and 1,
    // so triangle k is 0, k + 1, k + 2.
    const uint32_t centre = indexed ? word & 0xFFFF : 0;
    uint32_t previous = indexed ? word >> 16 : 1;
    for (uint32_t k = 0; k < primitives; ++k) {
        uint32_t next = k + 2;
        if (indexed) {
            if (k % 2 == 0)
                word = read_u32();
            next = k % 2 == 0 ? word & 0xFFFF : word >> 16;
        }
        const uint32_t rim = previous;
        // Moved on before the check, so a bad rim index drops only the triangles that use it; a
        // bad centre drops the whole fan, with its words still read.
        previous = next;
        if (centre > last_vertex || rim > last_vertex || next > last_vertex) {
            std::fprintf(stderr, "Out of range vertices %d,%d,%d\n", int(centre), int(rim), int(next));
            continue;
        }
        clip_triangle(vertex_offsets[centre], vertex_offsets[rim], vertex_offsets[next]);
    }
}

} // namespace windows::win3d
