// Writes the JSON fuzz target's seed corpus into the folder given on the
// command line: settings as the program saves them, with nested sections,
// escapes and keys that differ only in case.

#include <cstdio>
#include <filesystem>
#include <string>

#include "lib/config_file.h"
#include "tests/lib/fuzz_seed.h"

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

    // Keys whose only difference is an overlong NUL or A, or a stray byte.
    static const char overlong_nul[] =
        "{\"w\":{\"\":{\"\":{\"\":\"\"}}},\"global\":{\"version\":\"4\",\"A\":\"1\",\"\xE0\x81\x81\":\"2\","
        "\"a\":\"3\",\"a\xFF\":\"4\"},\"w\300\200\":{\"\":\"\"},\"w\xE0\x80\x80\":{\"\":\"\"}}";
    return fuzz_seed::write(argv[1], "config.json", text.data(), text.size()) &&
                   fuzz_seed::write(argv[1], "overlong-nul.json", overlong_nul, sizeof(overlong_nul) - 1)
               ? 0
               : 1;
}
