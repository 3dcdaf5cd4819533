// The rectangle functions of user32, over guest RECTs and POINTs; none
// checks its pointers.

#include "windows/core/windows_process.h"
#include "windows/core/wintypes.h"

#include <algorithm>

namespace windows {

using wintypes::rect_t;

uint32_t windows_process_t::CopyRect(uint32_t lprcDst, uint32_t lprcSrc)
{
    rect_t r;
    // The source is read in full before anything is written, so the two may overlap.
    read_guest(lprcSrc, &r, sizeof r);
    write_guest(lprcDst, &r, sizeof r);
    return 1;
}

uint32_t windows_process_t::EqualRect(uint32_t lprc1, uint32_t lprc2)
{
    rect_t a, b;
    read_guest(lprc1, &a, sizeof a);
    read_guest(lprc2, &b, sizeof b);
    // Edges are compared, not areas: two empty rectangles at different places are unequal.
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom ? 1 : 0;
}

uint32_t windows_process_t::OffsetRect(uint32_t lprc, uint32_t dx, uint32_t dy)
{
    rect_t r;
    read_guest(lprc, &r, sizeof r);
    // The offsets are signed, so a dx of 0xFFFFFFFF moves the rectangle one to the left.
    r = {r.left + int32_t(dx), r.top + int32_t(dy), r.right + int32_t(dx), r.bottom + int32_t(dy)};
    write_guest(lprc, &r, sizeof r);
    return 1;
}

uint32_t windows_process_t::PtInRect(uint32_t lprc, uint32_t x, uint32_t y)
{
    rect_t r;
    read_guest(lprc, &r, sizeof r);
    const int32_t px = int32_t(x), py = int32_t(y);
    // The right and bottom edges lie outside: in 0, 0, 10, 10 the point 9, 9 is inside and 10, 10
    // is not.
    return px >= r.left && px < r.right && py >= r.top && py < r.bottom ? 1 : 0;
}

uint32_t windows_process_t::SetRect(uint32_t lprc, uint32_t xLeft, uint32_t yTop, uint32_t xRight, uint32_t yBottom)
{
    // Stored as given; edges in reverse order are not swapped.
    const uint32_t r[4] = {xLeft, yTop, xRight, yBottom};
    write_guest(lprc, r, sizeof r);
    return 1;
}

uint32_t windows_process_t::SetRectEmpty(uint32_t lprc) { return SetRect(lprc, 0, 0, 0, 0); }

// Empty rectangles take part like any other.
uint32_t windows_process_t::UnionRect(uint32_t lprcDst, uint32_t lprcSrc1, uint32_t lprcSrc2)
{
    rect_t a, b;
    read_guest(lprcSrc1, &a, sizeof a);
    read_guest(lprcSrc2, &b, sizeof b);
    // For example, 0, 0, 0, 0 joined with 10, 10, 20, 20 gives 0, 0, 20, 20.
    const rect_t r{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
    write_guest(lprcDst, &r, sizeof r);
    // The result is written in either case; 0 only reports that it has no width or no height.
    return r.right != r.left && r.bottom != r.top ? 1 : 0;
}

} // namespace windows
