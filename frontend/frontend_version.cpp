/*
 * Looks for a newer version once per UTC day and, when the program is newer than the stored
 * version, offers to check unrecognized games again. check_version_daily decides what is due and
 * leaves it in reverify_pending and check_date. version_check_periodic acts on both and has to be
 * called repeatedly, since it polls for the answer; an empty check_date means no check is under
 * way.
 */
#include "frontend/frontend.h"

#include <ctime>

#include "host/os_interface_sdl_base.h"
#include "startup/command_line.h"
#include "startup/version.h"

namespace {

std::string utc_date()
{
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof(text), "%Y-%m-%d", &parts);
    return text;
}

} // namespace

std::string version_alert_text(uint64_t program, const command_line_t::version_check_t& check,
                               const std::string& server)
{
    // A release build is compared with the stable version only, any other build with the test
    // version only. An equal or older offer gives an empty string, which the caller takes as
    // nothing to show.
    const bool release = version_type(program) == 'r';
    const uint64_t offered = release ? check.stable : check.test;
    if (!check.message.empty() || offered <= program)
        return {};
    return std::string(release ? "A new stable release is now available: " : "A new test release is now available: ") +
           std::string(format_version(offered)) + "\n(Current version is " + std::string(format_version(program)) +
           ")\n\nDownload it from *[" + server + (release ? "/velmox" : "/velmox/beta") + "]*";
}

void frontend_t::check_version_daily()
{
    const std::string today = utc_date();
    config_section_t global(cmdline->settings);
    // Set before the early returns below, so the offer does not depend on a version check being
    // due today.
    reverify_pending = parse_version(program_version) > parse_version(global.get_string("reverifyversion", ""));
    const char* last = global.get_string("lastcheck", nullptr);
    if (last && today == last)
        return;
    // Without a server there is nothing to ask, and no check to remember.
    if (cmdline->version_server().empty())
        return;
    check_date = today;
    cmdline->check_version();
}

void frontend_t::version_check_periodic()
{
    if (reverify_pending) {
        reverify_pending = false;
        if (!unrecognized.empty()) {
            const std::string text =
                "VELMOX found " + std::to_string(unrecognized.size()) +
                (unrecognized.size() == 1 ? " unrecognized game" : " unrecognized games") +
                " in the installation folder. Do you want to check them now to see if this new version of VELMOX "
                "recognizes them?\n\n(Tip: You can perform this check at any time by choosing \u201cRe-Verify "
                "Games\u201d from the VELMOX Options screen.)";
            message_box("RE-VERIFY UNRECOGNIZED GAMES?", text.c_str(), "*_C_*heck Now", 'c', "*_S_*kip Check", 's',
                        [this](int answer) {
                            // Stored for either answer, so a skip also silences the question until
                            // a newer version runs.
                            config_section_t(cmdline->settings).set_string("reverifyversion", program_version);
                            if (answer == 0)
                                reverify_begin(std::vector<std::string>(unrecognized));
                        });
        }
    }
    if (check_date.empty())
        return;
    const command_line_t::version_check_t* check = cmdline->check_version();
    if (!check)
        return;
    if (!check->message.empty()) {
        // The day is not stored as checked, so a later check_version_daily can ask again on the
        // same date.
        check_date.clear();
        return;
    }
    const std::string text = version_alert_text(parse_version(program_version), *check, cmdline->version_server());
    if (!text.empty())
        message_box("NEW VERSION ALERT", text.c_str(), "*_O_*K", 'o', nullptr, 0, {});
    // This is the day the check began, even if the answer came after midnight.
    config_section_t(cmdline->settings).set_string("lastcheck", check_date.c_str());
    if (cmdline->settings.changed())
        cmdline->settings.save();
    check_date.clear();
}
