#pragma once

#include <string>
#include <string_view>

// How the hint and the menus spell a key pressed with the command key: the
// Mac's glyphs ("⌘O", "⌘↩", "⌘⌫", "⌘–"), elsewhere the Super key by name
// ("Super+O", "Super+Return", "Super+Backspace", "Super+-").
enum class key_spelling_t { mac, pc };

#ifdef __APPLE__
inline constexpr key_spelling_t host_key_spelling = key_spelling_t::mac;
#else
inline constexpr key_spelling_t host_key_spelling = key_spelling_t::pc;
#endif

// `key` as a PC keyboard names it: a letter or digit, "Return", "Backspace",
// "+" or "-".
std::string command_key_text(std::string_view key, key_spelling_t spelling = host_key_spelling);

// The same in brackets after a menu item's label: " [Super+O]".
std::string shortcut_suffix(std::string_view key, key_spelling_t spelling = host_key_spelling);
