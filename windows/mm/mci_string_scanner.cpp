/*
 * Cuts a command string into lower-cased tokens in one forward pass: tokens() skips white space,
 * read_token() takes the next word or quoted run, and read_until() finds the closing quote, all
 * moving one shared position that points into the caller's text.
 */
#include "windows/mm/mci_string_scanner.h"

#include "windows/core/ustring.h"

namespace windows {

namespace {

// The C locale's white space.
bool is_space(char16_t unit) { return unit == u' ' || (unit >= u'\t' && unit <= u'\r'); }

} // namespace

std::vector<zul::string_t<char16_t>> mci_string_scanner_t::tokens(const zul::string_t<char16_t>& text)
{
    mci_string_scanner_t scanner(text);
    std::vector<zul::string_t<char16_t>> tokens;
    for (;;) {
        while (scanner.position != scanner.end && is_space(*scanner.position))
            ++scanner.position;
        zul::string_t<char16_t> token;
        if (!scanner.read_token(token))
            return tokens;
        // A quoted token holds no quote by now, so this only drops quotes that end a plain word:
        // a.mid" becomes a.mid.
        ustring_trim_right(ustring_trim_left(token, "\""), "\"");
        for (char16_t& unit : token)
            unit = fold_ascii(unit);
        tokens.push_back(std::move(token));
    }
}

bool mci_string_scanner_t::read_token(zul::string_t<char16_t>& token)
{
    if (position == end)
        return false;
    if (*position == u'"') {
        const char16_t* const quote = position;
        ++position;
        std::optional<zul::string_t<char16_t>> quoted = read_until(u'"');
        if (!quoted) {
            // The position stood past the opening quote; putting it back keeps a repeated call
            // from reading the rest as words.
            position = quote;
            return false;
        }
        token = std::move(*quoted);
        if (position != end)
            ++position;
        return true;
    }
    const char16_t* const first = position;
    // A tab does not end a word here, though tokens() skips one before it.
    while (position != end && *position != u' ')
        ++position;
    token.assign(first, position);
    if (position != end)
        ++position;
    return true;
}

std::optional<zul::string_t<char16_t>> mci_string_scanner_t::read_until(char16_t terminator)
{
    for (const char16_t* unit = position; unit != end; ++unit) {
        if (*unit == terminator) {
            zul::string_t<char16_t> range(position, unit);
            position = unit + 1;
            return range;
        }
    }
    return std::nullopt;
}

} // namespace windows
