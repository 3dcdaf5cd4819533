// The "registry", "dynamicfiles" and "idle" sections: what the machine is
// given at launch besides its drives.

#include <utility>

#include "game/system_desc_readers.h"
#include "game/system_desc_values.h"
#include "lib/exception.h"

namespace {

// A text member that also sets the entry's kind, which may be set only once.
bool read_registry_text(json_reader_t& reader, const char* wanted, registry_desc_t& entry,
                        zul::string_t<char>& field, registry_kind_t kind)
{
    // The text is read before the kind is checked, so a second kind in one element throws whatever
    // its value. "name" is subject to the same check and must therefore stand before "string" or
    // "value".
    if (!reader.read_value_text(wanted, field, true))
        return false;
    if (entry.kind != registry_kind_t::none)
        throw zul::parse_error_t(reader, "Unexpected '%s' after another registry type", wanted);
    // "name" passes none and leaves the kind open: "name" followed by "value" ends as a value
    // entry.
    if (kind != registry_kind_t::none)
        entry.kind = kind;
    return true;
}

// The low 8 bits of a number truncated to 32 bits; null is 0.
bool read_byte(json_reader_t& reader, const char* wanted, uint8_t& value)
{
    int32_t number = 0;
    if (!read_i32(reader, wanted, number, true))
        return false;
    // 300 is kept as 44 and -1 as 255; a number outside the int32_t range arrives as INT32_MIN,
    // whose low byte is 0.
    value = uint8_t(number);
    return true;
}

} // namespace

void read_registry(system_desc_t& desc, json_reader_t& reader)
{
    for_each_element(reader, [&] {
        registry_desc_t entry;
        for_each_member(reader, "registry", [&] {
            // The first reader that recognises the current member consumes it and ends the chain;
            // false from the whole chain means that no reader knew the name.
            return skip_scalar(reader, "comment") || read_bool(reader, "overwrite", entry.overwrite, true) ||
                   read_registry_text(reader, "key", entry, entry.path, registry_kind_t::key) ||
                   read_registry_text(reader, "name", entry, entry.path, registry_kind_t::none) ||
                   read_registry_text(reader, "string", entry, entry.data, registry_kind_t::string) ||
                   read_registry_text(reader, "value", entry, entry.data, registry_kind_t::value);
        });
        // An element that names nothing (a lone comment, say) is no entry.
        if (entry.path.empty())
            return;
        // A lone "name" ends here, since it fills the path but sets no kind. The empty path is
        // tested first, so data without a name is dropped, not reported.
        if (entry.kind == registry_kind_t::none)
            throw zul::parse_error_t(reader, "Expected 'key', 'string', or 'value' for registry entry");
        desc.registry.push_back(std::move(entry));
    });
}

void read_dynamic_files(system_desc_t& desc, json_reader_t& reader)
{
    for_each_element(reader, [&] {
        dynamic_file_desc_t file;
        for_each_member(reader, "dynamicfiles", [&] {
            // The array must be entered before its texts can be read, hence a branch of its own.
            // Without "contents" the list stays empty, which is accepted.
            if (expect_array(reader, "contents", true)) {
                read_text_array(reader, file.contents);
                return true;
            }
            return reader.read_value_text("path", file.path, true) || skip_scalar(reader, "comment") ||
                   read_byte(reader, "attributes", file.attributes) || read_byte(reader, "disc", file.disc);
        });
        if (file.path.empty())
            throw zul::parse_error_t(reader, "Expected 'path' for dynamicfiles entry");
        desc.dynamicfiles.push_back(std::move(file));
    });
}

void read_idle(system_desc_t& desc, json_reader_t& reader)
{
    for_each_element(reader, [&] {
        // An absent "patchoffs" keeps no_patch_offset, whereas an explicit null is read as 0.
        idle_desc_t idle;
        for_each_member(reader, "idle", [&] {
            return reader.read_value_text("match", idle.match, true) || skip_scalar(reader, "comment") ||
                   read_i32(reader, "patchoffs", idle.patchoffs, true) ||
                   read_bool(reader, "minimal", idle.minimal, true);
        });
        if (idle.match.empty())
            throw zul::parse_error_t(reader, "Expected 'match' for idle entry");
        desc.idle.push_back(std::move(idle));
    });
}
