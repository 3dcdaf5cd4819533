// The 16-bit USER rectangle bodies through their thunks: RECTs widened
// with their sign into blocks for the 32-bit bodies and narrowed back, the
// point of PTINRECT by value (y above x), LSTRCMP and the resource loaders.

#include "tests/windows/thunks/bodies16_fixture.h"

namespace windows_test {
namespace {

struct paint16_test : bodies16_fixture_t {
    void put_rect(uint32_t offset, int16_t left, int16_t top, int16_t right, int16_t bottom)
    {
        const int16_t rect[4] = {left, top, right, bottom};
        put(offset, rect, sizeof rect);
    }
    std::string rect(int16_t left, int16_t top, int16_t right, int16_t bottom) const
    {
        const int16_t values[4] = {left, top, right, bottom};
        return std::string(reinterpret_cast<const char*>(values), 8);
    }
};

TEST_F(paint16_test, rectangles_keep_their_signs)
{
    put_rect(0, -10, -10, 10, 10);
    const struct {
        uint16_t y, x;
        uint32_t inside;
    } points[] = {{0xFFFB, 0xFFFB, 1}, {0xFFF6, 0xFFF6, 1}, {10, 0, 0}, {0, 0xFFF5, 0}};
    for (const auto& point : points) {
        SCOPED_TRACE(point.x);
        EXPECT_EQ(call("PTINRECT", {data, 0, point.y, point.x}), point.inside);
    }
    EXPECT_EQ(bytes(0, 8), rect(-10, -10, 10, 10));

    EXPECT_EQ(call("OFFSETRECT", {data, 0, 0xFFFF, 3}), 1u);
    EXPECT_EQ(bytes(0, 8), rect(-11, -7, 9, 13));

    put_rect(0x10, -11, -7, 9, 13);
    EXPECT_EQ(call("EQUALRECT", {data, 0, data, 0x10}), 1u);
    put_rect(0x10, -11, -7, 9, 12);
    EXPECT_EQ(call("EQUALRECT", {data, 0, data, 0x10}), 0u);
}

TEST_F(paint16_test, lstrcmp_compares_the_two_texts)
{
    put(0x20, "abc", 4);
    put(0x30, "abd", 4);
    EXPECT_EQ(int32_t(call("LSTRCMP", {data, 0x20, data, 0x30})), -1);
    EXPECT_EQ(call("LSTRCMP", {data, 0x20, data, 0x20}), 0u);
}

// Instance 0 and a selector-0 name: module 0 and the number, which the
// loaders take as a stock cursor; an instance no module has is module 0 too.
TEST_F(paint16_test, loaders_pass_the_module_and_the_number)
{
    p().create_stock_cursors();
    const uint32_t arrow = p().LoadCursorAW<false>(0, 0x7F00);
    ASSERT_NE(arrow, 0u);
    EXPECT_EQ(call("LOADCURSOR", {0, 0, 0x7F00}), arrow);
    EXPECT_EQ(call("LOADCURSOR", {0x777, 0, 0x7F00}), arrow);
    EXPECT_FALSE(p().instance_map16.contains(0x777));
}

} // namespace
} // namespace windows_test
