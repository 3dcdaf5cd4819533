/* A modal dialog from a DIALOGEX and two message boxes, driven by keys the
   program posts to the focus window from timers, one key a tick: "ab",
   Tab, Tab, Down and Enter in the dialog; Tab and Enter in a Yes/No box;
   Escape in an OK box. Each line of C:\W5.TXT is a name and its
   " name=hex" fields; a system without a desktop window writes
   "nodesktop" only. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

/* Runs one dialog and two message boxes in turn on a single thread, each modal call blocking until
   the keys have closed it. The modal loops dispatch the timer ticks, so the program has no message
   loop of its own. Dialog ticks reach dialog_procedure as WM_TIMER and message box ticks reach
   timer_procedure, but both advance the shared keys pointer. That pointer must be set before each
   modal wait, and results gather in the report buffer until the end. */
IMPORT dword_t __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(dword_t exstyle, const char* class_name, const char* name, dword_t style,
                                        long x, long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT dword_t __stdcall DefWindowProcA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT dword_t __stdcall DialogBoxParamA(HANDLE instance, const char* name, HANDLE parent, WNDPROC procedure,
                                         dword_t parameter);
IMPORT dword_t __stdcall EndDialog(HANDLE dialog, dword_t result);
IMPORT dword_t __stdcall SendDlgItemMessageA(HANDLE dialog, int id, dword_t message, dword_t wparam, dword_t lparam);
IMPORT dword_t __stdcall CheckRadioButton(HANDLE dialog, int first, int last, int check);
IMPORT dword_t __stdcall IsDlgButtonChecked(HANDLE dialog, int id);
IMPORT dword_t __stdcall GetDlgItemTextA(HANDLE dialog, int id, char* text, int size);
IMPORT dword_t __stdcall IsWindowEnabled(HANDLE hwnd);
IMPORT dword_t __stdcall SetTimer(HANDLE hwnd, dword_t id, dword_t elapse, void* procedure);
IMPORT dword_t __stdcall KillTimer(HANDLE hwnd, dword_t id);
IMPORT dword_t __stdcall PostMessageA(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam);
IMPORT HANDLE __stdcall GetFocus(void);
IMPORT int __stdcall MessageBoxA(HANDLE owner, const char* text, const char* caption, dword_t type);
IMPORT HANDLE __stdcall GetDesktopWindow(void);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WM_KEYDOWN 0x100
#define WM_CHAR 0x102
#define WM_INITDIALOG 0x110
#define WM_COMMAND 0x111
#define WM_TIMER 0x113
#define LB_ADDSTRING 0x180
#define LB_SETCURSEL 0x186
#define LB_GETCURSEL 0x188
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_ESCAPE 0x1B
#define VK_DOWN 0x28

static HANDLE owner;
/* The keys still to post: {message, key}, ended by a zero message. */
static const dword_t* keys;
/* Six pairs and a lone zero; the reader tests the message first, so the terminator needs no key. */
static const dword_t dialog_keys[] = {WM_CHAR, 'a', WM_CHAR, 'b', WM_KEYDOWN, VK_TAB, WM_KEYDOWN, VK_TAB,
                                      WM_KEYDOWN, VK_DOWN, WM_KEYDOWN, VK_RETURN, 0};
static const dword_t yes_no_keys[] = {WM_KEYDOWN, VK_TAB, WM_KEYDOWN, VK_RETURN, 0};
static const dword_t ok_keys[] = {WM_KEYDOWN, VK_ESCAPE, 0};

static void line(const char* name)
{
    if (length)
        put("\r\n");
    put(name);
}

/* At the terminator nothing is posted and keys stays put, so extra ticks do nothing. */
static void post_next_key(void)
{
    if (keys[0]) {
        /* The focus is looked up on every tick, so a key after Tab goes to the control Tab
           reached. Posting lets the modal loop see the key and do its dialog navigation. */
        PostMessageA(GetFocus(), keys[0], keys[1], 0);
        keys += 2;
    }
}

static void __stdcall timer_procedure(HANDLE hwnd, dword_t message, dword_t id, dword_t time)
{
    (void)hwnd, (void)message, (void)id, (void)time;
    post_next_key();
}

static dword_t __stdcall window_procedure(HANDLE hwnd, dword_t message, dword_t wparam, dword_t lparam)
{
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

static dword_t __stdcall dialog_procedure(HANDLE dialog, dword_t message, dword_t wparam, dword_t lparam)
{
    char typed[16];
    if (message == WM_INITDIALOG) {
        line("init");
        put_field("parameter", lparam);
        /* Taken while the dialog starts up, to compare with the same field written after it has
           closed. */
        put_field("owner", IsWindowEnabled(owner));
        SendDlgItemMessageA(dialog, 11, LB_ADDSTRING, 0, (dword_t) "zero");
        SendDlgItemMessageA(dialog, 11, LB_ADDSTRING, 0, (dword_t) "one");
        SendDlgItemMessageA(dialog, 11, LB_ADDSTRING, 0, (dword_t) "two");
        /* List box indexes start at 0, so 1 selects "one". */
        SendDlgItemMessageA(dialog, 11, LB_SETCURSEL, 1, 0);
        CheckRadioButton(dialog, 21, 22, 21);
        keys = dialog_keys;
        /* With no callback, ticks arrive as WM_TIMER in this procedure. */
        SetTimer(dialog, 1, 20, 0);
        return 1;
    }
    if (message == WM_TIMER) {
        post_next_key();
        return 1;
    }
    /* The low word is the control's id; 1 is IDOK, which Enter sends through the default button. */
    if (message == WM_COMMAND && (wparam & 0xFFFF) == 1) {
        KillTimer(dialog, 1);
        line("ok");
        /* Gives the length copied without the terminator and fills typed for the next two fields:
           "ab" alone gives 2, 61h and 62h. */
        put_field("typed", GetDlgItemTextA(dialog, 10, typed, sizeof typed));
        put_field("first", (unsigned char)typed[0]);
        put_field("second", (unsigned char)typed[1]);
        put_field("selected", SendDlgItemMessageA(dialog, 11, LB_GETCURSEL, 0, 0));
        put_field("one", IsDlgButtonChecked(dialog, 21));
        put_field("two", IsDlgButtonChecked(dialog, 22));
        /* 7 becomes DialogBoxParamA's return value. */
        EndDialog(dialog, 7);
        return 1;
    }
    return 0;
}

void entry(void)
{
    WNDCLASSA record = {0, window_procedure, 0, 0, 0, 0, 0, 0, 0, "W5"};
    dword_t timer, result;
    if (!GetDesktopWindow()) {
        put("nodesktop");
        write_report("C:\\W5.TXT");
        ExitProcess(0);
    }
    RegisterClassA(&record);
    owner = CreateWindowExA(0, "W5", "W5", 0x10CF0000, 100, 80, 400, 300, 0, 0, 0, 0);

    result = DialogBoxParamA(0, (const char*)100, owner, dialog_procedure, 0x1234);
    line("dialog");
    put_field("result", result);
    put_field("owner", IsWindowEnabled(owner));

    keys = yes_no_keys;
    /* Without a window the system picks the timer's id, so the returned value is kept for
       KillTimer. */
    timer = SetTimer(0, 0, 20, timer_procedure);
    line("boxes");
    /* 24h is Yes/No with a question icon. Yes has the focus first, so Tab then Enter chooses No,
       which returns 7. */
    put_field("yesno", MessageBoxA(owner, "Keep the changes?", "W5", 0x24));
    /* The same timer keeps running; only the key list changes. Escape in a box with just OK
       returns 1, as OK does. */
    keys = ok_keys;
    put_field("ok", MessageBoxA(owner, "Saved.", "W5", 0));
    KillTimer(0, timer);
    put_field("owner", IsWindowEnabled(owner));

    write_report("C:\\W5.TXT");
    ExitProcess(0);
}
