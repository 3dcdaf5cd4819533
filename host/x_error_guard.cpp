/*
 * Looks up the Xlib copy SDL is already using and installs an error handler in it that prints the
 * error and returns. Builds for other platforms get an empty function.
 */
#include "host/x_error_guard.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#if defined(__unix__) && !defined(__APPLE__)
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace {

int report_x_error(Display*, XErrorEvent* error)
{
    std::fprintf(stderr, "X error %u ignored (request %u.%u, resource %#lx)\n", unsigned(error->error_code),
                 unsigned(error->request_code), unsigned(error->minor_code),
                 static_cast<unsigned long>(error->resourceid));
    // Xlib ignores the value; returning at all is what keeps the process going.
    return 0;
}

}

void keep_x_errors_from_ending_the_process()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0)
        return;
    // SDL has loaded Xlib by now, whether linked or opened; this finds that
    // copy and never loads one of its own.
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib)
        return;
    using handler_t = int (*)(Display*, XErrorEvent*);
    using setter_t = handler_t (*)(handler_t);
    if (auto set_handler = reinterpret_cast<setter_t>(dlsym(xlib, "XSetErrorHandler")))
        set_handler(report_x_error);
    // Gives back only the reference `dlopen` added; SDL's own keeps the library loaded.
    dlclose(xlib);
}

#else

void keep_x_errors_from_ending_the_process() {}

#endif
