/*
 * Chooses among the options a game's definition offers and builds the files that the definition
 * spells out as text. select_options puts the variables of the chosen options into vars, and
 * make_dynamic_files expands paths and lines with them, so it runs second. The files live in
 * memory, in one tree for each disc and drive root, and are mounted read-only on the same drives
 * that the conditions of the options look at.
 */
#include <ctime>
#include <map>

#include "fs/filesystem_ramfiles.h"
#include "game/game_preparation.h"
#include "lib/config_file.h"
#include "lib/exception.h"

namespace {

using string_t = zul::string_t<char>;

// Wider than the digits themselves, so that "-0x1F" stays one token; spaces and commas end it.
bool is_token_character(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

int digit_value(char c, int base)
{
    // 99 lies above either base, so a character that is no digit fails the same test as "a" does
    // in base 10.
    int value = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : 99;
    return value < base ? value : -1;
}

// "BINARY:" lines: numbers, decimal or 0x hexadecimal, one byte each
// (modulo 256); anything that is not a number ends the line.
void append_binary(std::string_view line, std::vector<uint8_t>& bytes)
{
    size_t at = 0;
    for (;;) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t' || line[at] == '\r' || line[at] == '\n'))
            ++at;
        size_t end = at;
        while (end < line.size() && is_token_character(line[end]))
            ++end;
        if (end == at)
            return;
        std::string_view token = line.substr(at, end - at);
        at = end;
        const bool negative = token.front() == '-';
        if (negative)
            token.remove_prefix(1);
        int base = 10;
        if (token.size() >= 2 && token[0] == '0' && token[1] == 'x') {
            base = 16;
            token.remove_prefix(2);
        }
        uint8_t value = 0;
        size_t digits = 0;
        // The value wraps at every step: "300" runs through 3 and 30 to 44. Reading stops at the
        // first character that is no digit, so "12zz" gives 12, and a token without a leading
        // digit adds no byte. With a minus sign, "-1" gives 255.
        for (; digits < token.size() && digit_value(token[digits], base) >= 0; ++digits)
            value = uint8_t(value * base + digit_value(token[digits], base));
        if (digits > 0)
            bytes.push_back(negative ? uint8_t(-value) : value);
    }
}

struct root_order_t {
    bool operator()(const string_t& a, const string_t& b) const
    {
        // Compares just the drive, colon and backslash, so "c:\" and "C:\" share one tree.
        return dospath_t::strnicmp(a.c_str(), b.c_str(), 3) < 0;
    }
};

} // namespace

void game_preparation_t::select_options()
{
    const system_desc_t& desc = *ref.desc;
    for (const config_desc_t& group : desc.configs) {
        option_group_t made{expand(group.title), group.id, {}};
        std::vector<const option_desc_t*> qualifying;
        size_t chosen = 0;
        int32_t best = -10000;
        for (const option_desc_t& option : group.options) {
            if (!evaluate_condition(option.condition))
                continue;
            // The index is taken before the option is added, and only a higher priority replaces
            // it, so the first of equals wins: priorities 5, 9, 9 choose index 1.
            if (option.priority > best) {
                best = option.priority;
                chosen = qualifying.size();
            }
            qualifying.push_back(&option);
            // Keeps a pointer into the definition, which must therefore outlive option_groups.
            made.options.push_back({expand(option.name), option.id, option.audiohw, option.videohw, &option.vars});
        }
        if (qualifying.empty() || !evaluate_condition(group.condition))
            continue;

        config_section_t section(*settings, desc.configid.c_str());
        auto forced = forced_options.find(group.id);
        const string_t choice = forced != forced_options.end() ? forced->second
                                                               : string_t(section.get_string(group.id.c_str(), ""));
        // A forced or stored id that does not qualify matches nothing and leaves the choice by
        // priority, which is then written back in its place.
        for (size_t i = 0; i < qualifying.size(); ++i)
            if (qualifying[i]->id == choice)
                chosen = i;
        const option_desc_t& option = *qualifying[chosen];
        section.set_string(group.id.c_str(), option.id.c_str());
        for (const auto& [name, value] : option.vars)
            vars[name] = value;
        // Zero means the option names no device: what the constructor or an earlier group set
        // stays. Where several groups name one, the last wins.
        if (option.videohw)
            videohw = option.videohw;
        if (option.audiohw)
            audiohw = option.audiohw;
        option_groups.push_back(std::move(made));
    }
}

void game_preparation_t::make_dynamic_files()
{
    const system_desc_t& desc = *ref.desc;
    if (desc.dynamicfiles.empty())
        return;
    // Slot 0 is for files that belong to no disc, the others for the sets make_mounts has made:
    // two sets give three slots, and a file for disc 3 is then left out.
    const size_t discs = disc_sets.size() + 1;
    std::vector<std::map<string_t, std::unique_ptr<filesystem_ramfiles_t>, root_order_t>> trees(discs);
    const uint32_t now = uint32_t(std::time(nullptr));
    for (const dynamic_file_desc_t& file : desc.dynamicfiles) {
        if (file.disc >= discs)
            continue;
        const dospath_t path = expand(file.path).c_str();
        const string_t& text = path.text();
        // The checks also make the cut at 3 below valid: "C:\A\B.TXT" is added as "A\B.TXT".
        if (text.size() < 3 || text[1] != ':' || text[2] != '\\')
            throw zul::string_exception_t("Absolute path required for file '%s'", text.c_str());
        const string_t root = path.root().text();
        std::unique_ptr<filesystem_ramfiles_t>& tree = trees[file.disc][root];
        if (!tree)
            tree = std::make_unique<filesystem_ramfiles_t>(root);
        std::vector<uint8_t>& bytes = tree->add_file(text.substr(3).c_str(), file.attributes, now);
        // Lines are joined with nothing between them, so a line break has to be part of the text.
        for (const string_t& line : file.contents) {
            const string_t expanded = expand(line);
            constexpr std::string_view binary = "BINARY:";
            if (std::string_view(expanded).substr(0, binary.size()) == binary)
                append_binary(std::string_view(expanded).substr(binary.size()), bytes);
            else
                bytes.insert(bytes.end(), expanded.begin(), expanded.end());
        }
    }
    for (size_t disc = 0; disc < discs; ++disc)
        for (auto& [root, tree] : trees[disc]) {
            const int16_t fsid =
                drives.add_mount(root.c_str(), std::move(tree), filesystem_collection_t::MOUNT_READ_ONLY, false);
            // Joins the set of its disc, so that select_disc switches the generated files together
            // with the disc's mounts.
            if (disc > 0)
                disc_sets[disc - 1].push_back(uint16_t(fsid));
        }
}
