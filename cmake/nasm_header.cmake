# cmake -DINPUT=<file.bin> -DOUTPUT=<file.h> -DNAME=<identifier> -P nasm_header.cmake
# Writes the bytes of a flat binary as
#   namespace programs { inline constexpr std::uint8_t NAME[] = {...}; }
# Run by velmox_nasm_header after nasm has assembled the program.
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" digits)
if(digits EQUAL 0)
    message(FATAL_ERROR "${INPUT} is empty; a program must assemble to at least one byte")
endif()
math(EXPR size "${digits} / 2")
# Sixteen bytes a line keeps the header readable in a debugger's source view.
set(bytes "")
set(offset 0)
while(offset LESS digits)
    string(SUBSTRING "${hex}" ${offset} 32 line)
    string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," line "${line}")
    string(APPEND bytes "    ${line}\n")
    math(EXPR offset "${offset} + 32")
endwhile()
file(WRITE "${OUTPUT}.tmp"
"// Generated from ${INPUT} by cmake/nasm_header.cmake; do not edit.
#pragma once

#include <cstdint>

namespace programs {

// ${size} bytes
inline constexpr std::uint8_t ${NAME}[] = {
${bytes}};

} // namespace programs
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
