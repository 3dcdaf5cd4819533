#pragma once

// The file associations of the emulated shell: a fixed table of suffixes,
// never the registry or the host's own.

#include "lib/string.h"

#include <optional>

namespace windows {

// The program that opens the file: the name itself, as given, for ".exe";
// a fixed program under C:\Windows for a text, document, help or HTML
// file. The suffix is matched after folding A-Z only. Empty for any other.
std::optional<zul::string_t<char16_t>> shell_program_for(const zul::string_t<char16_t>& file);

// What ShellExecuteEx hands CreateProcess: the program alone when it is the
// file (an executable), which the parameters follow after one blank when
// there are any; else the program, a blank and the document, whose
// parameters are dropped. Nothing is quoted.
zul::string_t<char16_t> shell_command_line(const zul::string_t<char16_t>& program,
                                           const zul::string_t<char16_t>& file,
                                           const zul::string_t<char16_t>& parameters);

// A-Z folded, the only case the shell's names and verbs ignore.
zul::string_t<char16_t> shell_fold(zul::string_t<char16_t> text);

} // namespace windows
