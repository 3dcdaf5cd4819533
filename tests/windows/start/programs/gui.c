/* A Win32 program with one window and a message loop. The first WM_PAINT
   paints and posts WM_CLOSE, which the default procedure answers by
   destroying the window; WM_DESTROY quits with 4. It notes the messages
   that lead there, and what the loop got, in RESULT.TXT of its folder. */
#include <windows.h>

__declspec(dllimport) int sprintf(char* buffer, const char* format, ...);
__declspec(dllimport) unsigned strlen(const char* text);

static HANDLE result;
static int painted;

static void note(const char* text)
{
    DWORD written = 0;
    WriteFile(result, text, strlen(text), &written, 0);
}

static LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    PAINTSTRUCT paint;
    switch (message) {
    case WM_CREATE:
        note("WM_CREATE\r\n");
        return 0;
    case WM_PAINT:
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        if (!painted) {
            painted = 1;
            note("WM_PAINT\r\n");
            PostMessageA(window, WM_CLOSE, 0, 0);
        }
        return 0;
    case WM_CLOSE:
        note("WM_CLOSE\r\n");
        break;
    case WM_DESTROY:
        note("WM_DESTROY\r\n");
        PostQuitMessage(4);
        return 0;
    }
    return DefWindowProcA(window, message, wparam, lparam);
}

void entry(void)
{
    static char text[128];
    WNDCLASSA type = {0};
    HCURSOR arrow = LoadCursorA(0, IDC_ARROW);
    HWND window;
    MSG message;
    BOOL got;
    result = CreateFileA("RESULT.TXT", GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    sprintf(text, "arrow: %s\r\n", arrow && LoadCursorA(0, IDC_ARROW) == arrow ? "one handle" : "two handles");
    note(text);
    type.lpfnWndProc = window_procedure;
    type.hInstance = GetModuleHandleA(0);
    type.hCursor = arrow;
    type.lpszClassName = "GuiGame";
    if (!RegisterClassA(&type))
        note("RegisterClassA failed\r\n");
    window = CreateWindowExA(0, "GuiGame", "Gui Game", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, 0, 0, type.hInstance, 0);
    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    while ((got = GetMessageA(&message, 0, 0, 0)) > 0) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
    sprintf(text, "GetMessageA %d, WM_QUIT %d, window %s\r\n", got, (int)message.wParam,
            IsWindow(window) ? "alive" : "gone");
    note(text);
    CloseHandle(result);
    ExitProcess(0);
}
