/*
 * Turns a primitive code and a count into a writer kind with its number of whole primitives, and
 * unrolls strips into separate triangles.
 */
#include "windows/directx/d3d_draw_plan.h"

namespace windows::win3d {

draw_plan_t plan_draw(uint32_t primitive_type, uint32_t count)
{
    // Strips and fans need one or two vertices before their first primitive.
    const auto after = [count](uint32_t lead) { return count > lead ? count - lead : 0; };
    switch (primitive_type) {
    case 1: return {draw_kind_t::points, count};
    case 2: return {draw_kind_t::lines, count / 2};
    case 3: return {draw_kind_t::line_strip, after(1)};
    // Leftover vertices are dropped: a count of 8 gives 2 triangles.
    case 4: return {draw_kind_t::triangles, count / 3};
    case 5: return {draw_kind_t::triangle_strip, after(2)};
    case 6: return {draw_kind_t::triangle_fan, after(2)};
    default: return {draw_kind_t::unsupported, 0};
    }
}

void expand_strip(uint32_t triangles, const uint16_t* indices, uint16_t* out)
{
    // `indices`, when given, must hold `triangles` + 2 entries.
    const auto at = [indices](uint32_t k) { return indices ? indices[k] : uint16_t(k); };
    for (uint32_t k = 0; k < triangles; ++k, out += 3) {
        // Odd triangles swap their last two corners: k = 3 takes entries 3, 5, 4.
        const uint32_t odd = k & 1;
        out[0] = at(k);
        out[1] = at(k + 1 + odd);
        out[2] = at(k + 2 - odd);
    }
}

} // namespace windows::win3d
