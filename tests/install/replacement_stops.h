#pragma once

// The instants at which the replacement tests kill a reinstall of a copy,
// as stops for kill_points::after_rename, and the names a game's folder
// holds, to see what a stop left beside the copy.

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace install_test {

struct replacement_stop_t {
    const char* instant;
    std::function<int(std::string_view from, std::string_view to)> stop;
    // The copy the next start keeps is the new one, not the old.
    bool new_copy_stays;
    // A rename the reinstall cannot make (kill_points::refuse_rename); with
    // one, the reinstall ends without a kill and tells that the old copy is
    // kept for the next start.
    std::function<bool(std::string_view from, std::string_view to)> refuse = {};
};

// Each instant is counted from a step that every reinstall takes, whatever
// its clean-up does: the old copy's move aside, the new copy's move in (and
// the removals after it), the old copy's rename to its removal name.
inline std::vector<replacement_stop_t> replacement_stops(const std::filesystem::path& copy)
{
    const std::string name = "/" + copy.filename().string();
    const auto ends = [](std::string_view path, const std::string& end) { return path.ends_with(end); };
    // After the new copy is moved in, `removals` removals on (-1: no kill);
    // `lose_program` takes the new copy's program, so that it fails its
    // verification.
    const auto after_move_in = [=](int removals, bool lose_program) {
        return [=](std::string_view from, std::string_view) {
            if (!ends(from, name + "~new"))
                return -1;
            if (lose_program)
                std::filesystem::remove(copy / "QUEST.EXE");
            return removals;
        };
    };
    return {
        {"right after the old copy is moved aside",
         [=](std::string_view, std::string_view to) { return ends(to, name + "~old") ? 0 : -1; }, false},
        {"right after the new copy is moved in, before its verification", after_move_in(0, false), false},
        {"right after a new copy that will fail its verification is moved in", after_move_in(0, true), false},
        {"once the new copy passed and the old one took its removal name",
         [=](std::string_view, std::string_view to) { return ends(to, name + "~old~trash") ? 0 : -1; }, true},
        {"during the removal of the old copy", after_move_in(2, false), true},
        {"during the clean-up of a new copy whose verification failed", after_move_in(1, true), false},
        {"a new copy that failed its verification and cannot be moved away", after_move_in(-1, true), false,
         [=](std::string_view, std::string_view to) { return ends(to, name + "~trash"); }},
    };
}

inline std::set<std::string> names_in(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace install_test
