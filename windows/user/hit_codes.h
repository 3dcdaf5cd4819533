#pragma once

// WM_NCHITTEST's answers: where on a window a screen point falls. The hit
// test makes them and the default procedure's cursor choice reads them.

#include <cstdint>

namespace windows {

constexpr uint32_t htnowhere = 0, htclient = 1, htcaption = 2, htsysmenu = 3, htsize = 4, htmenu = 5, hthscroll = 6,
                   htvscroll = 7, htminbutton = 8, htmaxbutton = 9, htleft = 10, htright = 11, httop = 12,
                   httopleft = 13, httopright = 14, htbottom = 15, htbottomleft = 16, htbottomright = 17,
                   htclose = 20;

} // namespace windows
