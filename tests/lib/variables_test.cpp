#include "lib/variables.h"

#include <gtest/gtest.h>

#include <cstdlib>

using zul::string_t;

TEST(expand_variables, references)
{
    ::setenv("VELMOX_TEST_HOST_VAR", "host", 1);
    ::unsetenv("VELMOX_TEST_UNSET_VAR");
    zul::variables_t variables{
        {"GAME", "X"},
        {"DIR", "$(GAME)\\data"},
        {"INNER", "GA"},
        {"GAME_ALT", "alt"},
        {"VELMOX_TEST_HOST_VAR", "mine"},
        {"game", "lower"},
    };
    struct row_t {
        const char* text;
        const char* expected;
    } rows[] = {
        {"$(GAME)\\$(GAME)", "X\\X"},
        {"<$(VELMOX_TEST_UNSET_VAR)>", "<>"},
        {"C:\\$(GAME", "C:\\$(GAME"},            // unterminated: left as it stands
        {"$(GAME)-$(GAME", "X-$(GAME"},
        {"$(DIR)", "X\\data"},                     // a value holding a reference
        {"$($(INNER)ME)", "X"},                    // a name built by an inner reference
        {"$(game)", "lower"},                      // names are case-sensitive
        {"$(VELMOX_TEST_HOST_VAR)", "mine"},       // the definition wins over the host
        {"no references ) here", "no references ) here"},
        {"$()", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(zul::expand_variables(row.text, variables), row.expected);
    }
    EXPECT_EQ(zul::expand_variables("$(VELMOX_TEST_HOST_VAR)", {}), "host");
}

// Cycles must end: the text comes back as it stands after the limit.
TEST(expand_variables, self_and_mutual_references_end)
{
    zul::variables_t variables{
        {"SELF", "$(SELF)"},
        {"GROW", "a$(GROW)"},
        {"PING", "$(PONG)"},
        {"PONG", "$(PING)"},
        {"BIG", std::string(512 * 1024, 'x') + "$(BIG)"},
    };
    EXPECT_EQ(zul::expand_variables("$(SELF)", variables), "$(SELF)");
    EXPECT_EQ(zul::expand_variables("$(PING)", variables).find("$(P"), 0);
    string_t<char> grown = zul::expand_variables("$(GROW)", variables);
    EXPECT_EQ(grown, std::string(zul::max_replacements, 'a') + "$(GROW)");
    // Each pass adds half a megabyte: the size limit stops it after two.
    EXPECT_EQ(zul::expand_variables("$(BIG)", variables).size(), 2 * 512 * 1024 + 6);
}
