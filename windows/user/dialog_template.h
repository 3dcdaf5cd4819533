#pragma once

// Dialog templates in their three layouts (DLGTEMPLATE, DLGTEMPLATEEX and
// the 16-bit one) read whole into host records, before any window is made.

#include "lib/string.h"

#include <cstdint>
#include <vector>

namespace windows {

struct dialog_item_template_t {
    uint32_t style = 0;
    uint32_t exstyle = 0;
    // Dialog units.
    int16_t x = 0, y = 0;
    uint16_t cx = 0, cy = 0;
    uint32_t id = 0;
    // A predefined class atom is already its name ("Button", ...).
    zul::string_t<char16_t> class_name;
    zul::string_t<char16_t> title;
};

struct dialog_template_t {
    static constexpr uint32_t extended_signature = 0xFFFF0001;
    static constexpr uint32_t ds_setfont = 0x40;

    bool extended = false;
    uint32_t style = 0;
    uint32_t exstyle = 0;
    int16_t x = 0, y = 0;
    uint16_t cx = 0, cy = 0;
    // Each "" when absent; an ordinal reads "#n".
    zul::string_t<char16_t> menu;
    zul::string_t<char16_t> class_name;
    zul::string_t<char16_t> title;
    // The font asked for; point size 0 without DS_SETFONT.
    uint16_t point_size = 0;
    uint16_t weight = 400;
    uint8_t italic = 0;
    zul::string_t<char16_t> face;
    std::vector<dialog_item_template_t> items;
};

// The control class of a predefined class atom ("#128" to "#133"), else the
// name unchanged.
zul::string_t<char16_t> predefined_dialog_class(const zul::string_t<char16_t>& name);
// "#" and the decimal digits.
zul::string_t<char16_t> ordinal_name(uint32_t ordinal);

// Reads through `source`, which gives `u8(offset)`, `u16(offset)` and
// `u32(offset)` from the template's start and fails as it must past its
// end; `origin` is the template's guest address, items of a 32-bit
// template starting on the next multiple of 4 of the address.
class dialog_template_reader_t {
public:
    dialog_template_reader_t(uint32_t template_address, bool sixteen_bit)
        : origin(template_address), ansi(sixteen_bit)
    {
    }

    template <class Source>
    dialog_template_t read(const Source& source);

private:
    template <class Source>
    zul::string_t<char16_t> name_or_ordinal(const Source& source, bool class_field);
    template <class Source>
    dialog_item_template_t item(const Source& source, bool extended);

    const uint32_t origin;
    const bool ansi;
    uint64_t at = 0;
};

template <class Source>
zul::string_t<char16_t> dialog_template_reader_t::name_or_ordinal(const Source& source, bool class_field)
{
    zul::string_t<char16_t> text;
    const uint32_t first = ansi ? source.u8(at) : source.u16(at);
    if (ansi && class_field && first >= 0x80 && first <= 0x85) {
        ++at;
        return ordinal_name(first);
    }
    if (first == 0xFFFF || first == 0x00FF) {
        const uint32_t ordinal = source.u16(at + (ansi ? 1 : 2));
        at += ansi ? 3 : 4;
        return ordinal_name(ordinal);
    }
    for (;;) {
        const char16_t unit = ansi ? source.u8(at) : source.u16(at);
        at += ansi ? 1 : 2;
        if (!unit)
            return text;
        text.push_back(unit);
    }
}

template <class Source>
dialog_item_template_t dialog_template_reader_t::item(const Source& source, bool extended)
{
    dialog_item_template_t item;
    if (!ansi)
        at = ((origin + at + 3) & ~uint64_t(3)) - origin;
    const auto coordinates = [&](uint64_t from) {
        item.x = int16_t(source.u16(from)), item.y = int16_t(source.u16(from + 2));
        item.cx = source.u16(from + 4), item.cy = source.u16(from + 6);
    };
    if (extended) {
        item.exstyle = source.u32(at + 4), item.style = source.u32(at + 8);
        coordinates(at + 12);
        item.id = source.u32(at + 20);
        at += 24;
    } else if (ansi) {
        coordinates(at);
        item.id = source.u16(at + 8), item.style = source.u32(at + 10);
        at += 14;
    } else {
        item.style = source.u32(at), item.exstyle = source.u32(at + 4);
        coordinates(at + 8);
        item.id = source.u16(at + 16);
        at += 18;
    }
    item.class_name = predefined_dialog_class(name_or_ordinal(source, true));
    item.title = name_or_ordinal(source, false);
    // The creation data is skipped, never passed on.
    const uint32_t data = ansi && !extended ? source.u8(at) : source.u16(at);
    at += (ansi && !extended ? 1 : 2) + data;
    return item;
}

template <class Source>
dialog_template_t dialog_template_reader_t::read(const Source& source)
{
    dialog_template_t result;
    result.weight = ansi ? 700 : 400;
    result.extended = source.u32(0) == dialog_template_t::extended_signature;
    if (result.extended) {
        result.exstyle = source.u32(8), result.style = source.u32(12);
        at = 16;
    } else {
        result.style = source.u32(0);
        result.exstyle = ansi ? 0 : source.u32(4);
        at = ansi ? 4 : 8;
    }
    const uint32_t count = ansi ? source.u8(at) : source.u16(at);
    at += ansi ? 1 : 2;
    result.x = int16_t(source.u16(at)), result.y = int16_t(source.u16(at + 2));
    result.cx = source.u16(at + 4), result.cy = source.u16(at + 6);
    at += 8;
    result.menu = name_or_ordinal(source, false);
    result.class_name = name_or_ordinal(source, false);
    if (result.class_name.empty())
        result.class_name = u"#32770";
    result.title = name_or_ordinal(source, false);
    if (result.style & dialog_template_t::ds_setfont) {
        result.point_size = source.u16(at);
        at += 2;
        if (result.extended) {
            const uint16_t weight = source.u16(at);
            result.weight = weight ? weight : 400;
            result.italic = source.u8(at + 2);
            at += 4;
        }
        result.face = name_or_ordinal(source, false);
    }
    for (uint32_t k = 0; k < count; ++k)
        result.items.push_back(item(source, result.extended));
    return result;
}

} // namespace windows
