#pragma once

// The id of a process that ran and has stopped (-1 when none could start):
// for names stamped by a process that no longer runs. The id stays free
// until the system hands it out again, long after a test is done.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace lib_test {

inline pid_t stopped_process_id()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    if (child > 0 && waitpid(child, nullptr, 0) != child)
        return -1;
    return child;
}

} // namespace lib_test
