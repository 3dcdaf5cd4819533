#pragma once

// A find reported as libFuzzer reports its own, for the limits this harness
// enforces outside libFuzzer: the options that bound an input, read from
// the command line as libFuzzer reads them (`-name=value`, the last one
// standing), and the input written as <artifact prefix><kind>-<its SHA-1>,
// or to the exact artifact path.

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace windows_api_fuzz {

struct input_limits_t {
    // libFuzzer's defaults; no RSS limit at 0.
    uint64_t rss_limit_mb = 2048;
    bool detect_leaks = true;
    int error_exit_code = 77;
    std::string artifact_prefix = "./";
    std::string exact_artifact_path;

    // libFuzzer's exit on running out of memory, which no option sets.
    static constexpr int oom_exit_code = 71;

    static input_limits_t from_arguments(int count, char** arguments)
    {
        input_limits_t limits;
        for (int i = 1; i < count; ++i) {
            const char* argument = arguments[i];
            if (const char* value = option(argument, "rss_limit_mb"))
                limits.rss_limit_mb = std::strtoull(value, nullptr, 10);
            else if ((value = option(argument, "detect_leaks")))
                limits.detect_leaks = std::atoi(value) != 0;
            else if ((value = option(argument, "error_exitcode")))
                limits.error_exit_code = std::atoi(value);
            else if ((value = option(argument, "artifact_prefix")))
                limits.artifact_prefix = value;
            else if ((value = option(argument, "exact_artifact_path")))
                limits.exact_artifact_path = value;
        }
        return limits;
    }

private:
    // The value of `-name=value`, else null.
    static const char* option(const char* argument, const char* name)
    {
        const size_t length = std::strlen(name);
        if (argument[0] != '-' || std::strncmp(argument + 1, name, length) != 0 || argument[1 + length] != '=')
            return nullptr;
        return argument + 2 + length;
    }
};

inline std::string sha1_text(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> message(data, data + size);
    message.push_back(0x80);
    while (message.size() % 64 != 56)
        message.push_back(0);
    for (int shift = 56; shift >= 0; shift -= 8)
        message.push_back(uint8_t((uint64_t(size) * 8) >> shift));
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    for (size_t block = 0; block < message.size(); block += 64) {
        uint32_t w[80];
        for (int i = 0; i < 16; ++i) {
            const uint8_t* word = &message[block + 4 * size_t(i)];
            w[i] = uint32_t(word[0]) << 24 | uint32_t(word[1]) << 16 | uint32_t(word[2]) << 8 | word[3];
        }
        for (int i = 16; i < 80; ++i)
            w[i] = std::rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
        uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
        for (int i = 0; i < 80; ++i) {
            uint32_t f = b ^ c ^ d, k = 0xCA62C1D6;
            if (i < 20)
                f = (b & c) | (~b & d), k = 0x5A827999;
            else if (i < 40)
                k = 0x6ED9EBA1;
            else if (i < 60)
                f = (b & c) | (b & d) | (c & d), k = 0x8F1BBCDC;
            const uint32_t t = std::rotl(a, 5) + f + e + k + w[i];
            e = d, d = c, c = std::rotl(b, 30), b = a, a = t;
        }
        h[0] += a, h[1] += b, h[2] += c, h[3] += d, h[4] += e;
    }
    char text[41];
    for (int i = 0; i < 5; ++i)
        std::snprintf(text + 8 * i, 9, "%08x", h[i]);
    return text;
}

// Writes the input of a find of `kind` ("oom-", "leak-") and says where.
inline void write_find(const input_limits_t& limits, const char* kind, const uint8_t* data, size_t size)
{
    const std::string path = limits.exact_artifact_path.empty()
        ? limits.artifact_prefix + kind + sha1_text(data, size)
        : limits.exact_artifact_path;
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out || std::fwrite(data, 1, size, out) != size) {
        std::fprintf(stderr, "The input could not be written to %s\n", path.c_str());
        if (out)
            std::fclose(out);
        return;
    }
    std::fclose(out);
    std::fprintf(stderr, "artifact_prefix='%s'; Test unit written to %s\n", limits.artifact_prefix.c_str(),
                 path.c_str());
}

} // namespace windows_api_fuzz
