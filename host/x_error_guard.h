#pragma once

// Under SDL's X11 driver, makes X protocol errors non-fatal: they are written
// to standard error and the process goes on. Xlib's default answer to an
// error is to end the process, and a window manager that reparents the window
// can destroy its frame while SDL still asks about it (a hidden window's
// frame is torn down asynchronously). Does nothing under other drivers; safe
// to call again after SDL restarts its video subsystem.
void keep_x_errors_from_ending_the_process();
