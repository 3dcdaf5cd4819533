/*
 * Starts the desktop's opener as a child process and leaves a detached thread behind to collect
 * its exit status.
 */
#include "host/desktop_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <thread>

extern char** environ;

bool open_with_desktop(const char* target)
{
    char opener[] = "xdg-open";
    char* arguments[] = {opener, const_cast<char*>(target), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, opener, nullptr, nullptr, arguments, environ) != 0)
        return false;
    // The opener may outlive the call; someone has to reap it.
    std::thread([child] {
        int status = 0;
        // A signal may interrupt the wait; any other failure ends it.
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
