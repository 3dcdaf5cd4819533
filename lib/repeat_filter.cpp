#include "lib/repeat_filter.h"

#include "lib/string.h"

#include <chrono>
#include <cstdio>

namespace zul {

void repeat_filter_t::stderr_output(std::string_view line) { std::fwrite(line.data(), 1, line.size(), stderr); }

uint64_t repeat_filter_t::steady_milliseconds()
{
    using namespace std::chrono;
    return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

repeat_filter_t::repeat_filter_t(output_t output, clock_t clock) : output(std::move(output)), clock(std::move(clock)) {}

repeat_filter_t::~repeat_filter_t() { flush(); }

void repeat_filter_t::write(std::string_view line)
{
    const std::string_view text = line.ends_with('\n') ? line.substr(0, line.size() - 1) : line;
    const uint64_t now = clock();
    auto found = texts.find(text);
    if (found != texts.end()) {
        count(found->first, found->second, now);
        return;
    }
    if (texts.size() == tracked_limit) {
        if (others.seen++ == 0) {
            output("Too many different messages: further ones are only counted\n");
            others.last_line_ms = now;
        }
        ++others.held;
        if (now - others.last_line_ms >= summary_interval_ms)
            summarise({}, others, now);
        return;
    }
    found = texts.emplace(std::string(text), text_t{}).first;
    count(found->first, found->second, now);
}

void repeat_filter_t::flush()
{
    for (auto& [text, entry] : texts)
        if (entry.held)
            summarise(text, entry, entry.last_line_ms);
    if (others.held)
        summarise({}, others, others.last_line_ms);
}

void repeat_filter_t::count(std::string_view text, text_t& entry, uint64_t now)
{
    if (entry.seen++ < shown_repeats) {
        std::string line(text);
        line += '\n';
        output(line);
        entry.last_line_ms = now;
        return;
    }
    ++entry.held;
    if (now - entry.last_line_ms >= summary_interval_ms)
        summarise(text, entry, now);
}

void repeat_filter_t::summarise(std::string_view text, text_t& entry, uint64_t now)
{
    const auto held = static_cast<unsigned long long>(entry.held);
    string_t<char> line;
    if (&entry == &others)
        line.format("%llu lines of further messages not shown\n", held);
    else
        line.format("%.*s repeated %llu times\n", int(text.size()), text.data(), held);
    output(line);
    entry.held = 0;
    entry.last_line_ms = now;
}

} // namespace zul
