// shapes.exe draws lines, rectangles, shapes and its own icon into DIB
// sections of 1, 8, 16, 24 and 32 bpp and writes their pixels to
// C:\SHAPES.BIN; each section must hold the reference rasteriser's pixels,
// and the 32-bpp one the icon's.

#include "tests/fs/fs_test_support.h"
#include "tests/machine/machine_fixture.h"
#include "tests/windows/gdi/shape_reference.h"

#include "lib/exception.h"
#include "windows/gdi/bitmap.h"
#include "windows/gdi/pixel_depth.h"

#include <string>
#include <vector>

namespace machine_test {
namespace {

namespace ref = shape_reference;

constexpr int32_t width = 96, height = 64;

// The program's drawing, pen 1 and brush 2 as it selects them.
ref::canvas_t reference()
{
    ref::canvas_t canvas(width, height, true, true);
    const ref::origin_t o;
    ref::line(canvas, o, 1, 1, 40, 12);
    ref::line(canvas, o, 2, 14, 20, 14);
    ref::line(canvas, o, 20, 14, 20, 20);
    ref::rectangle(canvas, o, 2, 22, 20, 34, 1);
    ref::round_rect(canvas, o, 22, 16, 40, 30, 8, 6);
    ref::pie(canvas, o, 42, 2, 62, 22, 62, 12, 52, 2);
    ref::chord(canvas, o, 64, 2, 84, 22, 84, 12, 64, 12);
    ref::polygon(canvas, o, {2, 36, 18, 40, 8, 50});
    canvas.draws_pen = false;
    ref::rectangle(canvas, o, 22, 34, 32, 44, 1);
    canvas.draws_pen = true;
    canvas.draws_brush = false;
    ref::round_rect(canvas, o, 34, 34, 56, 50, 100, 100);
    return canvas;
}

// The icon's colour at (x, y) of its 32 x 32 pixels, or none where it is
// see-through black.
int64_t icon_colour(int32_t x, int32_t y)
{
    static const uint32_t colours[] = {0x000000, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    if (x < 8 && y < 8)
        return -1;
    return colours[(x / 8 + y / 8) % 4 + 1];
}

template <int D>
uint32_t value_of(uint32_t colour, const std::vector<uint32_t>& table)
{
    return windows::depth_t<D>::value(colour, table);
}

class shapes_program_test : public machine_fixture_t {
protected:
    shapes_program_test()
    {
        drives.mount("C:", output.root, "", 0, false);
        drives.mount("D:", VELMOX_GDI_PROGRAMS, "", 0, false);
    }
    ~shapes_program_test() override { machine.reset(); }

    // One section's pixels against the reference.
    template <int D>
    void check(const uint8_t* bits, const ref::canvas_t& canvas)
    {
        SCOPED_TRACE(testing::Message() << D << " bpp");
        std::vector<uint32_t> table;
        for (uint32_t i = 0; D <= 8 && i < (1u << D); ++i)
            table.push_back(D == 1 ? i * 0xFFFFFF : i * 0x010101);
        const uint32_t pen = value_of<D>(0x00FFFFFF, table), brush = value_of<D>(0xFF808080, table);
        const size_t stride = size_t(windows::row_stride(width, D));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const uint32_t drawn = windows::depth_t<D>::load(bits + size_t(y) * stride, uint32_t(x));
                const bool in_icon = x >= 60 && x < 92 && y >= 30 && y < 62;
                if (in_icon) {
                    if (D == 32)
                        ASSERT_EQ(int64_t(drawn), icon_colour(x - 60, y - 30) < 0 ? 0 : icon_colour(x - 60, y - 30))
                            << x << "," << y;
                    continue;
                }
                const ref::mark_t mark = canvas.at(x, y);
                ASSERT_EQ(drawn, mark == ref::pen ? pen : mark == ref::brush ? brush : 0u) << x << "," << y;
            }
    }

    fs_test::temp_folder_t output;
};

TEST_F(shapes_program_test, sections_hold_the_reference_pixels)
{
    config.mips = 8;
    start(osenv_t::win32);
    try {
        machine->execute("D:\\SHAPES.EXE");
    } catch (const zul::string_exception_t& error) {
        FAIL() << error.what();
    }
    const std::string bytes = fs_test::read_host_file(output / "SHAPES.BIN");
    const ref::canvas_t canvas = reference();
    size_t offset = 0;
    auto next = [&](uint32_t bits) {
        const uint8_t* at = reinterpret_cast<const uint8_t*>(bytes.data()) + offset;
        offset += size_t(windows::row_stride(width, bits)) * height;
        return at;
    };
    ASSERT_EQ(bytes.size(), size_t(12 + 96 + 192 + 288 + 384) * height);
    check<1>(next(1), canvas);
    check<8>(next(8), canvas);
    check<16>(next(16), canvas);
    check<24>(next(24), canvas);
    check<32>(next(32), canvas);
    // Some pixels by value: the line's start, a rectangle's corner and
    // inside, the hollow ellipse's inside, at 32 bpp.
    const uint8_t* bits32 = reinterpret_cast<const uint8_t*>(bytes.data()) + offset - 384 * height;
    auto pixel = [&](int32_t x, int32_t y) { return windows::depth_t<32>::load(bits32 + 384 * size_t(y), uint32_t(x)); };
    EXPECT_EQ(pixel(1, 1), 0x00FFFFFFu);
    EXPECT_EQ(pixel(2, 22), 0x00FFFFFFu);
    EXPECT_EQ(pixel(3, 23), 0xFF808080u);
    EXPECT_EQ(pixel(45, 42), 0u);
    EXPECT_EQ(pixel(23, 35), 0xFF808080u);
    EXPECT_EQ(pixel(22, 34), 0u);
}

} // namespace
} // namespace machine_test
