#include "windows/core/windows.h"

bool windows::windows_t::close_main_window()
{
    calls.push_back("close_main_window");
    return false;
}
