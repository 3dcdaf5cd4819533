#pragma once

// SIGINT and SIGTERM under a console command. SDL turns both into a quit
// event, which only a window's loop reads; while a `console_stop_t` lives
// they are stop requests instead: a waiting loop sees the signal, cancels
// its task and, once the task's clean-up is done, ends the process by the
// same signal. At a question there is nothing to clean up, so the signal
// ends the process at once: it is no answer.

#include <csignal>

class console_stop_t {
public:
    console_stop_t();
    ~console_stop_t();
    console_stop_t(const console_stop_t&) = delete;
    console_stop_t& operator=(const console_stop_t&) = delete;

    // While alive, the handlers in force before the stop are back: a game
    // window run from a console command keeps its own quit question.
    class pause_t {
    public:
        explicit pause_t(console_stop_t& stop);
        ~pause_t();
        pause_t(const pause_t&) = delete;
        pause_t& operator=(const pause_t&) = delete;

    private:
        console_stop_t& stop;
    };

    // While alive, a stop request ends the process at once; one that came
    // earlier ends it on entry.
    class question_t {
    public:
        question_t();
        ~question_t();
        question_t(const question_t&) = delete;
        question_t& operator=(const question_t&) = delete;
    };

private:
    void install();
    void restore();

    struct sigaction previous_interrupt {};
    struct sigaction previous_terminate {};
};

// The signal that asked the command to stop; 0 while none did.
int console_stop_signal();
// Flushes the standard streams and ends the process by the stop signal,
// with its default action, when there was one.
void end_if_console_stop();
