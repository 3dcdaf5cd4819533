#pragma once

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace zul {

// Usable size of the stack area that `vformat` tries first: texts of up to
// 254 characters are formatted once, longer ones a second time on the heap.
inline constexpr int32_t format_stack_length = 255;

// printf-style formatting shared by `string_t<char>::format` and
// `append_format`. Formats into `stack` (of `stack_length` bytes); when the
// text does not fit, sizes `heap` and formats again from a copy of `args`.
// Returns the text's length: the text is in `stack` when the length is below
// `stack_length`, otherwise in `heap`. An encoding error gives length 0.
int32_t vformat(char* stack, int32_t stack_length, std::vector<char>& heap, const char* format,
                va_list args) __attribute__((format(printf, 4, 0)));

// The system's string: standard storage, plus formatting and the signed
// position operations used throughout (a negative position counts from the
// end, and positions outside the text are clamped rather than rejected).
// `string_t<char>` holds UTF-8 by convention, `string_t<char16_t>` UTF-16.
//
// `find`, `substr` and `length` deliberately replace the standard members of
// the same name: they take and return signed 32-bit positions, -1 meaning
// "not found".
template <typename C>
class string_t : public std::basic_string<C> {
public:
    using base_t = std::basic_string<C>;
    using view_t = std::basic_string_view<C>;

    using base_t::base_t;
    using base_t::operator=;
    string_t() = default;
    string_t(const base_t& text) : base_t(text) {}
    string_t(base_t&& text) noexcept : base_t(std::move(text)) {}
    explicit string_t(view_t text) : base_t(text) {}

    int32_t length() const { return static_cast<int32_t>(base_t::size()); }

    string_t& assign_cstr(const C* text)
    {
        base_t::assign(text);
        return *this;
    }

    // printf-style formatting (8-bit strings only): `format` replaces the
    // contents, the others append.
    string_t& format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    string_t& append_format(const char* format, ...) __attribute__((format(printf, 2, 3)));
    string_t& append_vformat(const char* format, va_list args) __attribute__((format(printf, 2, 0)));

    // Removes leading (trailing) characters that occur in `set`.
    string_t& trim_left(const C* set);
    string_t& trim_right(const C* set);
    string_t& trim(const C* set) { return trim_right(set).trim_left(set); }

    // Start and count are clamped to the text; a negative count takes the rest.
    string_t substr(int32_t start, int32_t count = -1) const;

    // Splits around `position`, dropping `skip` characters there. A negative
    // position (a failed `find`) puts the whole text on the right.
    void split(int32_t position, string_t& left, string_t& right, int32_t skip = 1) const;

    // Index of the first occurrence at or after `start`, or -1. An empty
    // search text is found at `start`.
    int32_t find(view_t text, int32_t start = 0) const;
    int32_t find(C character, int32_t start = 0) const;

private:
    // Clamps a signed position (negative counts from the end) to 0 … length.
    int32_t clamp_position(int32_t position) const;
};

// Formatting exists for 8-bit strings only; the 16-bit forms are never defined.
template <>
string_t<char>& string_t<char>::format(const char* format, ...);
template <>
string_t<char>& string_t<char>::append_format(const char* format, ...);
template <>
string_t<char>& string_t<char>::append_vformat(const char* format, va_list args);

extern template class string_t<char>;
extern template class string_t<char16_t>;

} // namespace zul

template <typename C>
struct std::hash<zul::string_t<C>> : std::hash<std::basic_string<C>> {};
