// Preloaded into the built program by the kill runs of -install: the
// process kills itself (SIGKILL) after the rename whose new name ends with
// VELMOX_TEST_KILL_AT, or after as many removals as the number after a ':'
// at its end.

#include <cstdlib>
#include <string>

#include "tests/install/kill_points.h"

namespace {

bool arm()
{
    const char* spec = std::getenv("VELMOX_TEST_KILL_AT");
    if (!spec || !*spec)
        return false;
    std::string end = spec;
    int removals = 0;
    if (const size_t colon = end.rfind(':'); colon != std::string::npos) {
        removals = std::atoi(end.c_str() + colon + 1);
        end.resize(colon);
    }
    kill_points::after_rename = [end, removals](std::string_view, std::string_view to) {
        return to.ends_with(end) ? removals : -1;
    };
    return true;
}

// After the stop's own state, which is defined first.
const bool armed = arm();

} // namespace
