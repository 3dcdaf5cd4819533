// The registry entries of a game definition, laid over the registry file at
// machine start: a key entry selects the key of the entries after it, a
// string entry stores UTF-8 text as REG_SZ and a value entry a value text of
// the file's grammar ("dword:10", "hex:01,02").

#include "windows/kernel/registry.h"

#include "game/system_config.h"
#include "game/system_desc.h"
#include "lib/utf.h"
#include "lib/variables.h"
#include "windows/core/utf16_text.h"
#include "windows/kernel/registry_value_text.h"

namespace windows {

void registry_t::apply_game_entries(const system_config_t& config)
{
    static const zul::variables_t no_variables;
    const zul::variables_t& variables = config.vars ? *config.vars : no_variables;
    text_t key;
    if (config.desc) {
        for (const registry_desc_t& entry : config.desc->registry) {
            const zul::string_t<char> first = zul::expand_variables(entry.path, variables);
            const zul::string_t<char> second = zul::expand_variables(entry.data, variables);
            text_t name;
            append_utf8_as_utf16(name, first);
            // Checked for every kind, key entries included.
            if (!entry.overwrite && get_value(key, name).exists())
                continue;
            switch (entry.kind) {
            case registry_kind_t::key: key = name; break;
            case registry_kind_t::string: {
                text_t text;
                append_utf8_as_utf16(text, second);
                set_value(key, name, value_t(text));
                break;
            }
            case registry_kind_t::value: {
                value_t value;
                zul::parse_buffer_t<char> cursor(second.data(), second.size());
                if (!value.parse(cursor))
                    warn(zul::string_t<char>().format(
                        "The registry entry %s of the game definition has the value \"%s\", which is no registry "
                        "value text; it is stored with type %u",
                        first.c_str(), second.c_str(), value.type));
                set_value(key, name, value);
                break;
            }
            default: break;
            }
        }
    }
    if (config.filesystems)
        save(*config.filesystems);
}

} // namespace windows
