/*
 * Records SIGINT or SIGTERM as a number that waiting code polls, then ends the process by that
 * same signal. While a question is open the handler does this itself. Handlers are saved on
 * installation and put back on restore.
 */
#include "startup/console_stop.h"

#include <cstdio>

namespace {

volatile std::sig_atomic_t stop_signal = 0;
volatile std::sig_atomic_t at_question = 0;

void on_stop_signal(int number)
{
    stop_signal = number;
    if (at_question) {
        // The signal stays blocked while its handler runs, so the raised one takes its default
        // action once the handler returns.
        std::signal(number, SIG_DFL);
        std::raise(number);
    }
}

void end_by(int number)
{
    // The default action ends the process without flushing the standard streams.
    std::fflush(nullptr);
    std::signal(number, SIG_DFL);
    std::raise(number);
}

} // namespace

console_stop_t::console_stop_t() { install(); }

console_stop_t::~console_stop_t() { restore(); }

void console_stop_t::install()
{
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    // No restart: a blocked read returns, and its caller looks at the stop.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, &previous_interrupt);
    sigaction(SIGTERM, &action, &previous_terminate);
}

void console_stop_t::restore()
{
    sigaction(SIGINT, &previous_interrupt, nullptr);
    sigaction(SIGTERM, &previous_terminate, nullptr);
}

console_stop_t::pause_t::pause_t(console_stop_t& stop) : stop(stop) { stop.restore(); }

console_stop_t::pause_t::~pause_t() { stop.install(); }

console_stop_t::question_t::question_t()
{
    // Set before the test: a signal arriving between the two is then ended by the handler, not
    // missed.
    at_question = 1;
    if (stop_signal)
        end_by(stop_signal);
}

console_stop_t::question_t::~question_t() { at_question = 0; }

int console_stop_signal() { return stop_signal; }

void end_if_console_stop()
{
    if (stop_signal)
        end_by(stop_signal);
}
