/*
 * Reads a game definition from JSON into the fields of system_desc_t. Both constructors end in
 * parse, which offers the current key to one field reader after another until one accepts it.
 * Rules that tie fields together are checked after the object has ended, since the keys may come
 * in any order. Then the variants are completed or, for a test definition, dropped. A broken rule
 * throws a parse error that is given the reader.
 */
#include "game/system_desc.h"

#include "game/system_desc_readers.h"
#include "game/system_desc_values.h"
#include "lib/exception.h"
#include "lib/json_reader.h"
#include "lib/safe_buffer.h"

namespace {

struct osenv_name_t {
    const char* text;
    osenv_t value;
};

// osenv_t::none has no text here, so parse can take it as the sign of a missing field. The message
// in read_osenv lists these names by hand and must follow a change to the table.
constexpr osenv_name_t osenv_names[] = {
    {"bios", osenv_t::bios},
    {"dos", osenv_t::dos},
    {"fmtowns", osenv_t::fmtowns},
    {"win32", osenv_t::win32},
};

// Passes false where parse passes true for its plain fields, and calls next() itself once the name
// is matched; an unknown name throws before that step.
bool read_osenv(json_reader_t& reader, osenv_t& osenv)
{
    zul::string_t<char> text;
    if (!reader.read_value_text("osenv", text, false))
        return false;
    for (const osenv_name_t& name : osenv_names) {
        if (text == name.text) {
            osenv = name.value;
            reader.next();
            return true;
        }
    }
    throw zul::parse_error_t(reader, "Expected one of 'bios', 'dos', 'fmtowns', or 'win32' in osenv");
}

// A section array handed to its reader.
template <typename F>
bool read_section(json_reader_t& reader, const char* wanted, F&& read)
{
    // False means the key is another one, so the chain in parse goes on to its next reader.
    if (!expect_array(reader, wanted, true))
        return false;
    read();
    return true;
}

} // namespace

system_desc_t::system_desc_t(const std::filesystem::path& path)
{
    // The buffer ends with this constructor, so nothing parse stores may point into it.
    zul::safe_buffer_t bytes;
    bytes.load_file(path.string());
    parse(reinterpret_cast<const char*>(bytes.data()), size_t(bytes.size()));
}

system_desc_t::system_desc_t(const void* data, size_t length) { parse(static_cast<const char*>(data), length); }

void system_desc_t::parse(const char* data, size_t length)
{
    json_reader_t reader(data, length);
    bool test = false;
    zul::string_t<char> comment;

    reader.begin_document();
    for (;;) {
        if (reader.type == json_item_t::object_end)
            break;
        // The data ran out before the object closed.
        if (reader.type == json_item_t::end)
            throw_end_of_data(reader);
        // The || chain stops at the first reader that accepts the key. That reader must also move
        // past the value, since the loop itself does not step on. `comment` is read just so that
        // its key is recognized; the text is dropped.
        const bool known =
            reader.read_value_text("name", name, true) || read_bool(reader, "test", test, true) ||
            reader.read_value_text("comment", comment, true) || reader.read_value_text("machine", machine, true) ||
            read_osenv(reader, osenv) || reader.read_value_text("configid", configid, true) ||
            reader.read_value_text("icon", icon, true) || reader.read_value_text("installid", installid, true) ||
            reader.read_value_text("upgradeid", upgradeid, true) || read_u32(reader, "mips", mips, true) ||
            read_u32(reader, "ramkb", ramkb, true) || read_bool(reader, "fixdiv0", fixdiv0, true) ||
            read_bool(reader, "timedjoystick", timedjoystick, true) ||
            read_bool(reader, "floppymenu", floppymenu, true) || read_bool(reader, "cdrommenu", cdrommenu, true) ||
            reader.read_value_text("relmouse", relmouse, true) ||
            reader.read_value_text("win32crop", win32crop, true) ||
            reader.read_value_text("rootpath", rootpath, true) || reader.read_value_text("launch", launch, true) ||
            read_section(reader, "mount", [&] { read_mounts(*this, reader); }) ||
            read_section(reader, "config", [&] { read_configs(*this, reader); }) ||
            read_section(reader, "configutil", [&] { read_configutils(*this, reader); }) ||
            read_section(reader, "registry", [&] { read_registry(*this, reader); }) ||
            read_section(reader, "dynamicfiles", [&] { read_dynamic_files(*this, reader); }) ||
            read_section(reader, "idle", [&] { read_idle(*this, reader); }) ||
            read_section(reader, "filegroups", [&] { read_filegroups(*this, reader); }) ||
            read_section(reader, "variants", [&] { read_variants(*this, reader); });
        if (known)
            continue;
        // Reached when no reader above took the key, so a misspelt one such as "lanch" ends in the
        // throw below instead of being ignored.
        if (reader.expect_object("vars", true))
            read_vars(reader, vars);
        else if (reader.expect_object("environment", true))
            read_environment(reader, environment);
        else
            throw zul::parse_error_t(reader, "Unrecognized field '%s' in top level", reader.name.c_str());
    }
    reader.next();

    // An empty "variants" array is refused just like a missing one.
    if (variants.empty())
        throw zul::parse_error_t(reader, "Expected 'variants' in top level");
    if (osenv == osenv_t::none)
        throw zul::parse_error_t(reader, "Expected 'osenv' in top level");
    // A bios definition may leave out both fields.
    if (osenv != osenv_t::bios) {
        if (rootpath.empty())
            throw zul::parse_error_t(reader, "Expected 'rootpath' in top level");
        if (launch.empty())
            throw zul::parse_error_t(reader, "Expected 'launch' in top level");
    }
    // A top-level installid obliges each variant to have its own; a variant's installid without a
    // top-level one is not refused. The upgradeid check below works alike.
    if (!installid.empty()) {
        for (const system_variant_t& variant : variants)
            if (variant.installid.empty())
                throw zul::parse_error_t(reader, "Expected 'installid' for variant '%s'", variant.id.c_str());
    }
    if (!upgradeid.empty()) {
        for (const system_variant_t& variant : variants)
            if (variant.upgradeids.empty())
                throw zul::parse_error_t(reader, "Expected 'upgradeids' for variant '%s'", variant.id.c_str());
    }
    // The configid names the game's folders and its settings section.
    if (!is_safe_id(configid))
        throw zul::parse_error_t(reader, "Invalid configid '%s'", configid.c_str());

    // Comes after the checks, so a test definition must still list valid variants, though it ends
    // up with none.
    if (test)
        variants.clear();
    else
        complete_variants(*this, reader);

    // Stays empty for a bios definition that gives neither name nor launch.
    if (name.empty())
        name = launch;
}

// The id must work as a single folder name: "." and ".." would name the folder itself or its
// parent, and either slash would split it. "a..b" passes, "a/b" does not.
bool is_safe_id(const zul::string_t<char>& id)
{
    if (id.empty() || id == "." || id == "..")
        return false;
    for (char c : id) {
        // Where char is signed, the byte 0xC3 of a UTF-8 letter would be -61 and fail the test
        // against 0x20; as unsigned it is 195 and passes.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\')
            return false;
    }
    return true;
}
