// mciSendString: the commands open, play, stop and close with their few
// options, on the MCI core. No result text is written and no notification
// posted; an option outside the set ends the run.

#include "windows/core/errors.h"
#include "windows/core/utf16_text.h"
#include "windows/core/windows_process.h"
#include "windows/core/ustring.h"
#include "windows/mm/mci_device.h"
#include "windows/mm/mci_string_scanner.h"

#include "board/system.h"

namespace windows {

namespace {

// Room for a command's words and two paths of the longest Windows takes:
// a longer command is read no further and refused, so that its words are
// never the host's by the million.
constexpr size_t longest_command = 65536;

// An optional "-", an optional "+", then digits of base 16 after "0x" or
// else 10, as far as they are valid; no digit gives 0.
uint32_t parse_number(const ustring_t& token)
{
    size_t at = 0;
    const bool negative = at < token.size() && token[at] == u'-';
    at += negative;
    at += at < token.size() && token[at] == u'+';
    uint32_t base = 10;
    if (at + 1 < token.size() && token[at] == u'0' && token[at + 1] == u'x') {
        base = 16;
        at += 2;
    }
    uint32_t value = 0;
    bool any = false;
    for (; at < token.size(); ++at) {
        const char16_t unit = token[at];
        uint32_t digit = 16;
        if (unit >= u'0' && unit <= u'9')
            digit = unit - u'0';
        else if (unit >= u'a' && unit <= u'f')
            digit = unit - u'a' + 10;
        else if (unit >= u'A' && unit <= u'F')
            digit = unit - u'A' + 10;
        if (digit >= base)
            break;
        value = value * base + digit;
        any = true;
    }
    return negative && any ? 0u - value : value;
}

} // namespace

template <bool wide>
uint32_t windows_process_t::mciSendStringAW(uint32_t lpszCommand, uint32_t, uint32_t, uint32_t)
{
    ustring_t command;
    if (!get_ustring_within<wide>(lpszCommand, longest_command, command))
        return mcierr_out_of_memory;
    const std::vector<ustring_t> tokens = mci_string_scanner_t::tokens(command);
    if (tokens.empty())
        return mcierr_missing_command_string;
    if (tokens.size() == 1)
        return mcierr_invalid_device_name;
    const auto unrecognized = [this](const char* command, const ustring_t& token) {
        std::wstring text;
        machine->fatal_error("Unrecognized token in mciSendString(%s) = %ls", command,
                             append_utf16_as_wchar(text, token).c_str());
    };
    if (tokens[0] == u"open") {
        uint32_t type = 0;
        ustring_t element;
        const int32_t bang = tokens[1].find(u'!');
        if (bang >= 0) {
            ustring_t type_name;
            ustring_split_at(tokens[1], bang, type_name, element, 1);
            type = mci_device_type_from_name(type_name);
        } else if (tokens[1].find(u'.') >= 0) {
            element = tokens[1];
        } else {
            type = mci_device_type_from_name(tokens[1]);
        }
        ustring_t alias;
        for (size_t at = 2; at < tokens.size(); at += 2) {
            if (at + 1 == tokens.size() || (tokens[at] != u"alias" && tokens[at] != u"type"))
                unrecognized("open", tokens[at]);
            if (tokens[at] == u"alias")
                alias = tokens[at + 1];
            else
                type = mci_device_type_from_name(tokens[at + 1]);
        }
        return uint32_t(mci_open(type, element, alias) >> 32);
    }
    mci_device_t* const device = mci_device_named(tokens[1]);
    if (!device)
        return mcierr_file_not_found;
    if (tokens[0] == u"play") {
        uint32_t from = 0, to = 0xFFFFFFFF;
        for (size_t at = 2; at < tokens.size(); at += 2) {
            if (at + 1 == tokens.size() || (tokens[at] != u"from" && tokens[at] != u"to"))
                unrecognized("play", tokens[at]);
            (tokens[at] == u"from" ? from : to) = parse_number(tokens[at + 1]);
        }
        return mci_play(*device, from, to);
    }
    if (tokens[0] == u"stop")
        return mci_stop(*device);
    if (tokens[0] == u"close")
        return mci_close(*device);
    return mcierr_unrecognized_command;
}

template uint32_t windows_process_t::mciSendStringAW<false>(uint32_t, uint32_t, uint32_t, uint32_t);
template uint32_t windows_process_t::mciSendStringAW<true>(uint32_t, uint32_t, uint32_t, uint32_t);

} // namespace windows
