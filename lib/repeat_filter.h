#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace zul {

// Holds back diagnostic lines that repeat. A guest can make one line by the
// million (an IN from a port no device claims is one line per access), which
// would bury everything else and slow the guest to the speed of the
// terminal. The first `shown_repeats` lines of one text are written as they
// come; after that the text is only counted, and the count written as
// "<text> repeated N times" at most once per `summary_interval_ms` of the
// clock and by `flush`. At most `tracked_limit` texts are told apart; lines
// of texts past that are counted together and summarised the same way.
class repeat_filter_t {
public:
    static constexpr uint32_t shown_repeats = 3;
    static constexpr uint64_t summary_interval_ms = 1000;
    static constexpr size_t tracked_limit = 4096;

    // Receives each line written, with its newline.
    using output_t = std::function<void(std::string_view)>;
    // Milliseconds on any steady scale.
    using clock_t = std::function<uint64_t()>;

    static void stderr_output(std::string_view line);
    static uint64_t steady_milliseconds();

    explicit repeat_filter_t(output_t output = stderr_output, clock_t clock = steady_milliseconds);
    repeat_filter_t(const repeat_filter_t&) = delete;
    repeat_filter_t& operator=(const repeat_filter_t&) = delete;
    // Writes what is still held back.
    ~repeat_filter_t();

    // One line; a missing newline is added.
    void write(std::string_view line);
    // Writes the count of every text held back since its last line.
    void flush();

    output_t output;
    clock_t clock;

private:
    struct text_t {
        uint64_t seen = 0;
        uint64_t held = 0;
        uint64_t last_line_ms = 0;
    };
    void count(std::string_view text, text_t& entry, uint64_t now);
    void summarise(std::string_view text, text_t& entry, uint64_t now);

    std::map<std::string, text_t, std::less<>> texts;
    text_t others;
};

} // namespace zul
