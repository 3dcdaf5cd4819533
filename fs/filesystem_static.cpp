/*
 * The constructor walks the rows up to the null name and registers each file's bytes in place, as
 * a pointer into the data block.
 */
#include "fs/filesystem_static.h"

filesystem_static_t::filesystem_static_t(const static_entry_t* table, const uint8_t* data, zul::string_t<char> name)
    : filesystem_ramfiles_t(std::move(name)) {
    for (const static_entry_t* row = table; row->name; ++row)
        add_fixed_file(dospath_t(row->name), row->attributes, row->time, data + row->offset, row->size);
}
