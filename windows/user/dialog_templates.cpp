// Dialog templates read from guest memory into host records: a page that
// cannot be read raises the guest's fault before any window is made.

#include "windows/core/windows_process.h"
#include "windows/user/dialog_template.h"
#include "windows/user/template_source.h"

#include "board/system.h"

#include <string>

namespace windows {

zul::string_t<char16_t> predefined_dialog_class(const zul::string_t<char16_t>& name)
{
    static const char16_t* const classes[] = {u"Button", u"Edit", u"Static", u"ListBox", u"ScrollBar", u"ComboBox"};
    if (name.size() == 4 && name[0] == u'#' && name[1] == u'1' && name[2] >= u'2' && name[2] <= u'3' &&
        name[3] >= u'0' && name[3] <= u'9') {
        const uint32_t atom = uint32_t(100 + (name[2] - u'0') * 10 + (name[3] - u'0'));
        if (atom >= 128 && atom <= 133)
            return classes[atom - 128];
    }
    return name;
}

zul::string_t<char16_t> ordinal_name(uint32_t ordinal)
{
    const std::string digits = std::to_string(ordinal);
    zul::string_t<char16_t> name(u"#");
    name.append(digits.begin(), digits.end());
    return name;
}

dialog_template_t windows_process_t::read_dialog_template(uint32_t address)
{
    const auto read = [this](uint32_t at, void* field, uint32_t size) { read_guest(at, field, size); };
    dialog_template_t record = dialog_template_reader_t(address, is_16bit != 0).read(guest_template_source_t<decltype(read)>{read, address});
    if (!record.menu.empty())
        machine->fatal_error("CreateDialogIndirectParam: unsupported menu");
    return record;
}

} // namespace windows
