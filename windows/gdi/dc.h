#pragma once

#include "lib/string.h"
#include "windows/core/handle_base.h"
#include "windows/gdi/bitmap.h"
#include "windows/gdi/brush.h"
#include "windows/gdi/gdirgn.h"
#include "windows/gdi/palette.h"
#include "windows/gdi/pen.h"
#include "windows/core/wintypes.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace windows {

class font_t;
class icon_t;
template <int D>
class bitmap_access_t;

// One line of a text layout: code units first..last (inclusive), its width
// in pixels, and whether "..." follows it.
struct font_row_entry_t {
    uint32_t first = 0;
    uint32_t last = 0;
    int32_t width = 0;
    uint8_t ellipsis = 0;
};

// A device context: the surface it draws on, the objects selected into it,
// its clip region in surface coordinates and the drawing state. Window DCs
// draw on the screen bitmap, memory DCs on a bitmap of their own. A DC is a
// USER object (category 0), not a GDI one.
//
// Every drawing goes through `ops`, the row of `depth_ops` for the depth of
// the surface, chosen whenever the surface changes: the pixel loops carry no
// depth tests.
class dc_t : public handle_base_t {
public:
    static constexpr uint8_t handle_type = 18;

    using rect_t = wintypes::rect_t;
    using point_t = wintypes::point_t;
    using pen_handle_t = live_handle_t<pen_t>;
    using brush_handle_t = live_handle_t<brush_t>;

    // One SaveDC: holders (no open references) of the selected objects and
    // copies of the drawing state. The clip region is not saved.
    struct saved_state_t {
        live_handle_t<palette_t> palette;
        live_handle_t<font_t> font;
        live_handle_t<brush_t> brush;
        live_handle_t<pen_t> pen;
        live_handle_t<bitmap_t> bitmap;
        uint32_t text_color = 0;
        uint32_t text_align = 0;
        uint32_t bk_color = 0;
        uint32_t bk_mode = 0;
        uint32_t stretch_mode = 0;
        point_t origin;
        point_t position;
    };

    // The 21 operations of one destination depth, in slot order; rectangles
    // and points are logical and the operation adds `origin`.
    struct depth_ops_t {
        void (dc_t::*fill_rect)(const rect_t&, uint32_t color);
        void (dc_t::*fill_rect_dither)(const rect_t&, uint32_t color_a, uint32_t color_b, point_t anchor);
        void (dc_t::*fill_rect_gradient)(const rect_t&, uint32_t color_left, uint32_t color_right);
        void (dc_t::*focus_rect)(const rect_t&);
        void (dc_t::*frame_rect)(const rect_t&, uint32_t color_top_left, uint32_t color_bottom_right);
        void (dc_t::*draw_line)(int32_t x0, int32_t y0, int32_t x1, int32_t y1, pen_handle_t pen);
        void (dc_t::*rectangle)(const rect_t&, pen_handle_t pen, brush_handle_t brush);
        void (dc_t::*round_rect)(const rect_t&, uint32_t ellipse_width, uint32_t ellipse_height, pen_handle_t pen,
                                 brush_handle_t brush);
        void (dc_t::*pie)(const rect_t&, int32_t x1, int32_t y1, int32_t x2, int32_t y2, pen_handle_t pen,
                          brush_handle_t brush);
        void (dc_t::*chord)(const rect_t&, int32_t x1, int32_t y1, int32_t x2, int32_t y2, pen_handle_t pen,
                            brush_handle_t brush);
        void (dc_t::*polygon)(const int32_t* points, uint32_t count, pen_handle_t pen, brush_handle_t brush);
        void (dc_t::*draw_text)(const rect_t&, const zul::string_t<char16_t>& text,
                                std::vector<font_row_entry_t>& lines, uint32_t first_line, uint32_t flags);
        void (dc_t::*draw_icon_xor)(live_handle_t<icon_t> icon, const rect_t& dst, const rect_t& src);
        void (dc_t::*draw_icon_alpha)(live_handle_t<icon_t> icon, const rect_t& dst, const rect_t& src);
        // By source depth 1, 2, 4, 8, 16, 24, 32.
        void (dc_t::*draw_bitmap[7])(live_handle_t<bitmap_t> source, const rect_t& dst, const rect_t& src,
                                     uint32_t rop);
    };

    // Rows for the depths 1, 2, 4, 8, 16, 24, 32.
    static const depth_ops_t depth_ops[7];
    // The row of a bit count 0-32 (bitmaps refuse other counts).
    static constexpr uint8_t depth_row[33] = {0, 0, 1, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4,
                                              5, 5, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6};

    // A window DC, on the screen bitmap, in the default state. Window 0 and
    // `owned` for a class or own DC.
    dc_t(handle_table_t& owner, uint32_t window_handle, bool is_owned);
    struct memory_copy_t {};
    // A memory DC made from `source`: its objects and colours, a 1x1 1-bpp
    // surface of its own and the clip of that pixel; origin (0, 0).
    dc_t(handle_table_t& owner, const dc_t& source, memory_copy_t);
    // Members go in reverse order: saved states, clip, bitmap, pen, brush,
    // font, palette.
    ~dc_t() override = default;

    // The memory DC of CreateCompatibleDC, registered; empty when the table
    // is full.
    static live_handle_t<dc_t> dc_t_memory(const dc_t& source);

    zul::string_t<char> describe(uint32_t handle_value) const override;

    // The default state (the stock palette, brush and pen, an empty clip);
    // the surface and the saved states stay.
    void reset();

    // A set moves the DC's open reference from the old object to the new.
    void set_palette(const live_handle_t<palette_t>& object) { palette = object; }
    void set_font(const live_handle_t<font_t>& object) { font = object; }
    void set_brush(const live_handle_t<brush_t>& object) { brush = object; }
    void set_pen(const live_handle_t<pen_t>& object) { pen = object; }
    void set_bitmap(const live_handle_t<bitmap_t>& object) { bitmap = object; }
    // A set that gives back the object selected before.
    live_handle_t<palette_t> swap_palette(const live_handle_t<palette_t>& object);
    live_handle_t<font_t> swap_font(const live_handle_t<font_t>& object);
    live_handle_t<brush_t> swap_brush(const live_handle_t<brush_t>& object);
    live_handle_t<pen_t> swap_pen(const live_handle_t<pen_t>& object);
    // A memory DC draws on the bitmap from now on, clipped to all of it; a
    // window DC keeps the screen. The bitmap selected before.
    live_handle_t<bitmap_t> select_bitmap(const live_handle_t<bitmap_t>& object);

    // The most states one DC keeps saved. Windows 95 kept them in its GDI
    // heap of 64 KiB, which a few hundred filled; programs nest a few.
    static constexpr size_t most_saved = 256;
    // SaveDC: the number of saved states after it; 0, saving nothing, when
    // most_saved are kept.
    uint32_t save();
    // RestoreDC: levels count from 1 (the oldest), negative ones back from
    // the newest; false, changing nothing, for a level naming no state.
    bool restore(int32_t level);

    // The brush's colour through slot 0; nothing for no brush or a hollow
    // one.
    void fill_rect(const rect_t& rect, const brush_handle_t& with);
    // A built-in 16 x 16 image of 4-bit indexes (15 transparent), row y of
    // image k of a set of n images being u64 number y x n + k, leftmost
    // pixel in the top nibble; the table holds colours 0xAARRGGBB.
    void draw_nibble_image(int32_t x, int32_t y, const uint64_t* rows, uint32_t images_per_row,
                           const uint32_t* colors);

    // The pen line, the outlined rectangle and the filled shapes through
    // slots 5-10, with the DC's origin added; a pen or brush without object
    // draws nothing.
    void draw_line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const pen_handle_t& with);
    void rectangle(const rect_t& rect, const pen_handle_t& with_pen, const brush_handle_t& with_brush);
    void round_rect(const rect_t& rect, uint32_t ellipse_width, uint32_t ellipse_height, const pen_handle_t& with_pen,
                    const brush_handle_t& with_brush);
    void pie(const rect_t& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const pen_handle_t& with_pen,
             const brush_handle_t& with_brush);
    void chord(const rect_t& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const pen_handle_t& with_pen,
               const brush_handle_t& with_brush);
    // At most 16 points, (x, y) pairs.
    void polygon(const int32_t* points, uint32_t count, const pen_handle_t& with_pen, const brush_handle_t& with_brush);
    // The icon scaled into the logical rectangle through slot 12; nothing
    // for an icon without a usable mask.
    void draw_icon(const rect_t& rect, const live_handle_t<icon_t>& icon);

    // The primitives of slots 0-4, one instance per depth.
    template <int D>
    void fill_rect_depth(const rect_t& rect, uint32_t color);
    // A checkerboard with color_a where (x - anchor.x) + (y - anchor.y) is
    // even; the anchor is in surface coordinates.
    template <int D>
    void fill_rect_dither_depth(const rect_t& rect, uint32_t color_a, uint32_t color_b, point_t anchor);
    // Horizontal shading; the right-most column is one step short of the
    // right colour.
    template <int D>
    void fill_rect_gradient_depth(const rect_t& rect, uint32_t color_left, uint32_t color_right);
    // Inverts the border pixels whose (x - left) + (y - top) is even; twice
    // is nothing.
    template <int D>
    void focus_rect_depth(const rect_t& rect);
    // A one-pixel frame: top and left edges in the first colour, bottom and
    // right ones (with the corners but the top-left) in the second.
    template <int D>
    void frame_rect_depth(const rect_t& rect, uint32_t color_top_left, uint32_t color_bottom_right);

    // DrawText-style output in the DC's font: lays the text out for the
    // rectangle's width and draws it through slot 11 unless DT_CALCRECT;
    // `bounds` is the text's box cut to the rectangle.
    void draw_text(const rect_t& rect, const zul::string_t<char16_t>& text, uint32_t flags, rect_t& bounds);
    // Slot 11: rows first_line on of a layout, aligned and clipped by the DT_
    // flags inside the rectangle.
    template <int D>
    void draw_text_depth(const rect_t& rect, const zul::string_t<char16_t>& text,
                         std::vector<font_row_entry_t>& lines, uint32_t first_line, uint32_t flags);

    // The primitives of slots 5-10, 12 and 13, one instance per depth
    // (line_primitives.h, shape_primitives.h, icon_primitives.h). The
    // icon combiners take the destination in surface coordinates and the
    // icon's own extent as the source.
    template <int D>
    void draw_line_depth(int32_t x0, int32_t y0, int32_t x1, int32_t y1, pen_handle_t with);
    template <int D>
    void rectangle_depth(const rect_t& rect, pen_handle_t with_pen, brush_handle_t with_brush);
    template <int D>
    void round_rect_depth(const rect_t& rect, uint32_t ellipse_width, uint32_t ellipse_height, pen_handle_t with_pen,
                          brush_handle_t with_brush);
    template <int D>
    void pie_depth(const rect_t& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2, pen_handle_t with_pen,
                   brush_handle_t with_brush);
    template <int D>
    void chord_depth(const rect_t& rect, int32_t x1, int32_t y1, int32_t x2, int32_t y2, pen_handle_t with_pen,
                     brush_handle_t with_brush);
    template <int D>
    void polygon_depth(const int32_t* points, uint32_t count, pen_handle_t with_pen, brush_handle_t with_brush);
    template <int D>
    void draw_icon_xor_depth(live_handle_t<icon_t> icon, const rect_t& dst, const rect_t& src);
    template <int D>
    void draw_icon_alpha_depth(live_handle_t<icon_t> icon, const rect_t& dst, const rect_t& src);

    // The blit of slots 14-20 for a source of depth S: the source rectangle
    // into the destination one (origin applied) through the clip, stretched
    // when the sizes differ (windows/gdi/blit_engine.h).
    template <int D, int S>
    void draw_bitmap_depth(live_handle_t<bitmap_t> source, const rect_t& dst, const rect_t& src, uint32_t rop);
    // BitBlt's and StretchBlt's way in: the destination in logical
    // coordinates, the whole source for no source rectangle; nothing for an
    // empty or inverted rectangle.
    void draw_bitmap(const rect_t& dst, const live_handle_t<bitmap_t>& source, const rect_t* src, uint32_t rop);
    // The clip region's band words; null when it has none.
    const int32_t* clip_bands() const;

    uint8_t memory = 0;
    uint32_t window = 0;
    uint8_t owned = 0;
    handle_allocation_t<palette_t> palette;
    handle_allocation_t<font_t> font;
    handle_allocation_t<brush_t> brush;
    handle_allocation_t<pen_t> pen;
    handle_allocation_t<bitmap_t> bitmap;
    handle_allocation_t<gdirgn_t> clip;
    uint32_t text_color = 0xFF000000;
    uint32_t text_align = 0;
    uint32_t bk_color = 0xFFFFFFFF;
    uint32_t bk_mode = 2;
    uint32_t stretch_mode = 1;
    point_t origin;
    point_t position;
    const depth_ops_t* ops = &depth_ops[0];
    std::vector<std::unique_ptr<saved_state_t>> saved;

private:
    // The row for the surface's bit count.
    void choose_ops();
    rect_t moved_by_origin(const rect_t& rect) const;
    // Calls piece(rect) for each piece of the clip region inside `rect` and
    // the surface, bands from the top, spans from the left.
    template <int D, class Piece>
    void for_each_piece(const bitmap_access_t<D>& access, const rect_t& rect, Piece piece) const;
    // The operation table's row of a depth.
    template <int D>
    static constexpr depth_ops_t row_for_depth();
    // The outlined shapes' frame: the shape drawn in every clip piece of
    // its bounds, when there are a pen and a brush (shape_primitives.h).
    template <int D, class Shape>
    void draw_shape(const rect_t& bounds, const Shape& shape, const pen_handle_t& with_pen,
                    const brush_handle_t& with_brush);
    // Both icon combiners: the image at the destination's size, pixel by
    // pixel through the rule.
    template <int D, class Rule>
    void draw_icon_with(live_handle_t<icon_t> icon, const rect_t& dst);
    template <int D>
    void draw_nibble_image_depth(int32_t x, int32_t y, const uint64_t* rows, uint32_t images_per_row,
                                 const uint32_t* colors);
};

} // namespace windows
