/*
 * Moves a cursor through text it does not own and cuts that text into slices which are parse
 * buffers too. Scanning goes through advance(), which counts the line ends, so the readers built
 * on it keep the line number right. To undo a read, the cursor, line and line start are saved and
 * restored together. The line start stays null until a line end is passed or position() looks for
 * it; a slice inherits it, or the origin, so its columns count from the real start of the line.
 */
#include "lib/parse_buffer.h"

#include <string>

namespace zul {

template <typename C>
parse_buffer_t<C>::parse_buffer_t(const C* text) : parse_buffer_t(text, text ? std::char_traits<C>::length(text) : 0)
{
}

template <typename C>
parse_buffer_t<C>::parse_buffer_t(const C* text, size_t length)
    : cursor_(text), begin_(text), origin_(text), end_(text ? text + length : nullptr)
{
}

template <typename C>
const typename parse_buffer_t<C>::token_set_t& parse_buffer_t<C>::digit_tokens()
{
    static const token_set_t set = [] {
        token_set_t digits;
        for (int c = '0'; c <= '9'; ++c)
            digits.set(size_t(c));
        return digits;
    }();
    return set;
}

template <typename C>
const typename parse_buffer_t<C>::token_set_t& parse_buffer_t<C>::hex_tokens()
{
    static const token_set_t set = [] {
        token_set_t hex = digit_tokens();
        for (int c = 0; c < 6; ++c) {
            hex.set(size_t('A' + c));
            hex.set(size_t('a' + c));
        }
        return hex;
    }();
    return set;
}

template <typename C>
C parse_buffer_t<C>::peek(ptrdiff_t ahead) const
{
    if (!cursor_)
        return C(0);
    // `ahead` may be negative, but a slice looks back no further than its own start.
    const C* at = cursor_ + ahead;
    return at >= begin_ && at < end_ ? *at : C(0);
}

template <typename C>
void parse_buffer_t<C>::advance()
{
    if (at_end())
        return;
    // The cursor moves before the test, so peek() sees the character after a CR. A CR that is last
    // in the buffer sees 0 and ends its line by itself.
    C c = *cursor_++;
    // A CR-LF pair ends its line once, at the LF.
    if (c == C('\n') || (c == C('\r') && peek() != C('\n'))) {
        ++line_;
        line_start_ = cursor_;
    }
}

template <typename C>
void parse_buffer_t<C>::restore(const state_t& state)
{
    cursor_ = state.cursor;
    line_start_ = state.line_start;
    line_ = state.line;
}

template <typename C>
typename parse_buffer_t<C>::position_t parse_buffer_t<C>::position()
{
    if (!line_start_) {
        const C* at = cursor_;
        // On the LF of a CR-LF pair, the CR before it belongs to the same line and must not stop
        // the walk back.
        if (at && at > begin_ && at < end_ && *at == C('\n') && at[-1] == C('\r'))
            --at;
        while (at > begin_ && at[-1] != C('\r') && at[-1] != C('\n'))
            --at;
        line_start_ = at == begin_ ? origin_ : at;
    }
    return {line_, uint32_t(cursor_ - line_start_) + 1};
}

template <typename C>
parse_buffer_t<C> parse_buffer_t<C>::slice(const state_t& at, const C* last) const
{
    parse_buffer_t piece;
    piece.cursor_ = piece.begin_ = at.cursor;
    piece.end_ = last;
    piece.line_ = at.line;
    // Without a known line start the slice lies on our first line, which
    // starts at our origin; columns then still count from the whole text.
    piece.line_start_ = piece.origin_ = at.line_start ? at.line_start : origin_;
    return piece;
}

template <typename C>
bool parse_buffer_t<C>::scan(C delimiter, bool honour_quotes)
{
    bool quoted = false;
    while (!at_end()) {
        C c = *cursor_;
        if (!quoted && (c == delimiter || (delimiter == C('\n') && c == C('\r'))))
            return true;
        // Each mark flips the state, so a doubled one closes and reopens at once, and an unclosed
        // one hides the delimiters up to the end.
        if (honour_quotes && c == C('"'))
            quoted = !quoted;
        advance();
    }
    return false;
}

// Takes at most one CR and one LF, so an empty line that follows is kept. At the end of the text
// it does nothing, so read_until need not ask whether the delimiter was met.
template <typename C>
void parse_buffer_t<C>::pass_delimiter(C delimiter)
{
    if (delimiter == C('\n')) {
        if (peek() == C('\r'))
            advance();
        if (peek() == C('\n'))
            advance();
    } else {
        advance();
    }
}

template <typename C>
parse_buffer_t<C> parse_buffer_t<C>::read_until(C delimiter, bool honour_quotes)
{
    state_t start = save();
    scan(delimiter, honour_quotes);
    // Cut between the scan and the step past the delimiter, so "a,b" split at the comma gives "a"
    // and leaves the cursor on the b.
    parse_buffer_t piece = slice(start, cursor_);
    pass_delimiter(delimiter);
    return piece;
}

template <typename C>
parse_buffer_t<C> parse_buffer_t<C>::split_at(C delimiter, bool honour_quotes)
{
    state_t start = save();
    if (!scan(delimiter, honour_quotes)) {
        restore(start);
        // This slice has a null cursor, while the empty slice before a delimiter that stands right
        // at the cursor points into the text.
        return parse_buffer_t();
    }
    parse_buffer_t piece = slice(start, cursor_);
    pass_delimiter(delimiter);
    return piece;
}

template <typename C>
bool parse_buffer_t<C>::read_word(string_t<C>& word, bool consume)
{
    if (at_end())
        return false;
    state_t start = save();
    const C* first;
    const C* last;
    if (peek() == C('"')) {
        advance();
        first = cursor_;
        if (!scan(C('"'), false)) {
            restore(start);
            return false;
        }
        last = cursor_;
        advance(); // the closing quote
        advance(); // the blank after it
    } else {
        // Only a blank ends the word; tabs and line ends become part of it. One blank is passed
        // per word, so two in a row give an empty word and still return true.
        first = cursor_;
        bool blank = scan(C(' '), false);
        last = cursor_;
        if (blank)
            advance();
    }
    word.assign(first, size_t(last - first));
    if (!consume)
        restore(start);
    return true;
}

template <typename C>
string_t<C> parse_buffer_t<C>::rest(bool consume)
{
    string_t<C> text = this->text();
    if (consume) {
        // Steps through the text instead of jumping to the end, so that the line count is right
        // afterwards.
        while (!at_end())
            advance();
    }
    return text;
}

// The member bodies stand here and not in the header, so a further character type needs its own
// line.
template class parse_buffer_t<char>;
template class parse_buffer_t<char16_t>;

} // namespace zul
