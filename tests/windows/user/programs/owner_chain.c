/* Window-manager walks a game makes as deep as it likes, and windows
   destroyed again while they are being destroyed. The last word of the
   command line picks the case:
   "position"  1,000 top-level windows, each owned by the one before, and
               SetWindowPos of the first to the top: every owned window
               comes in front of its owner;
   "destroy"   the same chain and DestroyWindow of the first: the owned
               windows go first, the last one made first of all;
   "dialogs"   400 modal dialogs, the first owned by a visible main
               window, each other opened from the WM_INITDIALOG of the one
               before;
   "controls"  40 visible DS_CONTROL child dialogs, each inside the one
               before, the first inside a visible main window: each level
               stands twice as far from the screen's corner as its parent;
   "self", "ncdestroy", "parent"
               DestroyWindow of a parent and its child, with DestroyWindow of
               each window again inside its own WM_DESTROY, inside its
               WM_NCDESTROY, or of the parent inside the child's
               WM_DESTROY: each second call fails with 1400;
   "childfirst" DestroyWindow of the child, whose WM_DESTROY destroys the
               parent: the parent's destruction leaves the child to the
               call that destroys it, and it gets one WM_DESTROY;
   "exitthread" a thread that ends inside its window's WM_DESTROY: the
               window goes with it.
   C:\OWNERS.TXT gets the case's " name=hex" fields. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

IMPORT DWORD __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(DWORD exstyle, const char* class_name, const char* name, DWORD style, long x,
                                        long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT DWORD __stdcall DefWindowProcA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall DestroyWindow(HANDLE hwnd);
IMPORT DWORD __stdcall IsWindow(HANDLE hwnd);
IMPORT DWORD __stdcall SetWindowPos(HANDLE hwnd, HANDLE after, long x, long y, long w, long h, DWORD flags);
IMPORT HANDLE __stdcall GetWindow(HANDLE hwnd, DWORD command);
IMPORT HANDLE __stdcall GetDesktopWindow(void);
IMPORT DWORD __stdcall DialogBoxIndirectParamA(HANDLE instance, const void* dialog, HANDLE parent, WNDPROC procedure,
                                               DWORD parameter);
IMPORT DWORD __stdcall EndDialog(HANDLE dialog, DWORD result);
IMPORT HANDLE __stdcall CreateDialogIndirectParamA(HANDLE instance, const void* dialog, HANDLE parent,
                                                   WNDPROC procedure, DWORD parameter);
IMPORT const char* __stdcall GetCommandLineA(void);
IMPORT DWORD __stdcall GetLastError(void);
IMPORT void __stdcall SetLastError(DWORD code);
IMPORT void __stdcall ExitProcess(unsigned code);
IMPORT void __stdcall ExitThread(DWORD code);
IMPORT HANDLE __stdcall CreateThread(void* attributes, DWORD stack, DWORD(__stdcall* start)(void*), void* parameter,
                                     DWORD flags, DWORD* id);
IMPORT DWORD __stdcall WaitForSingleObject(HANDLE handle, DWORD milliseconds);

#define WM_DESTROY 0x2
#define WM_NCDESTROY 0x82
#define WM_INITDIALOG 0x110
#define WS_CHILD 0x40000000
#define WS_POPUP 0x80000000
#define WS_CAPTION 0x00C00000
#define WS_VISIBLE 0x10000000
#define SWP_NOSIZE 0x1
#define SWP_NOMOVE 0x2
#define GW_HWNDNEXT 2
#define GW_CHILD 5
/* Past the 680 frames at which a recursive destroy ran out of host stack. */
#define chain_length 1000
#define dialog_depth 400
/* Past the 31 levels at which the doubled distance leaves 32 bits. */
#define control_depth 40
#define DS_CONTROL 0x400

static HANDLE chain[chain_length];
static HANDLE parent_window, child_window;
/* The case's word. */
static const char* mode;

static int is(const char* name) { return same_text(mode, name); }
static DWORD destroys, first_destroyed = 0xFFFFFFFF, last_destroyed;
/* The second calls that failed as on a window gone, and the others. */
static DWORD refused, others;

static DWORD index_of(HANDLE hwnd)
{
    for (DWORD k = 0; k < chain_length; ++k)
        if (chain[k] == hwnd)
            return k;
    return 0xFFFFFFFF;
}

static void destroy_again(HANDLE hwnd)
{
    SetLastError(0);
    const DWORD result = DestroyWindow(hwnd);
    if (result == 0 && GetLastError() == 1400)
        ++refused;
    else
        ++others;
}

static DWORD __stdcall procedure(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam)
{
    if (message == WM_DESTROY) {
        ++destroys;
        if (first_destroyed == 0xFFFFFFFF)
            first_destroyed = index_of(hwnd);
        last_destroyed = index_of(hwnd);
        if (is("self"))
            destroy_again(hwnd);
        if ((is("parent") || is("childfirst")) && hwnd == child_window)
            destroy_again(parent_window);
        if (is("exitthread"))
            ExitThread(5);
    }
    if (message == WM_NCDESTROY && is("ncdestroy"))
        destroy_again(hwnd);
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

/* A dialog with no items: style, extended style, count, place and size,
   then empty menu, class and title. */
static const unsigned short dialog_template[12] __attribute__((aligned(4))) = {
    0, (unsigned short)((WS_POPUP | WS_CAPTION) >> 16), 0, 0, 0, 0, 0, 100, 60, 0, 0, 0};
static DWORD deepest;

static DWORD __stdcall dialog_procedure(HANDLE dialog, DWORD message, DWORD wparam, DWORD lparam)
{
    (void)wparam;
    if (message != WM_INITDIALOG)
        return 0;
    if (lparam > deepest)
        deepest = lparam;
    DWORD inner = lparam;
    if (lparam < dialog_depth)
        inner = DialogBoxIndirectParamA(0, dialog_template, dialog, dialog_procedure, lparam + 1);
    EndDialog(dialog, inner);
    return 1;
}

/* The same dialog as a visible control of its parent, 10 dialog units in. */
static const unsigned short control_template[12] __attribute__((aligned(4))) = {
    DS_CONTROL, (unsigned short)((WS_CHILD | WS_VISIBLE) >> 16), 0, 0, 0, 10, 10, 100, 60, 0, 0, 0};

static DWORD __stdcall control_procedure(HANDLE dialog, DWORD message, DWORD wparam, DWORD lparam)
{
    (void)dialog, (void)wparam, (void)lparam;
    return message == WM_INITDIALOG;
}

static void make_chain(void)
{
    for (DWORD k = 0; k < chain_length; ++k)
        chain[k] = CreateWindowExA(0, "owners", "owned", 0, 0, 0, 100, 100, k ? chain[k - 1] : 0, 0, 0, 0);
}

/* Ends inside its window's WM_DESTROY. */
static DWORD __stdcall destroying_thread(void* parameter)
{
    (void)parameter;
    parent_window = CreateWindowExA(0, "owners", "thread", 0, 0, 0, 100, 100, 0, 0, 0, 0);
    DestroyWindow(parent_window);
    return 1;
}

void entry(void)
{
    mode = last_word(GetCommandLineA());
    WNDCLASSA record = {0};
    record.procedure = procedure;
    record.class_name = "owners";
    RegisterClassA(&record);
    if (is("position")) {
        make_chain();
        put_field("result", SetWindowPos(chain[0], 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
        /* Top to bottom, each window of the chain stands in front of its
           owner: the last one made is met first. */
        DWORD expected = chain_length, ordered = 1;
        for (HANDLE at = GetWindow(GetDesktopWindow(), GW_CHILD); at; at = GetWindow(at, GW_HWNDNEXT)) {
            const DWORD k = index_of(at);
            if (k == 0xFFFFFFFF)
                continue;
            if (k != expected - 1)
                ordered = 0;
            expected = k;
        }
        put_field("ordered", ordered && expected == 0);
    } else if (is("destroy")) {
        make_chain();
        put_field("result", DestroyWindow(chain[0]));
        DWORD alive = 0;
        for (DWORD k = 0; k < chain_length; ++k)
            alive += IsWindow(chain[k]) ? 1 : 0;
        put_field("destroys", destroys);
        put_field("first", first_destroyed);
        put_field("last", last_destroyed);
        put_field("alive", alive);
    } else if (is("dialogs")) {
        /* Each dialog that ends gives the activation back to the main
           window, the first owner of the chain. */
        HANDLE main = CreateWindowExA(0, "owners", "main", WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, 0);
        put_field("result", DialogBoxIndirectParamA(0, dialog_template, main, dialog_procedure, 1));
        put_field("deepest", deepest);
    } else if (is("controls")) {
        HANDLE parent = CreateWindowExA(0, "owners", "main", WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, 0);
        HANDLE first = 0;
        DWORD made = 0;
        while (made < control_depth && parent) {
            parent = CreateDialogIndirectParamA(0, control_template, parent, control_procedure, 0);
            made += parent != 0;
            if (!first)
                first = parent;
        }
        put_field("made", made);
        put_field("result", DestroyWindow(first));
        put_field("alive", IsWindow(first) + IsWindow(parent));
    } else if (is("exitthread")) {
        /* The thread's end is not waited for: only that the window went
           with it and the program goes on. */
        WaitForSingleObject(CreateThread(0, 0, destroying_thread, 0, 0, 0), 1000);
        put_field("destroys", destroys);
        put_field("alive", IsWindow(parent_window));
    } else {
        parent_window = CreateWindowExA(0, "owners", "parent", 0, 0, 0, 100, 100, 0, 0, 0, 0);
        child_window = CreateWindowExA(0, "owners", "child", WS_CHILD, 0, 0, 10, 10, parent_window, 0, 0, 0);
        put_field("result", DestroyWindow(is("childfirst") ? child_window : parent_window));
        put_field("refused", refused);
        put_field("others", others);
        put_field("destroys", destroys);
        put_field("alive", IsWindow(parent_window) + IsWindow(child_window));
    }
    write_report("C:\\OWNERS.TXT");
    ExitProcess(0);
}
