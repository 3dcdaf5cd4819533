#pragma once

// The host's handler of SIGSEGV and SIGBUS and the crash report of a fault
// that nothing else claims.
//
// Inside the signal only async-signal-safe work is done: the fault is copied
// into a slot prepared beforehand and a byte written to a pipe. A reporter
// thread, started with the host, then builds the texts and sends the report
// while the faulting thread shows the spinner for at most 5 seconds and ends
// the process with exit code 1. A fault during that ends it at once.

#include <csignal>

class os_interface_sdl_base_t;

// Once per process: installs the handler for both signals ("Unable to install
// signal handler." for each that fails) and starts the reporter thread.
void install_fault_handler();
// The host whose `report_error` sends the crash report; null for none.
void set_crash_report_host(os_interface_sdl_base_t* host);
os_interface_sdl_base_t* crash_report_host();
