/*
 * Feeds lines to a repeat filter on a clock the tests control and checks what reaches its output
 * callback. A text is passed on the first three times; after that it is counted, and the count
 * comes out as a summary once a second has passed, on flush, or when the filter is destroyed. New
 * texts beyond a fixed number share one count.
 */
#include "lib/repeat_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A filter on a clock the test moves, collecting what it writes.
struct filter_t {
    // In milliseconds: the tests add 1000 for one second.
    uint64_t now = 5000;
    std::vector<std::string> lines;
    // Both callbacks capture `this`, so a filter_t must not be copied or moved. `now` and `lines`
    // are declared first so that they outlive the filter, which may still write while being
    // destroyed.
    zul::repeat_filter_t filter{[this](std::string_view line) { lines.emplace_back(line); }, [this] { return now; }};
};

TEST(repeat_filter, repeats_are_counted_and_summarised_once_a_second)
{
    filter_t f;
    for (int i = 0; i < 1000; ++i)
        f.filter.write("Unmapped in from 3E0h\n");
    // Three lines as they came, the other 997 held within the same second.
    EXPECT_EQ(f.lines, std::vector<std::string>(3, "Unmapped in from 3E0h\n"));

    f.now += 999;
    f.filter.write("Unmapped in from 3E0h\n");
    EXPECT_EQ(f.lines.size(), 3u);
    f.now += 1;
    f.filter.write("Unmapped in from 3E0h\n");
    ASSERT_EQ(f.lines.size(), 4u);
    // 997 held at first, one more at 999 ms and the one that triggers the summary: 999.
    EXPECT_EQ(f.lines[3], "Unmapped in from 3E0h repeated 999 times\n");

    // A second later again; in between, one summary at most.
    for (int i = 0; i < 10; ++i) {
        f.now += 100;
        f.filter.write("Unmapped in from 3E0h\n");
    }
    // The tenth step lands 1000 ms after the last summary and counts itself.
    ASSERT_EQ(f.lines.size(), 5u);
    EXPECT_EQ(f.lines[4], "Unmapped in from 3E0h repeated 10 times\n");

    // What is held when the repeats stop is written by flush, once.
    f.filter.write("Unmapped in from 3E0h");
    // The line came without a newline, yet counts as the same text.
    f.filter.flush();
    f.filter.flush();
    ASSERT_EQ(f.lines.size(), 6u);
    EXPECT_EQ(f.lines[5], "Unmapped in from 3E0h repeated 1 times\n");
}

TEST(repeat_filter, each_text_is_counted_on_its_own)
{
    filter_t f;
    for (int i = 0; i < 5; ++i) {
        f.filter.write("Unmapped in from 3E0h\n");
        f.filter.write("Unmapped out to 3F8h\n");
    }
    EXPECT_EQ(f.lines, (std::vector<std::string>{
                           "Unmapped in from 3E0h\n", "Unmapped out to 3F8h\n",
                           "Unmapped in from 3E0h\n", "Unmapped out to 3F8h\n",
                           "Unmapped in from 3E0h\n", "Unmapped out to 3F8h\n",
                       }));
    f.lines.clear();
    f.filter.flush();
    // Five writes less three shown leave two for each, in order of first appearance.
    EXPECT_EQ(f.lines, (std::vector<std::string>{
                           "Unmapped in from 3E0h repeated 2 times\n",
                           "Unmapped out to 3F8h repeated 2 times\n",
                       }));
}

TEST(repeat_filter, texts_past_the_tracked_ones_are_counted_together)
{
    filter_t f;
    const auto text = [](size_t i) { return "Port " + std::to_string(i) + "\n"; };
    for (size_t i = 0; i < zul::repeat_filter_t::tracked_limit; ++i)
        f.filter.write(text(i));
    ASSERT_EQ(f.lines.size(), zul::repeat_filter_t::tracked_limit);
    f.lines.clear();

    for (size_t i = 0; i < 500; ++i)
        f.filter.write(text(zul::repeat_filter_t::tracked_limit + i));
    // A tracked text is still written as before.
    f.filter.write(text(0));
    f.now += 1000;
    // This line is itself a new text, so it makes the count 500 + 1.
    f.filter.write(text(zul::repeat_filter_t::tracked_limit + 500));
    EXPECT_EQ(f.lines, (std::vector<std::string>{
                           "Too many different messages: further ones are only counted\n",
                           text(0),
                           "501 lines of further messages not shown\n",
                       }));
}

TEST(repeat_filter, the_filter_writes_what_it_holds_when_it_ends)
{
    std::vector<std::string> lines;
    {
        // The clock stands still, so the summary can come only from the destructor: 7 - 3 = 4.
        zul::repeat_filter_t filter([&](std::string_view line) { lines.emplace_back(line); }, [] { return 0; });
        for (int i = 0; i < 7; ++i)
            filter.write("PF Exception: 0 (00400000)\n");
    }
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[3], "PF Exception: 0 (00400000) repeated 4 times\n");
}

} // namespace
