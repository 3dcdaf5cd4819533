// The window tree on the host's standard output, for debugging.

#include "windows/core/handle_table.h"
#include "windows/core/windows_process.h"
#include "windows/user/window.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace windows {

// Depth first with an explicit list; standard scroll bars are in no child
// list and are not printed.
void windows_process_t::dump_window_tree(uint32_t hwnd, uint32_t indent)
{
    // A zero handle starts the dump at the desktop.
    std::vector<std::pair<uint32_t, uint32_t>> pending{{hwnd ? hwnd : handles->desktop_window.handle(), indent}};
    // The visit limit ends the dump even if damaged links lead back to a window already printed.
    for (uint32_t visits = 0; !pending.empty() && visits < handle_table_t::slot_count; ++visits) {
        const auto [at, depth] = pending.back();
        pending.pop_back();
        const live_handle_t<wnd_t> window = lookup_as<wnd_t>(*handles, at);
        if (!window) {
            std::printf("%*sHWND %Xh -- invalid!\n", int(depth), "", at);
            continue;
        }
        const std::wstring text(window->text().begin(), window->text().begin() + std::min<size_t>(40, window->text().size()));
        std::printf("%*sHWND %Xh (%d,%d) %dx%d %08X %08X \"%.40ls\"\n", int(depth), "", at, window->rect[0],
                    window->rect[1], window->rect[2], window->rect[3], window->style(), window->exstyle(),
                    text.c_str());
        std::vector<uint32_t> children;
        // A handle that is no window is still added before the walk stops at it, so it shows up in
        // the dump as invalid.
        for (uint32_t child = window->first_child; child && children.size() < most_tree_steps;) {
            children.push_back(child);
            const live_handle_t<wnd_t> next = lookup_as<wnd_t>(*handles, child);
            child = next ? next->next_sibling : 0;
        }
        // The list is taken from its back, so children go on in reverse and the frontmost is
        // printed first, with its own subtree before its next sibling. Each level is indented by 4
        // more columns.
        for (auto child = children.rbegin(); child != children.rend(); ++child)
            pending.emplace_back(*child, depth + 4);
    }
}

} // namespace windows
