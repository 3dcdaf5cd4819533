/*
 * Judges a DOS path by its text alone, without asking a file system.
 */
#include "install/relative_name.h"

#include <algorithm>

bool leaves_folder(std::string_view name)
{
    if (name.empty() || name[0] == '\\' || (name.size() >= 2 && name[1] == ':'))
        return true;
    for (size_t start = 0; start <= name.size();) {
        const size_t end = std::min(name.find('\\', start), name.size());
        // Whole parts are compared, so SAVE..OLD passes while A\..\B does not.
        if (name.substr(start, end - start) == "..")
            return true;
        start = end + 1;
    }
    return false;
}
