#pragma once

// A RAM tree filled once from a fixed table of files whose bytes lie in one
// block of memory owned elsewhere (it must outlive the tree).

#include <cstdint>

#include "fs/filesystem_ramfiles.h"

class filesystem_static_t : public filesystem_ramfiles_t {
public:
    struct static_entry_t {
        const char* name;  // null ends the table
        uint32_t size;
        uint8_t attributes;
        uint32_t time;
        uint32_t offset;  // of the file's bytes in the data block
    };

    filesystem_static_t(const static_entry_t* table, const uint8_t* data, zul::string_t<char> name);
};
