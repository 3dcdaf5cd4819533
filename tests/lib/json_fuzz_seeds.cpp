// Writes the JSON fuzz target's seed corpus into the folder given on the
// command line: settings as the program saves them, with nested sections,
// escapes and keys that differ only in case.

#include <cstdio>
#include <filesystem>
#include <string>

#include "lib/config_file.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    std::filesystem::create_directories(argv[1]);

    config_file_t settings;
    settings.set_string("window", "title", "Quote \" backslash \\ tab \t end");
    settings.set_int("window", "left", -120);
    settings.set_hex("config/0000ABCD", "machine", 0xDEADBEEF);
    settings.set_bool("config/0000ABCD", "fullscreen", true);
    settings.set_string("config/0000abcd/drives", "D", "C:\\Games\\disc.iso");
    settings.set_string("paths", "home", "/home/user/\xC3\xA9t\xC3\xA9");
    zul::string_t<char> text;
    settings.to_json(text);

    const std::string path = std::string(argv[1]) + "/config.json";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    std::fclose(file);
    return 0;
}
