/*
 * Builds the table through which a DC draws: a row per surface depth, holding the template
 * operations instantiated for that depth. A DC's ops points at its row, so an entry makes one
 * indirect call and needs no depth test of its own. The position of that row also selects the
 * nibble image routine, which has no slot in the table.
 */
#include "windows/gdi/dc.h"

#include "windows/gdi/blit_engine.h"
#include "windows/gdi/fill_primitives.h"
#include "windows/gdi/icon.h"
#include "windows/gdi/icon_primitives.h"
#include "windows/gdi/line_primitives.h"
#include "windows/gdi/shape_primitives.h"
#include "windows/gdi/text_primitive.h"

namespace windows {

// One row per destination depth; the slots past 4 belong to the line,
// shape, text, icon and blit operations.
template <int D>
constexpr dc_t::depth_ops_t dc_t::row_for_depth()
{
    // The slots are filled by position, so this order must follow the members of depth_ops_t. The
    // gradient and frame operations have the same signature, so swapping them would still compile.
    return {
        &dc_t::fill_rect_depth<D>,
        &dc_t::fill_rect_dither_depth<D>,
        &dc_t::fill_rect_gradient_depth<D>,
        &dc_t::focus_rect_depth<D>,
        &dc_t::frame_rect_depth<D>,
        &dc_t::draw_line_depth<D>,
        &dc_t::rectangle_depth<D>,
        &dc_t::round_rect_depth<D>,
        &dc_t::pie_depth<D>,
        &dc_t::chord_depth<D>,
        &dc_t::polygon_depth<D>,
        &dc_t::draw_text_depth<D>,
        &dc_t::draw_icon_xor_depth<D>,
        &dc_t::draw_icon_alpha_depth<D>,
        {&dc_t::draw_bitmap_depth<D, 1>, &dc_t::draw_bitmap_depth<D, 2>, &dc_t::draw_bitmap_depth<D, 4>,
         &dc_t::draw_bitmap_depth<D, 8>, &dc_t::draw_bitmap_depth<D, 16>, &dc_t::draw_bitmap_depth<D, 24>,
         &dc_t::draw_bitmap_depth<D, 32>},
    };
}

const dc_t::depth_ops_t dc_t::depth_ops[7] = {row_for_depth<1>(),  row_for_depth<2>(),  row_for_depth<4>(),
                                              row_for_depth<8>(),  row_for_depth<16>(), row_for_depth<24>(),
                                              row_for_depth<32>()};

void dc_t::draw_nibble_image(int32_t x, int32_t y, const uint64_t* rows, uint32_t images_per_row,
                             const uint32_t* colors)
{
    // The order must match depth_ops, because the row number is the distance of ops from the
    // table's start: a 32-bit surface gives 6. That holds while ops points into the table itself,
    // not at a copy of a row.
    void (dc_t::*const by_row[7])(int32_t, int32_t, const uint64_t*, uint32_t, const uint32_t*) = {
        &dc_t::draw_nibble_image_depth<1>,  &dc_t::draw_nibble_image_depth<2>,  &dc_t::draw_nibble_image_depth<4>,
        &dc_t::draw_nibble_image_depth<8>,  &dc_t::draw_nibble_image_depth<16>, &dc_t::draw_nibble_image_depth<24>,
        &dc_t::draw_nibble_image_depth<32>};
    (this->*by_row[ops - depth_ops])(x, y, rows, images_per_row, colors);
}

} // namespace windows
