/*
 * Keeps DOS path text in one normal form and splits, joins, resolves and matches it. Raw text goes
 * through normalize() on construction, assignment and append, while joining two paths that are
 * already normal skips it. Prefix, suffix and directory comparisons use the folding table; the two
 * pattern matchers first require equal directories and then compare the name part with ASCII
 * upper-casing only. Two small functions at the end deal with host time.
 */
#include "lib/dospath.h"

#include <cstring>

#include "lib/utf.h"

namespace {

constexpr std::array<uint8_t, 256> make_folding_table()
{
    std::array<uint8_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        if (c < 0x20 || c == 0x7F || c == 0xFF)
            table[c] = 0;
        else if (c == '/')
            table[c] = '\\';
        else if (c >= 'a' && c <= 'z')
            table[c] = static_cast<uint8_t>(c - 'a' + 'A');
        else
            table[c] = static_cast<uint8_t>(c);
    }
    return table;
}

bool is_trimmed(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

// Unlike fold(), this leaves '/' and control characters as they are.
char upper_ascii(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Does not stop at a terminating zero: the caller must make sure that both texts hold `count`
// characters.
bool folded_equal(const char* a, const char* b, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (dospath_t::fold(a[i]) != dospath_t::fold(b[i]))
            return false;
    return true;
}

// The -1 for "no separator" is relied on: adding 1 gives offset 0, the start of a bare name.
int32_t last_separator(const zul::string_t<char>& text)
{
    size_t found = text.rfind('\\');
    return found == std::string::npos ? -1 : static_cast<int32_t>(found);
}

// Expands the name part of an FCB name into its blank-filled 8.3 field.
// A '.' restarts the extension, so the last extension of several wins; in a
// pattern a '*' turns the rest of the field, extension included, into '?'.
std::array<char, 11> fcb_field(const char* name, bool is_pattern)
{
    std::array<char, 11> field;
    field.fill(' ');
    size_t position = 0;
    for (; *name; ++name) {
        // "A.TXT.BAK" first puts TXT in the extension; the second '.' blanks it and BAK takes its
        // place.
        if (*name == '.') {
            field[8] = field[9] = field[10] = ' ';
            position = 8;
        } else if (is_pattern && *name == '*' && position < 11) {
            for (; position < 11; ++position)
                field[position] = '?';
        } else {
            // Characters past the field are dropped, but the position still counts on. A ninth
            // base character sits in the extension only until a '.' blanks it: "LONGNAME12.TXT"
            // becomes "LONGNAMETXT".
            if (position < 11)
                field[position] = upper_ascii(*name);
            ++position;
        }
    }
    return field;
}

// '*' matches any run (backtracking to the last star is enough, since an
// earlier star can always absorb what a later one would), '?' exactly one.
bool wildcard_match(const char* name, const char* pattern)
{
    const char* star = nullptr;
    const char* star_name = nullptr;
    while (*name) {
        // The star is first taken as an empty run; its place and the name's are kept for a retry.
        if (*pattern == '*') {
            star = pattern++;
            star_name = name;
        } else if (*pattern && (*pattern == '?' || upper_ascii(*pattern) == upper_ascii(*name))) {
            ++pattern;
            ++name;
        } else if (star) {
            // The last star swallows one more character and matching restarts behind it. For
            // "ABAC" against "*AC", B fails against C, the star grows over "A", then over "AB",
            // and "AC" matches.
            pattern = star + 1;
            name = ++star_name;
        } else {
            return false;
        }
    }
    // The name is used up, so what remains of the pattern may only be stars, each matching
    // nothing.
    while (*pattern == '*')
        ++pattern;
    return *pattern == 0;
}

} // namespace

// Constant-initialised, so the table is ready before any static path, such as the roots below,
// normalises its text through it.
const std::array<uint8_t, 256> dospath_t::folding_table = make_folding_table();

const dospath_t dospath_t::A_ROOT("A:\\");
const dospath_t dospath_t::C_ROOT("C:\\");
const dospath_t dospath_t::D_ROOT("D:\\");

dospath_t::dospath_t(const char* text) : text_(text)
{
    normalize();
}

dospath_t::dospath_t(const char16_t* text)
{
    assign_utf16(text);
}

dospath_t::dospath_t(uint32_t fsid, const dospath_t& path)
{
    // Id 3 and "C:\X" give "<3>C:\X"; no separator goes between, and strip_fsid() takes the prefix
    // off again.
    text_.format("<%u>", fsid);
    text_ += path.text_;
}

dospath_t& dospath_t::operator=(const char* text)
{
    text_.assign_cstr(text);
    return normalize();
}

dospath_t& dospath_t::operator=(const char16_t* text)
{
    assign_utf16(text);
    return *this;
}

void dospath_t::assign_utf16(const char16_t* text)
{
    zul::utf16_to_utf8(text_, text);
    normalize();
}

void dospath_t::append_separator()
{
    if (!text_.empty() && text_.back() != '\\')
        text_ += '\\';
}

// A component that itself begins with '\' leaves a doubled separator, which stays until
// make_absolute() reduces it.
dospath_t& dospath_t::append(const char* component)
{
    if (*component == 0)
        return *this;
    append_separator();
    text_ += component;
    return normalize();
}

dospath_t& dospath_t::append(const char16_t* component)
{
    if (*component == 0)
        return *this;
    zul::string_t<char> converted;
    zul::utf16_to_utf8(converted, component);
    return append(converted.c_str());
}

dospath_t& dospath_t::append(const dospath_t& component)
{
    if (component.empty())
        return *this;
    append_separator();
    text_ += component.text_;
    return *this;
}

// Works in place: `out` never gets ahead of `i`, so no character is overwritten before it has been
// read.
dospath_t& dospath_t::normalize()
{
    size_t begin = 0;
    size_t end = text_.size();
    while (begin < end && is_trimmed(text_[begin]))
        ++begin;
    while (end > begin && is_trimmed(text_[end - 1]))
        --end;
    size_t out = 0;
    for (size_t i = begin; i < end; ++i) {
        char c = text_[i];
        if (fold(c) == 0)
            continue;
        text_[out++] = c == '/' ? '\\' : c;
    }
    text_.resize(out);
    return *this;
}

void dospath_t::make_absolute(const dospath_t& current)
{
    zul::string_t<char>& t = text_;
    // Only "X:\" at the front counts as complete; anything else is built up from `current`.
    bool complete = t.size() >= 3 && t[1] == ':' && t[2] == '\\';
    if (!complete) {
        if (!t.empty() && t[0] == '\\') {
            // A path from the root borrows just the drive: "\X" with current "C:\DIR" becomes
            // "C:\X", whereas "X" becomes "C:\DIR\X" below.
            t.insert(0, current.text_, 0, 2);
        } else {
            zul::string_t<char> joined = current.text_;
            if (joined.empty() || joined.back() != '\\')
                joined += '\\';
            joined += t;
            t = std::move(joined);
        }
    }

    // "\.." removes the component before it along with itself. A component
    // that merely begins with two dots ("..x", "...") is an ordinary name:
    // it is passed over, and every later ".." is still resolved, so that
    // nothing after it can climb out of the tree a mount exposes.
    int32_t from = 0;
    for (;;) {
        int32_t found = t.find("\\..", from);
        if (found < 0)
            break;
        int32_t after = found + 3;
        // The end of the text closes a ".." just as a separator does, hence the length test before
        // the character is read.
        if (after < t.length() && t[after] != '\\') {
            from = found + 1;
            continue;
        }
        // In "C:\A\..\B" the match is at 4 and the separator before it at 2, so five characters go
        // and "C:\B" is left. "C:\..\B" has no earlier separator: only the "\.." goes, which keeps
        // the drive.
        size_t start = found == 0 ? std::string::npos : t.rfind('\\', static_cast<size_t>(found - 1));
        if (start == std::string::npos)
            t.erase(static_cast<size_t>(found), 3);
        else
            t.erase(start, static_cast<size_t>(after) - start);
        // Indexes have shifted, so the search starts over; it ends because each erase shortens the
        // text.
        from = 0;
    }

    // Both searches resume one character after the replacement, so "\\\"
    // becomes "\\" and of "\.\.\" only the first "\.\" goes, as in DOS.
    for (int32_t found = t.find("\\\\"); found >= 0; found = t.find("\\\\", found + 1))
        t.erase(static_cast<size_t>(found), 1);
    for (int32_t found = t.find("\\.\\"); found >= 0; found = t.find("\\.\\", found + 1))
        t.erase(static_cast<size_t>(found), 2);
}

// Only index 1 is tested for the colon, so a path with an "<id>" prefix yields the fallback.
int dospath_t::drive(int fallback) const
{
    if (text_.size() >= 2 && text_[1] == ':')
        return upper_ascii(text_[0]) - 'A';
    return fallback;
}

// The first three characters are the root only of a path that starts "X:\"; strip an "<id>" prefix
// and complete the path first.
dospath_t dospath_t::root() const
{
    return dospath_t(text_.substr(0, 3).c_str());
}

dospath_t dospath_t::directory() const
{
    int32_t separator = last_separator(text_);
    if (separator < 0)
        return dospath_t();
    dospath_t result;
    result.text_ = text_.substr(0, separator);
    // A bare "C:" would no longer name the root, so the directory of "C:\X" is "C:\"; that of
    // "C:\A\B" is "C:\A".
    if (!result.text_.empty() && result.text_.back() == ':')
        result.text_ += '\\';
    return result;
}

// The whole text when there is no separator, and empty when the path ends in one.
dospath_t dospath_t::filename() const
{
    return dospath_t(text_.c_str() + filename_offset());
}

int32_t dospath_t::filename_offset() const
{
    return last_separator(text_) + 1;
}

zul::string_t<char> dospath_t::host_path() const
{
    zul::string_t<char> result = text_;
    for (char& c : result)
        if (c == '\\')
            c = '/';
    return result;
}

dospath_t dospath_t::strip_fsid() const
{
    // The digit test keeps an ordinary text that merely begins with '<' whole, as does a missing
    // '>' below.
    if (text_.size() < 2 || text_[0] != '<' || text_[1] < '0' || text_[1] > '9')
        return *this;
    int32_t close = text_.find('>');
    if (close < 0)
        return *this;
    return dospath_t(text_.c_str() + close + 1);
}

bool dospath_t::starts_with(const char* text) const
{
    size_t count = strlen(text);
    return count <= text_.size() && folded_equal(text_.data(), text, count);
}

bool dospath_t::ends_with(const char* text) const
{
    size_t count = strlen(text);
    // The length test must come first, since the unsigned subtraction would wrap for a longer
    // `text`.
    return count <= text_.size() && folded_equal(text_.data() + text_.size() - count, text, count);
}

// An empty `text` is contained in every path, the empty one included.
bool dospath_t::contains(const char* text) const
{
    size_t count = strlen(text);
    if (count > text_.size())
        return false;
    for (size_t start = 0; start + count <= text_.size(); ++start)
        if (folded_equal(text_.data() + start, text, count))
            return true;
    return false;
}

dospath_t& dospath_t::ensure_suffix(const char* suffix)
{
    // The test folds case, so "a.txt" stays as it is when the suffix is ".TXT".
    if (!ends_with(suffix))
        text_ += suffix;
    return *this;
}

int dospath_t::strnicmp(const char* a, const char* b, int count)
{
    for (int i = 0; i < count; ++i) {
        // The ends are tested on the raw characters, because control characters fold to 0 too. A
        // text that is a prefix of the other sorts first.
        if (a[i] == 0)
            return b[i] == 0 ? 0 : -1;
        if (b[i] == 0)
            return 1;
        int8_t fa = static_cast<int8_t>(fold(a[i]));
        int8_t fb = static_cast<int8_t>(fold(b[i]));
        if (fa != fb)
            return fa - fb;
    }
    return 0;
}

bool dospath_t::same_directory(const dospath_t& pattern, int32_t& name_offset) const
{
    int32_t separator = last_separator(text_);
    // The separators must share an index because callers use the one offset for both texts:
    // "C:\A\X" and "C:\A\*" both give 5. Two bare names give 0 and compare as the same directory.
    if (separator != last_separator(pattern.text_))
        return false;
    name_offset = separator + 1;
    return folded_equal(text_.data(), pattern.text_.data(), static_cast<size_t>(name_offset));
}

bool dospath_t::matches_fcb(const dospath_t& pattern) const
{
    int32_t offset = 0;
    if (!same_directory(pattern, offset))
        return false;
    std::array<char, 11> name = fcb_field(text_.c_str() + offset, false);
    std::array<char, 11> mask = fcb_field(pattern.text_.c_str() + offset, true);
    for (size_t i = 0; i < 11; ++i)
        if (mask[i] != '?' && mask[i] != name[i])
            return false;
    return true;
}

bool dospath_t::matches_wildcard(const dospath_t& pattern) const
{
    int32_t offset = 0;
    if (!same_directory(pattern, offset))
        return false;
    const char* mask = pattern.text_.c_str() + offset;
    // "*.*" has to be caught here: wildcard_match() would insist on a '.' and miss names without
    // one.
    if (strcmp(mask, "*") == 0 || strcmp(mask, "*.*") == 0)
        return true;
    return wildcard_match(text_.c_str() + offset, mask);
}

time_t dos_datetime_to_time_t(uint32_t packed)
{
    time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    // The low five bits count two-second steps, so odd seconds can't be expressed.
    local.tm_sec = static_cast<int>((packed & 31) * 2);
    local.tm_min = static_cast<int>((packed >> 5) & 63);
    local.tm_hour = static_cast<int>((packed >> 11) & 31);
    local.tm_mday = static_cast<int>((packed >> 16) & 31);
    local.tm_mon = static_cast<int>((packed >> 21) & 15) - 1;
    // DOS counts years from 1980 and tm from 1900, months from 1 and 0. A high word of 2821h holds
    // year 20, month 1, day 1, which gives tm_year 100 and tm_mon 0: 1 January 2000.
    local.tm_year = static_cast<int>(packed >> 25) + 80;
    // The date's own season decides daylight saving, not today's.
    local.tm_isdst = -1;
    return mktime(&local);
}

time_t dos_time_now()
{
    return time(nullptr);
}
