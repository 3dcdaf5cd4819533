#pragma once

// Threads that start each round at once, for tests of totals shared by
// machines running together: each racer calls race(racer) once a round,
// then settle() runs on the calling thread and says whether the round kept
// its bound. The answer is the count of rounds that did not.

#include <atomic>
#include <thread>
#include <vector>

namespace race_test {

template <class Race, class Settle>
int race_rounds(int racers, int rounds, Race race, Settle settle)
{
    std::atomic<int> round{-1};
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int racer = 0; racer < racers; ++racer)
        threads.emplace_back([&, racer] {
            for (int r = 0; r < rounds; ++r) {
                while (round.load() != r)
                    std::this_thread::yield();
                race(racer);
                ++finished;
            }
        });
    int broken = 0;
    for (int r = 0; r < rounds; ++r) {
        round = r;
        while (finished.load() != racers * (r + 1))
            std::this_thread::yield();
        broken += settle() ? 0 : 1;
    }
    for (std::thread& thread : threads)
        thread.join();
    return broken;
}

} // namespace race_test
