/* The window manager's records as the test programs declare them.
   Included by the programs by its repository path. */

typedef unsigned long DWORD;
typedef void* HANDLE;
typedef struct {
    HANDLE hwnd;
    DWORD message, wparam, lparam, time;
    long x, y;
} MSG;
typedef DWORD(__stdcall* WNDPROC)(HANDLE, DWORD, DWORD, DWORD);
typedef struct {
    DWORD style;
    WNDPROC procedure;
    long class_extra, window_extra;
    HANDLE instance, icon, cursor, background;
    const char *menu_name, *class_name;
} WNDCLASSA;

#define IMPORT __declspec(dllimport)
