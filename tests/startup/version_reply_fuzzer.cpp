// libFuzzer target: the input as the version server's reply. The first byte
// picks the HTTP status and the running version; the rest is the body,
// parsed as the request's completion parses it, then reported as -version
// reports it. A crash, a sanitizer report or a hang is a fault.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "startup/command_line.h"
#include "startup/version.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    static const uint32_t statuses[] = {200, 204, 299, 300, 404, 0, 0xFFFFFFFFu, 0x80000000u};
    static const uint64_t running[] = {version_zero, version_key(2, 1, 1, 'r', 0), version_key(2, 2, 0, 'b', 1),
                                       version_key(255, 255, 255, 'a', 0xFFFFFFFFu)};
    const char* argv[] = {"/p/velmox", "-version"};
    command_line_t command_line(2, argv);
    command_line.parse_version_response(statuses[data[0] & 7], std::vector<uint8_t>(data + 1, data + size));
    version_report(running[data[0] >> 3 & 3], command_line.version_check, "http://server");
    return 0;
}
