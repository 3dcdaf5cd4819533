/*
 * Picks the program for a file name by its suffix and builds the command line that starts it.
 * shell_program_for folds a copy of the name for the comparison but hands an executable's name
 * back unfolded. shell_command_line relies on that, as it recognises an executable by program and
 * file being equal.
 */
#include "windows/shell/shell_associations.h"

#include "windows/core/ustring.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace windows {

namespace {

struct association_t {
    std::u16string_view suffix;
    // Empty: the file is its own program.
    std::u16string_view program;
};

constexpr std::array<association_t, 6> associations{{
    {u".exe", u""},
    {u".txt", u"C:\\Windows\\notepad.exe"},
    {u".doc", u"C:\\Windows\\wordpad.exe"},
    {u".hlp", u"C:\\Windows\\winhelp.exe"},
    {u".htm", u"C:\\Windows\\iexplore.exe"},
    {u".html", u"C:\\Windows\\iexplore.exe"},
}};

} // namespace

zul::string_t<char16_t> shell_fold(zul::string_t<char16_t> text)
{
    std::transform(text.begin(), text.end(), text.begin(), fold_ascii);
    return text;
}

std::optional<zul::string_t<char16_t>> shell_program_for(const zul::string_t<char16_t>& file)
{
    const zul::string_t<char16_t> folded = shell_fold(file);
    // No suffix in the table ends with another (".html" does not end with ".htm"), so the order of
    // the rows does not affect the result.
    for (const association_t& association : associations)
        if (std::u16string_view(folded).ends_with(association.suffix))
            return association.program.empty() ? file : zul::string_t<char16_t>(association.program);
    return std::nullopt;
}

zul::string_t<char16_t> shell_command_line(const zul::string_t<char16_t>& program,
                                           const zul::string_t<char16_t>& file,
                                           const zul::string_t<char16_t>& parameters)
{
    zul::string_t<char16_t> line = program;
    const bool executable = program == file;
    // For a document the tail is the file itself: "C:\Windows\notepad.exe C:\a.txt".
    const zul::string_t<char16_t>& tail = executable ? parameters : file;
    if (!tail.empty()) {
        line += u' ';
        line += tail;
    }
    return line;
}

} // namespace windows
