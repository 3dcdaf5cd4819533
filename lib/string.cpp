/*
 * Formats printf-style text, and edits and searches strings by signed 32-bit positions. The
 * formatting members meet in `append_vformat`, which lets `vformat` choose between a stack area
 * and a heap vector and then appends the finished text. The position members lean on
 * `clamp_position`, so the standard calls beneath them get an offset inside the text or at its
 * end.
 */
#include "lib/string.h"

#include <algorithm>
#include <cstdio>

namespace zul {

int32_t vformat(char* stack, int32_t stack_length, std::vector<char>& heap, const char* format,
                va_list args)
{
    va_list again;
    // The first pass uses up `args`, so the copy for a second one has to be made before it.
    va_copy(again, args);
    int length = std::vsnprintf(stack, static_cast<size_t>(stack_length), format, args);
    if (length < 0) {
        length = 0;
        stack[0] = 0;
    } else if (length >= stack_length) {
        // The length leaves out the terminator: with 255 bytes of stack, 254 characters fit and
        // 255 need a heap of 256.
        heap.resize(static_cast<size_t>(length) + 1);
        length = std::vsnprintf(heap.data(), heap.size(), format, again);
        if (length < 0) {
            // Length 0 sends the caller to `stack`, which still holds the cut text of the first
            // pass and so is emptied too.
            length = 0;
            stack[0] = 0;
        }
    }
    va_end(again);
    return length;
}

template <>
string_t<char>& string_t<char>::append_vformat(const char* format, va_list args)
{
    char stack[format_stack_length];
    std::vector<char> heap;
    int32_t length = vformat(stack, format_stack_length, heap, format, args);
    base_t::append(length < format_stack_length ? stack : heap.data(), static_cast<size_t>(length));
    return *this;
}

template <>
string_t<char>& string_t<char>::format(const char* format, ...)
{
    // Clearing comes before the arguments are read, so none of them may point into this string.
    base_t::clear();
    va_list args;
    va_start(args, format);
    append_vformat(format, args);
    va_end(args);
    return *this;
}

template <>
string_t<char>& string_t<char>::append_format(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    append_vformat(format, args);
    va_end(args);
    return *this;
}

template <typename C>
string_t<C>& string_t<C>::trim_left(const C* set)
{
    size_t first = base_t::find_first_not_of(set);
    base_t::erase(0, first == base_t::npos ? base_t::size() : first);
    return *this;
}

template <typename C>
string_t<C>& string_t<C>::trim_right(const C* set)
{
    size_t last = base_t::find_last_not_of(set);
    base_t::resize(last == base_t::npos ? 0 : last + 1);
    return *this;
}

template <typename C>
int32_t string_t<C>::clamp_position(int32_t position) const
{
    int64_t clamped = position < 0 ? int64_t(position) + length() : position;
    return static_cast<int32_t>(std::clamp<int64_t>(clamped, 0, length()));
}

template <typename C>
string_t<C> string_t<C>::substr(int32_t start, int32_t count) const
{
    int32_t first = clamp_position(start);
    int32_t available = length() - first;
    // For "abcdef", start -2 and count 5 give first 4, available 2 and the text "ef".
    int32_t taken = count < 0 ? available : std::min(count, available);
    return string_t(base_t::data() + first, static_cast<size_t>(taken));
}

template <typename C>
void string_t<C>::split(int32_t position, string_t& left, string_t& right, int32_t skip) const
{
    if (position < 0) {
        // Copy first: `right` may be this string.
        string_t whole(*this);
        left.clear();
        right = std::move(whole);
        return;
    }
    // From the end on, the whole text goes left and `skip` plays no part.
    if (position >= length()) {
        string_t whole(*this);
        right.clear();
        left = std::move(whole);
        return;
    }
    // Added in 64 bits, since a large `skip` could overflow 32. For "key=value" split at 3, the
    // tail starts at 4.
    int64_t tail = int64_t(position) + std::max(skip, 0);
    string_t after = tail < length() ? substr(static_cast<int32_t>(tail)) : string_t();
    string_t before = substr(0, position);
    // Both halves are copies by now, so `left` or `right` may be this string.
    left = std::move(before);
    right = std::move(after);
}

template <typename C>
int32_t string_t<C>::find(view_t text, int32_t start) const
{
    size_t found = view_t(*this).find(text, static_cast<size_t>(clamp_position(start)));
    return found == view_t::npos ? -1 : static_cast<int32_t>(found);
}

template <typename C>
int32_t string_t<C>::find(C character, int32_t start) const
{
    size_t found = base_t::find(character, static_cast<size_t>(clamp_position(start)));
    return found == base_t::npos ? -1 : static_cast<int32_t>(found);
}

template class string_t<char>;
template class string_t<char16_t>;

} // namespace zul
