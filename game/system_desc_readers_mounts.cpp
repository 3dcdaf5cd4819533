// The "mount", "config" (with its "options") and "configutil" sections.

#include <span>
#include <utility>

#include "game/system_desc_readers.h"
#include "game/system_desc_values.h"
#include "lib/exception.h"

namespace {

using word_t = std::pair<const char*, uint16_t>;

// A Tandy card is what a Tandy machine shows for CGA: the machine comes from
// the definition's "machine", so "tandy" here asks for the CGA bit.
constexpr word_t video_words[] = {
    {"hercules", hardware_mask::hercules},
    {"cga", hardware_mask::cga},
    {"tandy", hardware_mask::cga},
    {"ega", hardware_mask::ega},
    {"vga", hardware_mask::vga},
    {"mcga", hardware_mask::mcga},
    {"svga", hardware_mask::svga},
    {"fixed", hardware_mask::fixed},
};

constexpr word_t audio_words[] = {
    {"speaker", hardware_mask::speaker},
    {"cms", hardware_mask::cms},
    {"adlib", hardware_mask::adlib},
    {"sb16", hardware_mask::sb16},
    {"mt32", hardware_mask::mt32},
    {"gmidi", hardware_mask::gmidi},
    {"fixed", hardware_mask::fixed},
};

// Searches the list once per table word, so the order of words and repeats in the list do not
// matter, and two words with the same bit simply merge.
uint16_t parse_words(const zul::string_t<char>& list, std::span<const word_t> words)
{
    // The outer plus signs let the first and last word match like the inner ones, and keep "vga"
    // from matching inside "svga". "cga+vga" becomes "+cga+vga+" and gives 0x0002 | 0x0008 =
    // 0x000A. Blanks spoil a match: "cga + vga" gives 0.
    const zul::string_t<char> text = "+" + list + "+";
    uint16_t mask = 0;
    for (const auto& [word, bit] : words) {
        const zul::string_t<char> whole = zul::string_t<char>("+") + word + "+";
        if (text.find(whole) >= 0)
            mask |= bit;
    }
    return mask;
}

// Steps into the object and lets read_vars consume it through its end, so the caller's walk
// continues at the next member. Returns false when the current member is not "vars".
bool read_vars_member(json_reader_t& reader, zul::variables_t& vars)
{
    if (!reader.expect_object("vars", true))
        return false;
    read_vars(reader, vars);
    return true;
}

} // namespace

// Video and audio masks reuse the same low bits, 0x0001 being hercules here and speaker there, so
// a mask means something only together with the list it came from.
uint16_t parse_videohw(const zul::string_t<char>& list) { return parse_words(list, video_words); }

uint16_t parse_audiohw(const zul::string_t<char>& list) { return parse_words(list, audio_words); }

void read_mounts(system_desc_t& desc, json_reader_t& reader)
{
    for_each_element(reader, [&] {
        mount_desc_t mount;
        for_each_member(reader, "mount", [&] {
            return reader.read_value_text("vpath", mount.vpath, true) || skip_scalar(reader, "comment") ||
                   reader.read_value_text("hostpath", mount.hostpath, true) ||
                   reader.read_value_text("subpath", mount.subpath, true) ||
                   reader.read_value_text("condition", mount.condition, true) ||
                   read_bool(reader, "writable", mount.writable, true) ||
                   read_bool(reader, "optional", mount.optional, true) ||
                   read_i32(reader, "disc", mount.disc, true) || read_vars_member(reader, mount.vars);
        });
        // Required members are checked after the walk because they may come in any order.
        // "hostpath" is demanded of optional mounts too: the flag excuses a missing host path at
        // launch, not a missing member.
        if (mount.vpath.empty())
            throw zul::parse_error_t(reader, "Expected 'vpath' in mount");
        if (mount.hostpath.empty())
            throw zul::parse_error_t(reader, "Expected 'hostpath' in mount");
        desc.mounts.push_back(std::move(mount));
    });
}

void read_configs(system_desc_t& desc, json_reader_t& reader)
{
    for_each_element(reader, [&] {
        config_desc_t config;
        for_each_member(reader, "config", [&] {
            // expect_array has already stepped inside the array when it returns true, which is the
            // state read_options needs; read_options then leaves the reader behind the array, at
            // the next member of this config.
            if (expect_array(reader, "options", true)) {
                read_options(reader, config.options);
                return true;
            }
            return reader.read_value_text("title", config.title, true) || skip_scalar(reader, "comment") ||
                   reader.read_value_text("condition", config.condition, true) ||
                   reader.read_value_text("id", config.id, true);
        });
        // Title and id are required, but a config without options is accepted here.
        if (config.title.empty())
            throw zul::parse_error_t(reader, "Expected 'title' in config");
        if (config.id.empty())
            throw zul::parse_error_t(reader, "Expected 'id' in config");
        desc.configs.push_back(std::move(config));
    });
}

void read_options(json_reader_t& reader, std::vector<option_desc_t>& options)
{
    for_each_element(reader, [&] {
        option_desc_t option;
        // The lists are held as text until the walk is over, because the checks below must tell an
        // absent list from one that names nothing known.
        zul::string_t<char> videohw;
        zul::string_t<char> audiohw;
        for_each_member(reader, "option", [&] {
            return reader.read_value_text("name", option.name, true) || skip_scalar(reader, "comment") ||
                   reader.read_value_text("id", option.id, true) ||
                   reader.read_value_text("audiohw", audiohw, true) ||
                   reader.read_value_text("videohw", videohw, true) ||
                   reader.read_value_text("condition", option.condition, true) ||
                   read_i32(reader, "priority", option.priority, true) || read_vars_member(reader, option.vars);
        });
        if (option.name.empty())
            throw zul::parse_error_t(reader, "Expected 'name' in option");
        if (option.id.empty())
            throw zul::parse_error_t(reader, "Expected 'id' in option");
        // An absent list gives 0 without an error; a list that is present must set at least one
        // bit. "vga+other" passes with 0x0008, and "fixed" alone passes with 0x8000, while "other"
        // alone throws.
        option.videohw = parse_videohw(videohw);
        if (!videohw.empty() && option.videohw == 0)
            throw zul::parse_error_t(
                reader, "Expected one of 'hercules', 'cga', 'tandy', 'ega', 'vga', 'mcga', or 'svga' in videohw");
        option.audiohw = parse_audiohw(audiohw);
        if (!audiohw.empty() && option.audiohw == 0)
            throw zul::parse_error_t(
                reader, "Expected one of 'speaker', 'tandy', 'cms', 'adlib', 'sb16', 'mt32', or 'gmidi' in audiohw");
        // Moved only after both masks are stored, since the element is complete just here; a throw
        // above leaves nothing half-read in the list.
        options.push_back(std::move(option));
    });
}

void read_configutils(system_desc_t& desc, json_reader_t& reader)
{
    for_each_element(reader, [&] {
        configutil_desc_t util;
        for_each_member(reader, "configutil", [&] {
            return reader.read_value_text("name", util.name, true) || skip_scalar(reader, "comment") ||
                   reader.read_value_text("launch", util.launch, true) ||
                   reader.read_value_text("message", util.message, true) ||
                   reader.read_value_text("condition", util.condition, true);
        });
        // Name and launch text are mandatory; message and condition stay empty when absent.
        if (util.name.empty())
            throw zul::parse_error_t(reader, "Expected 'name' in configutil");
        if (util.launch.empty())
            throw zul::parse_error_t(reader, "Expected 'launch' in configutil");
        desc.configutils.push_back(std::move(util));
    });
}
