/*
 * Builds located parse errors: the constructors read the buffer's cursor as it stands at that
 * moment, and locate() turns it into a one-column range and a message prefix.
 */
#include "lib/exception.h"

#include "lib/parse_buffer.h"

namespace zul {

parse_error_t::parse_error_t(parse_buffer_t<char>& buffer, std::string_view text)
{
    auto at = buffer.position();
    locate(at.line, at.column, text);
}

parse_error_t::parse_error_t(parse_buffer_t<char16_t>& buffer, std::string_view text)
{
    auto at = buffer.position();
    locate(at.line, at.column, text);
}

void parse_error_t::locate(uint32_t line, uint32_t column, std::string_view text)
{
    start_line = end_line = line;
    start_column = column;
    end_column = column + 1;
    message.format("Line %u.%u: ", line, column);
    // Appended, not formatted, so a '%' in it survives.
    message.append(text);
}

} // namespace zul
