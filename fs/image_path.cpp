/*
 * Splits the path at backslashes and joins the kept components with single ones. The path is
 * assigned only after the last component passes, so a refused path keeps its text, while "."
 * becomes empty and is accepted.
 */
#include "fs/image_path.h"

#include <string_view>

bool clean_image_path(dospath_t& path) {
    std::string_view text(path.c_str());
    zul::string_t<char> cleaned;
    while (!text.empty()) {
        size_t end = text.find('\\');
        std::string_view component = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (component == ".." || component.find(':') != std::string_view::npos)
            return false;
        if (component.empty() || component == ".")
            continue;
        if (!cleaned.empty())
            cleaned.push_back('\\');
        cleaned.append(component);
    }
    path = cleaned.c_str();
    return true;
}
