#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "lib/string.h"

namespace zul {

// A cursor over text that counts lines as it moves, so that format readers
// can name the line and column of an error (`parse_error_t`). A LF ends a
// line, and so does a CR not followed by a LF. Slices handed out by the
// readers are parse buffers themselves and keep the whole text's positions.
// The buffer never owns the text; characters outside it read as 0.
template <typename C>
class parse_buffer_t {
public:
    using token_set_t = std::bitset<256>;

    struct position_t {
        uint32_t line;
        uint32_t column;
    };

    // What the restoring readers put back.
    struct state_t {
        const C* cursor;
        const C* line_start;
        uint32_t line;
    };

    parse_buffer_t() = default;
    // A NUL-terminated text; the buffer ends at the NUL.
    explicit parse_buffer_t(const C* text);
    parse_buffer_t(const C* text, size_t length);

    static const token_set_t& digit_tokens();
    static const token_set_t& hex_tokens();

    bool at_end() const { return cursor_ >= end_; }
    C peek() const { return at_end() ? C(0) : *cursor_; }
    // The character `ahead` places after the cursor, 0 outside the text.
    C peek(ptrdiff_t ahead) const;
    // Moves past one character, counting line ends.
    void advance();
    // The character at the cursor, then moves past it.
    C next()
    {
        C c = peek();
        advance();
        return c;
    }

    const C* cursor() const { return cursor_; }
    const C* begin() const { return begin_; }
    const C* end() const { return end_; }
    size_t remaining() const { return at_end() ? 0 : size_t(end_ - cursor_); }
    uint32_t line() const { return line_; }

    state_t save() const { return {cursor_, line_start_, line_}; }
    void restore(const state_t& state);

    // Line and column of the cursor; finds and keeps the line start when it
    // is not known yet.
    position_t position();

    // The slice up to `delimiter` (or the end); the cursor moves past the
    // delimiter. With LF as the delimiter, CR-LF, LF and a lone CR all end
    // the slice. With `honour_quotes`, delimiters between double quotation
    // marks do not count.
    parse_buffer_t read_until(C delimiter, bool honour_quotes);
    // As `read_until`, but without the delimiter it returns an empty slice
    // and leaves the buffer unchanged.
    parse_buffer_t split_at(C delimiter, bool honour_quotes);
    // The next blank-separated word, or a double-quoted one without its
    // quotation marks. False at the end of the text or with an unclosed
    // quote. Without `consume` the buffer is unchanged.
    bool read_word(string_t<C>& word, bool consume);
    // The text from the cursor to the end.
    string_t<C> rest(bool consume);
    // A decimal integer with an optional sign, accumulated in T (so the u8
    // form is taken modulo 256). Without a number: false, `value` = `fallback`
    // and the buffer unchanged. Without `consume` the buffer is restored but
    // the value is stored.
    template <typename T = uint32_t>
    requires std::is_unsigned_v<T>
    bool parse_int(T& value, T fallback, bool consume);
    // One to `max_digits` hex digits (either case), most significant first.
    // Without a digit: false, `value` = `fallback` and the buffer unchanged.
    // Without `consume` the buffer is restored but the value is stored.
    bool hex(uint32_t& value, uint32_t max_digits, uint32_t fallback, bool consume);
    // Whether the character at the cursor is `c`; with `consume` the cursor
    // then moves past it.
    bool is_char(C c, bool consume);

    // The slice's text as a string.
    string_t<C> text() const { return string_t<C>(cursor_, remaining()); }

private:
    // The slice [first, last) that starts in the state `at`.
    parse_buffer_t slice(const state_t& at, const C* last) const;
    // Scans to the delimiter; returns whether it was met.
    bool scan(C delimiter, bool honour_quotes);
    void pass_delimiter(C delimiter);

    const C* cursor_ = nullptr;
    const C* line_start_ = nullptr;
    uint32_t line_ = 1;
    const C* begin_ = nullptr;
    const C* origin_ = nullptr;
    const C* end_ = nullptr;
};

template <typename C>
template <typename T>
requires std::is_unsigned_v<T>
bool parse_buffer_t<C>::parse_int(T& value, T fallback, bool consume)
{
    state_t start = save();
    bool negative = peek() == C('-');
    if (negative || peek() == C('+'))
        advance();
    C c = peek();
    if (c < C('0') || c > C('9')) {
        restore(start);
        value = fallback;
        return false;
    }
    T result = 0;
    for (; c >= C('0') && c <= C('9'); c = peek()) {
        result = T(result * 10u + T(c - C('0')));
        ++cursor_; // digits never end a line
    }
    value = negative ? T(0u - result) : result;
    if (!consume)
        restore(start);
    return true;
}

template <typename C>
bool parse_buffer_t<C>::hex(uint32_t& value, uint32_t max_digits, uint32_t fallback, bool consume)
{
    const C* const start = cursor_;
    uint32_t result = 0;
    uint32_t digits = 0;
    for (; digits < max_digits && !at_end(); ++digits) {
        // A character is taken whole: no unit above FFh is a digit.
        const auto c = uint32_t(std::make_unsigned_t<C>(*cursor_));
        uint32_t digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            break;
        result = result << 4 | digit;
        ++cursor_; // digits never end a line
    }
    if (digits == 0) {
        value = fallback;
        return false;
    }
    value = result;
    if (!consume)
        cursor_ = start;
    return true;
}

template <typename C>
bool parse_buffer_t<C>::is_char(C c, bool consume)
{
    if (at_end() || *cursor_ != c)
        return false;
    if (consume)
        advance();
    return true;
}

extern template class parse_buffer_t<char>;
extern template class parse_buffer_t<char16_t>;

} // namespace zul
