#pragma once

// Hands a path or URL to the desktop's opener ("xdg-open") as its only
// argument, without a command interpreter, so that no character of it is
// interpreted. False when the opener could not be started.
bool open_with_desktop(const char* target);
