/*
 * Spells a shortcut for the host platform; the suffix form wraps the plain one in brackets.
 */
#include "host/shortcut_text.h"

std::string command_key_text(std::string_view key, key_spelling_t spelling)
{
    if (spelling == key_spelling_t::pc)
        return "Super+" + std::string(key);
    std::string text = "\xE2\x8C\x98";
    // Only these three names get a glyph; others, such as O, follow unchanged.
    if (key == "Return")
        text += "\xE2\x86\xA9";
    else if (key == "Backspace")
        text += "\xE2\x8C\xAB";
    else if (key == "-")
        text += "\xE2\x80\x93";
    else
        text += key;
    return text;
}

std::string shortcut_suffix(std::string_view key, key_spelling_t spelling)
{
    return " [" + command_key_text(key, spelling) + "]";
}
