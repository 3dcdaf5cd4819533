#pragma once

// A copier over the test environment whose runs end on the calling thread.

#include <future>
#include <string>
#include <vector>

#include "install/filesystem_copier.h"
#include "tests/install/install_test_support.h"

namespace install_test {

// Runs a task's body at once; `before` runs first (a cancel, for one).
inline asynchronous_task_t::launcher_t inline_launcher(std::function<void()> before = {})
{
    return [before](std::function<bool()> runner) {
        if (before)
            before();
        std::promise<bool> done;
        done.set_value(runner());
        return done.get_future();
    };
}

inline std::vector<std::string> messages_of(asynchronous_task_t& task)
{
    std::vector<std::string> texts;
    while (task.has_messages())
        texts.push_back(task.pop_message());
    return texts;
}

} // namespace install_test
