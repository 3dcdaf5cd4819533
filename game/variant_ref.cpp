/*
 * Builds the two texts that name a game copy, a compact key and a readable title, each ending in
 * the copy tag in hexadecimal when that is nonzero.
 */
#include "game/variant_ref.h"

#include "lib/variables.h"

zul::string_t<char> variant_ref_t::key() const
{
    zul::string_t<char> text = desc->configid + "/" + variant->id;
    if (copy_tag != 0)
        text.append_format("(%08x)", copy_tag);
    return text;
}

zul::string_t<char> variant_ref_t::display_name(const char* separator) const
{
    zul::string_t<char> text = zul::expand_variables(desc->name, desc->vars);
    text += separator;
    text += variant->name;
    if (copy_tag != 0)
        text.append_format(" [%08x]", copy_tag);
    return text;
}
