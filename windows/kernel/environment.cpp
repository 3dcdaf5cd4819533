// The process environment: one map from name to value, names matched
// without regard to A-Z case, and the blocks made from it on each call.

#include "windows/core/environment_map.h"
#include "windows/core/errors.h"
#include "windows/core/heap.h"
#include "windows/core/windows_process.h"
#include "windows/core/ustring.h"

#include <vector>

namespace windows {

namespace {

// The characters a variable takes in a block: name, '=', value and NUL.
constexpr uint64_t block_characters(size_t name, size_t value) { return uint64_t(name) + value + 2; }

} // namespace

// "name=value" and a NUL per variable in map order, then one more NUL. The
// heap does not clear the block, so an empty environment's lone NUL is
// written here.
template <bool W>
uint32_t windows_process_t::environment_block()
{
    std::vector<zul::string_t<char16_t>> texts;
    uint64_t characters = 1;
    for (const auto& [name, value] : environment) {
        zul::string_t<char16_t> text = name;
        text.push_back(u'=');
        text += value;
        characters += text.size() + 1;
        texts.push_back(std::move(text));
    }
    constexpr uint32_t unit = W ? 2 : 1;
    if (characters * unit > UINT32_MAX)
        return 0;
    const uint32_t block = heap_alloc(process_heap.handle(), 0, uint32_t(characters * unit));
    if (block == 0)
        return 0;
    if (texts.empty()) {
        const uint16_t terminator = 0;
        write_guest(block, &terminator, unit);
    } else {
        put_ustring_list<W>(block, uint32_t(characters), texts);
    }
    return block;
}

uint32_t windows_process_t::GetEnvironmentStrings() { return environment_block<false>(); }

uint32_t windows_process_t::GetEnvironmentStringsW() { return environment_block<true>(); }

// Either form frees a block of either form.
template <bool W>
uint32_t windows_process_t::FreeEnvironmentStringsAW(uint32_t lpszEnvironmentBlock)
{
    const uint32_t freed = heap_free(process_heap.handle(), 0, lpszEnvironmentBlock);
    return freed ? freed : set_last_error(error_invalid_parameter, 0);
}

// A name longer than any variable's is read no further and names nothing.
template <bool W>
uint32_t windows_process_t::GetEnvironmentVariableAW(uint32_t lpName, uint32_t lpBuffer, uint32_t nSize)
{
    zul::string_t<char16_t> name;
    if (!get_ustring_within<W>(lpName, longest_environment_string, name))
        return set_last_error(error_envvar_not_found, 0);
    const auto found = ustring_nocase_map_find(environment, ustring_trim_blanks(name));
    if (found == environment.end())
        return set_last_error(error_envvar_not_found, 0);
    return put_ustring<W>(lpBuffer, nSize, found->second);
}

bool windows_process_t::set_environment_variable(const zul::string_t<char16_t>& name,
                                                 const zul::string_t<char16_t>& value, uint64_t most_characters)
{
    const auto found = ustring_nocase_map_find(environment, name);
    const bool present = found != environment.end();
    const uint64_t before = present ? block_characters(found->first.size(), found->second.size()) : 0;
    const uint64_t characters =
        environment_characters - before + block_characters(present ? found->first.size() : name.size(), value.size());
    // The block's own last NUL counts too.
    if (characters + 1 > most_characters)
        return false;
    if (present)
        found->second = value;
    else
        environment.emplace(name, value);
    environment_characters = characters;
    return true;
}

// A variable keeps the name it was first entered under; a null value stores
// an empty one, so nothing is ever removed. A name or value longer than
// Windows allows is read no further than that and refused as Windows
// refuses it; so is a variable that would make the block larger than a
// child process may be given.
template <bool W>
uint32_t windows_process_t::SetEnvironmentVariableAW(uint32_t lpName, uint32_t lpValue)
{
    zul::string_t<char16_t> name, value;
    if (!get_ustring_within<W>(lpName, longest_environment_string, name) ||
        !get_ustring_within<W>(lpValue, longest_environment_string, value))
        return set_last_error(error_filename_exced_range, 0);
    if (!set_environment_variable(ustring_trim_blanks(name), ustring_trim_blanks(value), environment_block_limit))
        return set_last_error(error_not_enough_memory, 0);
    return 1;
}

#define VELMOX_ENVIRONMENT_FORMS(W)                                                                               \
    template uint32_t windows_process_t::environment_block<W>();                                                  \
    template uint32_t windows_process_t::FreeEnvironmentStringsAW<W>(uint32_t);                                   \
    template uint32_t windows_process_t::GetEnvironmentVariableAW<W>(uint32_t, uint32_t, uint32_t);               \
    template uint32_t windows_process_t::SetEnvironmentVariableAW<W>(uint32_t, uint32_t);
VELMOX_ENVIRONMENT_FORMS(false)
VELMOX_ENVIRONMENT_FORMS(true)
#undef VELMOX_ENVIRONMENT_FORMS

} // namespace windows
