#pragma once

// A class or window name handed to a body that reads guest strings: an
// ANSI copy on the emulated stack for the length of one call, or, for a
// "#n" name, the number itself as the address (an atom or resource id).

#include "windows/core/guest_stack_buffer.h"

#include "lib/string.h"

#include <cstdint>
#include <optional>

namespace windows {

class windows_process_t;

// "#" first, at most 6 units, the second and the last an ASCII digit; the
// units between are not looked at.
bool is_number_name(const zul::string_t<char16_t>& name);

class guest_stack_string_t {
public:
    // With `number_form` a name that `is_number_name` accepts reserves
    // nothing: its address is the number its units 1 to 5 spell, each
    // counting as its code - 30h. Otherwise length + 1 bytes are reserved
    // and the text is written there as ANSI with its terminator.
    guest_stack_string_t(windows_process_t& process, const zul::string_t<char16_t>& text, bool number_form);

    uint32_t address() const { return block ? block->address() : number; }

private:
    std::optional<guest_stack_buffer_t> block;
    uint32_t number = 0;
};

} // namespace windows
