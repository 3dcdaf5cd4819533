/* Hooks, a message box moved by a one-shot hook, and image lists. A WH_CBT
   hook logs what it hears while a window is made, shown and given the
   focus; a second hook silences it until unhooked. Before an OK box a
   WH_CBT hook moves the box to (20, 20) and unhooks itself, a
   WH_MSGFILTER hook counts the dialog loop's messages, and a timer
   procedure writes C:\BOX.TXT, then presses Enter on the box once the
   test has left C:\SHOT.TXT (its frame taken). Each line of C:\W6.TXT is
   a name and its " name=hex" fields; a system without a desktop window
   writes "nodesktop" only. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

/* Installs hooks on the program's own thread and reports what they hear and change. The first part
   logs window events, blocks the log with a newer hook and removes both. The second opens a
   message box, which holds up the main path: from then on the mover hook, the filter hook and the
   timer procedure run inside the box's own loop, and they share the box handle and its rectangle
   through static variables. The timer ends the box with Enter, after which the results are
   reported and an image list is tried with indexes inside and past its contents. */
IMPORT dword_t __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(dword_t exstyle, const char* class_name, const char* name, dword_t style,
                                        long x, long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT dword_t __stdcall DefWindowProcA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT dword_t __stdcall DestroyWindow(HANDLE hwnd);
IMPORT dword_t __stdcall ShowWindow(HANDLE hwnd, int show);
IMPORT HANDLE __stdcall SetFocus(HANDLE hwnd);
IMPORT HANDLE __stdcall GetFocus(void);
IMPORT HANDLE __stdcall GetDesktopWindow(void);
IMPORT dword_t __stdcall GetWindowRect(HANDLE hwnd, long* rect);
IMPORT dword_t __stdcall SetWindowPos(HANDLE hwnd, HANDLE after, long x, long y, long cx, long cy, dword_t flags);
IMPORT dword_t __stdcall SetTimer(HANDLE hwnd, dword_t id, dword_t elapse, void* procedure);
IMPORT dword_t __stdcall KillTimer(HANDLE hwnd, dword_t id);
IMPORT dword_t __stdcall PostMessageA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT int __stdcall MessageBoxA(HANDLE owner, const char* text, const char* caption, dword_t type);
IMPORT HANDLE __stdcall SetWindowsHookExA(int type, void* procedure, HANDLE instance, dword_t thread_id);
IMPORT dword_t __stdcall UnhookWindowsHookEx(HANDLE hook);
IMPORT dword_t __stdcall CallNextHookEx(HANDLE hook, int code, dword_t wparam, dword_t lparam);
IMPORT HANDLE __stdcall LoadIconA(HANDLE instance, const char* name);
IMPORT void __stdcall InitCommonControls(void);
IMPORT HANDLE __stdcall ImageList_Create(int cx, int cy, dword_t flags, int initial, int grow);
IMPORT int __stdcall ImageList_ReplaceIcon(HANDLE list, int index, HANDLE icon);
IMPORT dword_t __stdcall ImageList_BeginDrag(HANDLE list, int index, int x, int y);
IMPORT dword_t __stdcall ImageList_DragEnter(HANDLE hwnd, int x, int y);
IMPORT void __stdcall ImageList_EndDrag(void);
IMPORT dword_t __stdcall ImageList_Destroy(HANDLE list);
IMPORT dword_t __stdcall GetCurrentThreadId(void);
IMPORT dword_t __stdcall GetLastError(void);
IMPORT void __stdcall SetLastError(dword_t code);
IMPORT dword_t __stdcall GetFileAttributesA(const char* path);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WH_MSGFILTER (-1)
#define WH_CBT 5
#define HCBT_ACTIVATE 5
#define MSGF_DIALOGBOX 0
#define WM_KEYDOWN 0x100
#define VK_RETURN 0x0D

/* The hook procedures take no context argument, so the handles they need are kept here. The box
   handle is set by the mover hook and read by the timer procedure. */
static HANDLE logging_hook, mover_hook, box;
/* The codes the logging hook heard, as hex digits. */
static char heard[32];
/* Set back to 0 between the parts of the test. The digits in the buffer are not cleared, but after
   the reset only the count is reported. */
static int heard_count;
/* The rectangle is filled on the first timer tick and reported only after the box has closed. */
static dword_t silencer_calls, filtered, box_rect[4], ticks;

static void line(const char* name)
{
    if (length)
        put("\r\n");
    put(name);
}

static dword_t __stdcall window_procedure(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam)
{
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

static dword_t __stdcall logging_procedure(int code, dword_t wparam, dword_t lparam)
{
    /* One place is left unused at the end, so the zero-filled buffer stays a terminated string.
       The low four bits pick the digit: the activate code, 5, is logged as "5". */
    if (heard_count < (int)sizeof heard - 1)
        heard[heard_count++] = "0123456789abcdef"[code & 15];
    /* Passes the event on and returns the next hook's answer, since a non-zero answer from a
       WH_CBT hook would refuse the action. */
    return CallNextHookEx(logging_hook, code, wparam, lparam);
}

static dword_t __stdcall silencing_procedure(int code, dword_t wparam, dword_t lparam)
{
    (void)code, (void)wparam, (void)lparam;
    /* The newest hook is called first, and this one does not call the next, so the logging hook
       behind it hears nothing. Returning 0 still lets the window action go ahead. */
    ++silencer_calls;
    return 0;
}

/* Moves the box it sees activated, once. */
static dword_t __stdcall mover_procedure(int code, dword_t wparam, dword_t lparam)
{
    (void)lparam;
    if (code == HCBT_ACTIVATE) {
        /* For this code wParam is the window about to be activated. It is kept for the timer
           procedure, which measures the box. */
        box = (HANDLE)wparam;
        /* Flags 0x15 keep the size, the stacking order and the activation as they are, so the zero
           width and height are ignored and only the position changes. */
        SetWindowPos(box, 0, 20, 20, 0, 0, 0x15);
        /* Removed from inside its own call, so that a later activation does not move another
           window. The 0 returned below allows the activation. */
        UnhookWindowsHookEx(mover_hook);
    }
    return 0;
}

static dword_t __stdcall filter_procedure(int code, dword_t wparam, dword_t lparam)
{
    (void)wparam, (void)lparam;
    /* Counts only messages taken by a dialog's loop. The answer 0 lets the dialog handle the
       message, while a non-zero one would swallow it and the box could not be closed with Enter. */
    if (code == MSGF_DIALOGBOX)
        ++filtered;
    return 0;
}

static void __stdcall timer_procedure(HANDLE hwnd, dword_t message, dword_t id, dword_t time)
{
    (void)hwnd, (void)message, (void)id, (void)time;
    /* The counter goes up on each tick. The first tick only measures the box and writes the file
       that tells the test that the box is up; Enter is posted on a later tick at the earliest. It
       goes to the focused window, as the procedure does not know the box's button. */
    if (ticks++ == 0) {
        GetWindowRect(box, box_rect);
        write_report("C:\\BOX.TXT");
        return;
    }
    /* A run without a frame taker goes on after 500 ticks. */
    if (GetFileAttributesA("C:\\SHOT.TXT") != 0xFFFFFFFF || ticks > 500)
        PostMessageA(GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
}

static HANDLE popup(const char* name)
{
    return CreateWindowExA(0, "W6", name, 0x10CF0000, 100, 80, 300, 200, 0, 0, 0, 0);
}

void entry(void)
{
    WNDCLASSA record = {0, window_procedure, 0, 0, 0, 0, 0, 0, 0, "W6"};
    HANDLE window, silencer, list, icon;
    dword_t timer, thread = GetCurrentThreadId();
    if (!GetDesktopWindow()) {
        put("nodesktop");
        write_report("C:\\W6.TXT");
        ExitProcess(0);
    }
    RegisterClassA(&record);

    /* Installed before the first window is made, so that its creation is logged too. The thread id
       limits the hook to this program's thread, which is why no module handle is needed. */
    logging_hook = SetWindowsHookExA(WH_CBT, logging_procedure, 0, thread);
    window = popup("first");
    SetFocus(window);
    line("hooks");
    put_field("hooked", logging_hook != 0);
    put(" heard=");
    put(heard);
    /* Goes in front of the logging hook, which stays installed. The count, set to 0 next,
       therefore shows whether anything got past this one. */
    silencer = SetWindowsHookExA(WH_CBT, silencing_procedure, 0, thread);
    heard_count = 0;
    DestroyWindow(popup("second"));
    put_field("silenced", heard_count);
    put_field("silencer", silencer_calls != 0);
    put_field("unhooked", UnhookWindowsHookEx(silencer));
    /* With the silencer gone, the same create and destroy should reach the logging hook again. */
    DestroyWindow(popup("third"));
    put_field("again", heard_count != 0);
    put_field("unhooked", UnhookWindowsHookEx(logging_hook));
    /* The same handle a second time: the hook is already gone, and the report shows the answer to
       that. */
    put_field("twice", UnhookWindowsHookEx(logging_hook));
    /* Cleared so that the error reported below comes from the hook call with type 15 and not from
       an earlier one. */
    SetLastError(0);
    put_field("type15", (dword_t)SetWindowsHookExA(15, filter_procedure, 0, thread));
    put_field("error", GetLastError());

    /* Both hooks and the timer have to be in place before the box opens, because MessageBoxA does
       not return until the box is closed. */
    mover_hook = SetWindowsHookExA(WH_CBT, mover_procedure, 0, thread);
    SetWindowsHookExA(WH_MSGFILTER, filter_procedure, 0, thread);
    /* Without a window the id passed in is ignored. The returned value is the timer's real id, and
       KillTimer needs it. */
    timer = SetTimer(0, 0, 20, timer_procedure);
    line("box");
    put_field("result", MessageBoxA(window, "Moved by its hook.", "W6", 0));
    KillTimer(0, timer);
    /* If the hook moved the box before the first tick, left and top are both 20, or 14 in the hex
       of the report. */
    put_field("left", box_rect[0]);
    put_field("top", box_rect[1]);
    put_field("filtered", filtered != 0);

    InitCommonControls();
    list = ImageList_Create(16, 16, 0, 1, 1);
    icon = LoadIconA((HANDLE)0x400000, (const char*)5);
    line("images");
    put_field("list", list != 0);
    put_field("icon", icon != 0);
    /* Index -1 appends, so the two calls should answer 0 and 1. Indexes 5 and 6, used after that,
       lie past both images, and the report records how each call answers. */
    put_field("first", ImageList_ReplaceIcon(list, -1, icon));
    put_field("second", ImageList_ReplaceIcon(list, -1, icon));
    put_field("fifth", ImageList_ReplaceIcon(list, 5, icon));
    put_field("drag5", ImageList_BeginDrag(list, 5, 0, 0));
    put_field("drag6", ImageList_BeginDrag(list, 6, 0, 0));
    /* Window 0 makes the drag position relative to the screen. */
    put_field("enter", ImageList_DragEnter(0, 0, 0));
    ImageList_EndDrag();
    put_field("destroyed", ImageList_Destroy(list));
    put_field("again", ImageList_Destroy(list));

    write_report("C:\\W6.TXT");
    ExitProcess(0);
}
