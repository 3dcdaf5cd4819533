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
};

inline std::vector<replacement_stop_t> replacement_stops(const std::filesystem::path& copy)
{
    const std::string name = "/" + copy.filename().string();
    const auto ends = [](std::string_view path, const std::string& end) { return path.ends_with(end); };
    return {
        {"right after the old copy is moved aside",
         [=](std::string_view, std::string_view to) { return ends(to, name + "~old") ? 0 : -1; }, false},
        {"right after the new copy is moved in",
         [=](std::string_view from, std::string_view) { return ends(from, name + "~new") ? 0 : -1; }, true},
        {"during the removal of the old copy",
         [=](std::string_view, std::string_view to) { return ends(to, name + "~old~trash") ? 2 : -1; }, true},
        // The new copy loses its program as it is moved in, so that its
        // verification fails.
        {"during the clean-up of a new copy whose verification failed",
         [=](std::string_view from, std::string_view to) {
             if (ends(from, name + "~new"))
                 std::filesystem::remove(copy / "QUEST.EXE");
             return ends(to, name + "~trash") ? 1 : -1;
         },
         false},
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
