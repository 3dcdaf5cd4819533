#include "windows/gdi/dc.h"

#include "lib/exception.h"
#include "windows/gdi/blit_engine.h"
#include "windows/gdi/fill_primitives.h"
#include "windows/gdi/icon.h"

namespace windows {

namespace {

constexpr char draw_line_name[] = "draw_line";
constexpr char rectangle_name[] = "rectangle";
constexpr char round_rect_name[] = "round_rect";
constexpr char pie_name[] = "pie";
constexpr char chord_name[] = "chord";
constexpr char polygon_name[] = "polygon";
constexpr char draw_text_name[] = "draw_text";
constexpr char draw_icon_xor_name[] = "draw_icon_xor";
constexpr char draw_icon_alpha_name[] = "draw_icon_alpha";

} // namespace

template <const char* name, class... Arguments>
void dc_t::operation_not_built(Arguments...)
{
    throw zul::string_exception_t("GDI operation %s is not built yet", name);
}

// One row per destination depth; the slots past 4 belong to the line,
// shape, text, icon and blit operations.
template <int D>
constexpr dc_t::depth_ops_t dc_t::row_for_depth()
{
    using icon_handle_t = live_handle_t<icon_t>;
    return {
        &dc_t::fill_rect_depth<D>,
        &dc_t::fill_rect_dither_depth<D>,
        &dc_t::fill_rect_gradient_depth<D>,
        &dc_t::focus_rect_depth<D>,
        &dc_t::frame_rect_depth<D>,
        &dc_t::operation_not_built<draw_line_name, int32_t, int32_t, int32_t, int32_t, pen_handle_t>,
        &dc_t::operation_not_built<rectangle_name, const rect_t&, pen_handle_t, brush_handle_t>,
        &dc_t::operation_not_built<round_rect_name, const rect_t&, uint32_t, uint32_t, pen_handle_t, brush_handle_t>,
        &dc_t::operation_not_built<pie_name, const rect_t&, int32_t, int32_t, int32_t, int32_t, pen_handle_t,
                                   brush_handle_t>,
        &dc_t::operation_not_built<chord_name, const rect_t&, int32_t, int32_t, int32_t, int32_t, pen_handle_t,
                                   brush_handle_t>,
        &dc_t::operation_not_built<polygon_name, const int32_t*, uint32_t, pen_handle_t, brush_handle_t>,
        &dc_t::operation_not_built<draw_text_name, const rect_t&, const zul::string_t<char16_t>&,
                                   std::vector<font_row_entry_t>&, uint32_t, uint32_t>,
        &dc_t::operation_not_built<draw_icon_xor_name, icon_handle_t, const rect_t&, const rect_t&>,
        &dc_t::operation_not_built<draw_icon_alpha_name, icon_handle_t, const rect_t&, const rect_t&>,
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
    void (dc_t::*const by_row[7])(int32_t, int32_t, const uint64_t*, uint32_t, const uint32_t*) = {
        &dc_t::draw_nibble_image_depth<1>,  &dc_t::draw_nibble_image_depth<2>,  &dc_t::draw_nibble_image_depth<4>,
        &dc_t::draw_nibble_image_depth<8>,  &dc_t::draw_nibble_image_depth<16>, &dc_t::draw_nibble_image_depth<24>,
        &dc_t::draw_nibble_image_depth<32>};
    (this->*by_row[ops - depth_ops])(x, y, rows, images_per_row, colors);
}

} // namespace windows
