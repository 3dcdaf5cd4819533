// The command line a process's GetCommandLine returns.

#include "windows/core/utf16_text.h"
#include "windows/core/windows_process.h"

#include "lib/exception.h"

namespace windows {

// One block, never moved or freed: the ANSI text and its NUL, and right
// behind it the UTF-16 text and its NUL.
void windows_process_t::set_command_line(const zul::string_t<char>& path, const zul::string_t<char16_t>& arguments)
{
    image_path.clear();
    append_utf8_as_utf16(image_path, path);
    zul::string_t<char16_t> line;
    if (image_path.find(u' ') >= 0) {
        line.push_back(u'"');
        line += image_path;
        line.push_back(u'"');
    } else {
        line = image_path;
    }
    line.push_back(u' ');
    line += arguments;
    const uint64_t characters = line.size() + 1;
    if (3 * characters > UINT32_MAX)
        throw zul::file_error_t("Unable to allocate command line memory");
    const reservation_t block = reserve_virtual(uint32_t(3 * characters), 0);
    if (!block.host)
        throw zul::file_error_t("Unable to allocate command line memory");
    command_line_a = block.address;
    command_line_w = block.address + uint32_t(characters);
    put_ustring<false>(command_line_a, uint32_t(characters), line);
    put_ustring<true>(command_line_w, uint32_t(characters), line);
}

} // namespace windows
