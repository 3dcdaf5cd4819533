/*
 * Chooses between the two forms of a name: a number is computed and leaves `block` empty, which is
 * how address() tells them apart.
 */
#include "windows/core/guest_stack_string.h"

#include "windows/core/windows_process.h"

namespace windows {

bool is_number_name(const zul::string_t<char16_t>& name)
{
    const auto digit = [](char16_t unit) { return unit >= u'0' && unit <= u'9'; };
    return name.size() >= 2 && name.size() <= 6 && name[0] == u'#' && digit(name[1]) && digit(name[name.size() - 1]);
}

guest_stack_string_t::guest_stack_string_t(windows_process_t& process, const zul::string_t<char16_t>& text,
                                           bool number_form)
{
    if (number_form && is_number_name(text)) {
        // "#123" goes through 1 and 12 to 123.
        for (size_t k = 1; k < text.size(); ++k)
            number = number * 10 + uint32_t(text[k] - 0x30);
        return;
    }
    const uint32_t size = uint32_t(text.size() + 1);
    // Only reserves, with no source to copy: put_ustring then writes the text and its terminator,
    // one byte a character.
    block.emplace(*process.cpu, size, nullptr, 0, false);
    process.put_ustring<false>(block->address(), size, text);
}

} // namespace windows
