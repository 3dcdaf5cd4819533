// The property entries of every machine of the process share the atom
// table's places: lists filled at once from several threads never hold
// more than those between them.

#include "tests/lib/race_rounds.h"

#include "windows/user/atom_names.h"
#include "windows/user/property_list.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace windows {
namespace {

zul::string_t<char16_t> named(char16_t prefix, size_t k)
{
    zul::string_t<char16_t> name(1, prefix);
    for (const char c : std::to_string(k))
        name += char16_t(c);
    return name;
}

TEST(property_list, lists_filled_at_once_never_pass_the_atom_table)
{
    // One place is left; each round every racer asks for it with a new
    // name, and one at most gets it.
    property_list_t filler;
    for (size_t k = 0; k + 1 < string_atom_count; ++k)
        ASSERT_TRUE(filler.set(named(u'f', k), 1));
    constexpr int racers = 4;
    std::array<property_list_t, racers> lists;
    std::array<uint8_t, racers> won{};
    const int broken = race_test::race_rounds(
        racers, 500, [&](int racer) { won[size_t(racer)] = lists[size_t(racer)].set(named(u'r', 0), 1); },
        [&] {
            const bool kept = property_list_t::held() <= string_atom_count;
            for (size_t racer = 0; racer < racers; ++racer)
                if (won[racer])
                    lists[racer].remove(named(u'r', 0));
            return kept;
        });
    EXPECT_EQ(broken, 0);
    EXPECT_EQ(property_list_t::held(), string_atom_count - 1);
}

} // namespace
} // namespace windows
