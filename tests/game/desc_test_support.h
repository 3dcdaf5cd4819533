#pragma once

// Helpers for the game-definition tests: definitions from JSON text, the
// message of a failing one, and a minimal valid definition to extend.

#include <string>

#include <gtest/gtest.h>

#include "game/system_desc.h"
#include "lib/exception.h"

namespace desc_test {

inline system_desc_t parse(const std::string& json) { return system_desc_t(json.data(), json.size()); }

// The whole message, "Line L.C: " included; empty when the text parses.
inline std::string error_of(const std::string& json)
{
    try {
        parse(json);
    } catch (const zul::parse_error_t& error) {
        return error.what();
    }
    return {};
}

// The message without its position.
inline std::string message_of(const std::string& json)
{
    const std::string error = error_of(json);
    const size_t colon = error.find(": ");
    return colon == std::string::npos ? error : error.substr(colon + 2);
}

inline constexpr const char* one_variant = R"("variants": [{"name": "V", "id": "v", "anchorfiles": ["GAME.EXE"]}])";

// A bios definition with one variant, `members` inserted before the variants.
inline std::string definition(const std::string& members)
{
    return "{\"osenv\": \"bios\", " + members + (members.empty() ? "" : ", ") + one_variant + "}";
}

} // namespace desc_test
