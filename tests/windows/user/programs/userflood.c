/* Asks the window manager for more than the host can give, one way per
   argument, and reports to C:\USRFLOOD.TXT what it got back:
     notify    SendNotifyMessageA to the window of a thread that does not
               read, at most 30,000 times, stopping at the first refusal;
               then a post to it; then the thread reads, and a send goes
               in again;
     callback  the same with SendMessageCallbackA, whose answers run on
               this thread once it reads;
     text      SetWindowTextA of a text of 4 MiB - 1 characters on up to
               16 hidden child windows, stopping at the first refusal; then
               WM_SETTEXT and CreateWindowExA with it, and the text again
               once one window is destroyed;
     edits     SetWindowTextA of 256 KiB - 1 line breaks on up to 16
               multi-line edit controls, stopping at the first refusal;
               then EM_REPLACESEL with them on the refused one;
     lists     LB_ADDSTRING of a text of 64 KiB - 1 characters to a list
               box, at most 1,024 times, stopping at the first refusal;
               then CB_ADDSTRING of it to a combo box, and LB_ADDSTRING
               again once the list box is emptied;
     props     SetPropA with distinct names on one window, at most 20,000,
               stopping at the first refusal; then an existing name, a
               removal, names of 255 and 256 characters, and 300 names of
               1 MiB;
     messages  RegisterWindowMessageA the same way;
     views     LVM_INSERTITEMA of a text of 1 MiB - 1 characters to a list
               view, at most 200 times, stopping at the first refusal; then
               LVM_SETITEMTEXTA of subitems 1 to 3, LVM_INSERTCOLUMNA and,
               to a tab control, TCM_INSERTITEMA with it, and
               LVM_INSERTITEMA again once the list view is emptied;
     settimer  SetTimer without a window, at most 20,000 times, stopping at
               the first refusal; then a KillTimer and a SetTimer again;
     registerclass  RegisterClassA with names of 255 and 256 characters,
               then with 300 names of 1 MiB;
     appends   AppendMenuA of a text of 1 MiB - 1 characters to a menu, at
               most 128 times, stopping at the first refusal; then, the
               menu destroyed, AppendMenuA of 8 characters to another, at
               most 1,000,000 times; then LoadMenuIndirectA of a template
               with the long text, and again once that menu is
               destroyed;
     deferpos  DeferWindowPos of one window into one list, at most 2^23
               times, stopping at the first refusal; then
               EndDeferWindowPos of that list, the window's left edge,
               and a move into a new list;
     enddialog N  EndDialog of a window that is no dialog, 2^N times with
               no message retrieved, counting the calls that succeeded;
               then a peek, the error it left, and whether the window is
               still there. */
#include "tests/windows/guest_report.h"
#include "tests/windows/user/programs/window_types.h"

IMPORT DWORD __stdcall RegisterClassA(const WNDCLASSA* record);
IMPORT HANDLE __stdcall CreateWindowExA(DWORD exstyle, const char* class_name, const char* name, DWORD style, long x,
                                        long y, long w, long h, HANDLE parent, HANDLE menu, HANDLE instance,
                                        void* parameter);
IMPORT DWORD __stdcall DestroyWindow(HANDLE hwnd);
IMPORT DWORD __stdcall DefWindowProcA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall PeekMessageA(MSG* msg, HANDLE hwnd, DWORD first, DWORD last, DWORD remove);
IMPORT DWORD __stdcall PostMessageA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall SendMessageA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall SendNotifyMessageA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam);
IMPORT DWORD __stdcall SendMessageCallbackA(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam,
                                            void(__stdcall* callback)(HANDLE, DWORD, DWORD, DWORD), DWORD data);
IMPORT DWORD __stdcall SetWindowTextA(HANDLE hwnd, const char* name);
IMPORT DWORD __stdcall GetWindowTextLengthA(HANDLE hwnd);
IMPORT DWORD __stdcall SetPropA(HANDLE hwnd, const char* name, DWORD value);
IMPORT DWORD __stdcall GetPropA(HANDLE hwnd, const char* name);
IMPORT DWORD __stdcall RemovePropA(HANDLE hwnd, const char* name);
IMPORT DWORD __stdcall RegisterWindowMessageA(const char* name);
IMPORT DWORD __stdcall SetTimer(HANDLE hwnd, DWORD id, DWORD elapse, void* procedure);
IMPORT DWORD __stdcall KillTimer(HANDLE hwnd, DWORD id);
IMPORT HANDLE __stdcall LoadMenuIndirectA(const void* menu_template);
IMPORT DWORD __stdcall AppendMenuA(HANDLE menu, DWORD flags, DWORD id, const char* text);
IMPORT DWORD __stdcall DestroyMenu(HANDLE menu);
IMPORT HANDLE __stdcall BeginDeferWindowPos(DWORD count);
IMPORT HANDLE __stdcall DeferWindowPos(HANDLE list, HANDLE hwnd, HANDLE after, long x, long y, long w, long h,
                                       DWORD flags);
IMPORT DWORD __stdcall EndDeferWindowPos(HANDLE list);
IMPORT DWORD __stdcall GetWindowRect(HANDLE hwnd, long* rect);
IMPORT DWORD __stdcall EndDialog(HANDLE hwnd, DWORD result);
IMPORT DWORD __stdcall IsWindow(HANDLE hwnd);
IMPORT HANDLE __stdcall CreateThread(void* security, DWORD stack, DWORD(__stdcall* start)(void*), void* parameter,
                                     DWORD flags, DWORD* id);
IMPORT HANDLE __stdcall CreateEventA(void* security, DWORD manual, DWORD initial, const char* name);
IMPORT DWORD __stdcall SetEvent(HANDLE event);
IMPORT DWORD __stdcall WaitForSingleObject(HANDLE object, DWORD milliseconds);
IMPORT void* __stdcall VirtualAlloc(void* address, DWORD size, DWORD type, DWORD protection);
IMPORT DWORD __stdcall GetLastError(void);
IMPORT void __stdcall SetLastError(DWORD code);
IMPORT const char* __stdcall GetCommandLineA(void);
IMPORT void __stdcall ExitProcess(unsigned code);

#define WS_CHILD 0x40000000
#define ES_MULTILINE 0x4
#define WM_SETTEXT 0x0C
#define EM_REPLACESEL 0xC2
#define CB_ADDSTRING 0x143
#define LB_ADDSTRING 0x180
#define LB_RESETCONTENT 0x184
#define TCM_INSERTITEMA 0x1307
#define LVM_DELETEALLITEMS 0x1009
#define LVM_INSERTITEMA 0x1007
#define LVM_INSERTCOLUMNA 0x101B
#define LVM_SETITEMTEXTA 0x102E
#define LVIF_TEXT 1
#define LVCF_TEXT 4
#define TCIF_TEXT 1
#define WM_USER 0x400
#define PM_REMOVE 1
#define INFINITE 0xFFFFFFFF
#define MEM_COMMIT_RESERVE 0x3000
#define PAGE_READWRITE 4
#define MF_END 0x80
#define SWP_NOZORDER 4
#define SWP_NOACTIVATE 0x10

enum { most_sends = 30000, children = 16, most_names = 20000, huge_names = 300, most_items = 1024, most_timers = 20000,
       most_view_items = 200 };
enum { most_menu_texts = 128, most_menu_items = 1000000 };
#define MOST_MOVES (1u << 23)
#define TEXT_BYTES (4u << 20)
#define ITEM_BYTES (64u << 10)
#define EDIT_BYTES (256u << 10)
#define HUGE_BYTES (1u << 20)
#define VIEW_BYTES (1u << 20)
#define MENU_BYTES (1u << 20)

/* A menu of one item, and the words of a menu template's head and item. */
static const unsigned short one_item[] = {0, 0, MF_END, 1, 'x', 0};

static HANDLE worker_window;
static HANDLE ready, go, done, never;
static volatile DWORD delivered, answered;

static void fill(char* at, char value, DWORD count)
{
    __asm__ volatile("rep stosb" : "+D"(at), "+c"(count) : "a"(value) : "memory");
}

static void* allocate(DWORD size) { return VirtualAlloc(0, size, MEM_COMMIT_RESERVE, PAGE_READWRITE); }

/* `prefix` and five hexadecimal digits of k. */
static const char* numbered(char prefix, DWORD k)
{
    static char name[7];
    name[0] = prefix;
    for (int i = 5; i >= 1; --i, k >>= 4)
        name[i] = "0123456789abcdef"[k & 15];
    name[6] = 0;
    return name;
}

static DWORD __stdcall counting_procedure(HANDLE hwnd, DWORD message, DWORD wparam, DWORD lparam)
{
    if (message == WM_USER)
        ++delivered;
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

static void __stdcall answer(HANDLE hwnd, DWORD message, DWORD data, DWORD result) { ++answered; }

/* Makes its window, then reads nothing until `go`; once it has read, it
   waits for ever. */
static DWORD __stdcall worker(void* unused)
{
    worker_window = CreateWindowExA(0, "counted", "", 0, 0, 0, 10, 10, 0, 0, 0, 0);
    SetEvent(ready);
    WaitForSingleObject(go, INFINITE);
    MSG msg;
    while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
        ;
    SetEvent(done);
    WaitForSingleObject(never, INFINITE);
    return 0;
}

static DWORD send(int with_callback, DWORD k)
{
    return with_callback ? SendMessageCallbackA(worker_window, WM_USER, k, 0, answer, k)
                         : SendNotifyMessageA(worker_window, WM_USER, k, 0);
}

static void flood_mailbox(int with_callback)
{
    ready = CreateEventA(0, 0, 0, 0);
    go = CreateEventA(0, 0, 0, 0);
    done = CreateEventA(0, 0, 0, 0);
    never = CreateEventA(0, 0, 0, 0);
    DWORD id;
    CreateThread(0, 0, worker, 0, 0, &id);
    WaitForSingleObject(ready, INFINITE);

    DWORD sent = 0;
    while (sent < most_sends && send(with_callback, sent))
        ++sent;
    put_field("sent", sent);
    put_field("error", GetLastError());
    SetLastError(0);
    put_field("post", PostMessageA(worker_window, WM_USER + 1, 0, 0));
    put_field("posterror", GetLastError());

    SetEvent(go);
    WaitForSingleObject(done, INFINITE);
    put_field("delivered", delivered);
    if (with_callback) {
        MSG msg;
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            ;
        put_field("answered", answered);
    }
    put_field("again", send(with_callback, 0));
}

static void flood_texts(void)
{
    char* big = allocate(TEXT_BYTES);
    fill(big, 'a', TEXT_BYTES - 1);

    HANDLE parent = CreateWindowExA(0, "flood", "", 0, 0, 0, 100, 100, 0, 0, 0, 0);
    HANDLE made[children];
    DWORD count = 0;
    for (DWORD k = 0; k < children; ++k)
        made[k] = CreateWindowExA(0, "flood", "", WS_CHILD, 0, 0, 10, 10, parent, (HANDLE)(k + 1), 0, 0);
    while (count < children && SetWindowTextA(made[count], big))
        ++count;
    put_field("made", count);
    put_field("error", GetLastError());
    if (count == children)
        return;
    HANDLE refused = made[count];
    put_field("kept", GetWindowTextLengthA(refused));
    SetLastError(0);
    put_field("message", SendMessageA(refused, WM_SETTEXT, 0, (DWORD)big));
    put_field("messageerror", GetLastError());
    SetLastError(0);
    put_field("create", CreateWindowExA(0, "flood", big, WS_CHILD, 0, 0, 10, 10, parent, 0, 0, 0) != 0);
    put_field("createerror", GetLastError());
    DestroyWindow(made[0]);
    put_field("again", SetWindowTextA(refused, big));
    put_field("length", GetWindowTextLengthA(refused) == TEXT_BYTES - 1);
}

static void flood_edits(void)
{
    char* breaks = allocate(EDIT_BYTES);
    fill(breaks, '\n', EDIT_BYTES - 1);
    HANDLE parent = CreateWindowExA(0, "flood", "", 0, 0, 0, 100, 100, 0, 0, 0, 0);
    HANDLE edit = 0;
    DWORD count = 0;
    while (count < children &&
           (edit = CreateWindowExA(0, "Edit", "", WS_CHILD | ES_MULTILINE, 0, 0, 100, 100, parent,
                                   (HANDLE)(count + 1), 0, 0)) != 0 &&
           SetWindowTextA(edit, breaks))
        ++count;
    put_field("made", count);
    put_field("error", GetLastError());
    put_field("kept", edit ? GetWindowTextLengthA(edit) : 0xFFFFFFFF);
    SetLastError(0);
    SendMessageA(edit, EM_REPLACESEL, 0, (DWORD)breaks);
    put_field("replaced", GetWindowTextLengthA(edit));
    put_field("replaceerror", GetLastError());
}

static void flood_lists(void)
{
    char* text = allocate(ITEM_BYTES);
    fill(text, 'i', ITEM_BYTES - 1);
    HANDLE parent = CreateWindowExA(0, "flood", "", 0, 0, 0, 100, 100, 0, 0, 0, 0);
    HANDLE list = CreateWindowExA(0, "ListBox", "", WS_CHILD, 0, 0, 100, 100, parent, (HANDLE)1, 0, 0);
    HANDLE combo = CreateWindowExA(0, "ComboBox", "", WS_CHILD, 0, 0, 100, 100, parent, (HANDLE)2, 0, 0);
    DWORD count = 0, answer = 0;
    while (count < most_items && (answer = SendMessageA(list, LB_ADDSTRING, 0, (DWORD)text)) == count)
        ++count;
    put_field("made", count);
    put_field("answer", answer);
    put_field("combo", SendMessageA(combo, CB_ADDSTRING, 0, (DWORD)text));
    SendMessageA(list, LB_RESETCONTENT, 0, 0);
    put_field("again", SendMessageA(list, LB_ADDSTRING, 0, (DWORD)text));
}

static void flood_views(void)
{
    char* text = allocate(VIEW_BYTES);
    fill(text, 'v', VIEW_BYTES - 1);
    HANDLE parent = CreateWindowExA(0, "flood", "", 0, 0, 0, 100, 100, 0, 0, 0, 0);
    HANDLE view = CreateWindowExA(0, "SysListView32", "", WS_CHILD, 0, 0, 100, 100, parent, (HANDLE)1, 0, 0);
    HANDLE tabs = CreateWindowExA(0, "SysTabControl32", "", WS_CHILD, 0, 0, 100, 100, parent, (HANDLE)2, 0, 0);
    /* LVITEMA: mask, iItem, iSubItem, state, stateMask, pszText,
       cchTextMax, iImage, lParam, iIndent. */
    DWORD item[10] = {LVIF_TEXT, 0, 0, 0, 0, (DWORD)text};
    DWORD count = 0, answer = 0;
    while (count < most_view_items && (answer = SendMessageA(view, LVM_INSERTITEMA, 0, (DWORD)item)) == count)
        item[1] = ++count;
    put_field("made", count);
    put_field("answer", answer);
    /* The room left holds at most one text without a key: the third is
       refused whatever it is. */
    DWORD set = 0;
    for (item[1] = 0, item[2] = 1; item[2] <= 3; ++item[2])
        set = SendMessageA(view, LVM_SETITEMTEXTA, 0, (DWORD)item);
    put_field("subitem", set);
    /* LVCOLUMNA: mask, fmt, cx, pszText, cchTextMax, iSubItem, iImage,
       iOrder. */
    DWORD column[8] = {LVCF_TEXT, 0, 50, (DWORD)text};
    put_field("column", SendMessageA(view, LVM_INSERTCOLUMNA, 0, (DWORD)column));
    /* TCITEMA: mask, dwState, dwStateMask, pszText, cchTextMax, iImage,
       lParam. */
    DWORD tab[7] = {TCIF_TEXT, 0, 0, (DWORD)text};
    put_field("tab", SendMessageA(tabs, TCM_INSERTITEMA, 0, (DWORD)tab));
    SendMessageA(view, LVM_DELETEALLITEMS, 0, 0);
    item[2] = 0;
    put_field("again", SendMessageA(view, LVM_INSERTITEMA, 0, (DWORD)item));
}

/* A name of `count` copies of `letter`. */
static char* long_name(char letter, DWORD count)
{
    char* name = allocate(count + 1);
    fill(name, letter, count);
    return name;
}

static DWORD register_class(const char* name)
{
    WNDCLASSA record = {0};
    record.procedure = DefWindowProcA;
    record.class_name = name;
    return RegisterClassA(&record);
}

enum name_use_t { use_property, use_message, use_class };

/* The huge names, made distinct by their first characters, given to
   SetPropA, RegisterWindowMessageA or RegisterClassA: how many were
   refused with ERROR_INVALID_PARAMETER. */
static DWORD refused_huge_names(HANDLE window, enum name_use_t use)
{
    char* name = long_name('h', HUGE_BYTES);
    DWORD refused = 0;
    for (DWORD k = 0; k < huge_names; ++k) {
        const char* prefix = numbered('h', k);
        for (int i = 0; i < 6; ++i)
            name[i] = prefix[i];
        SetLastError(0);
        const DWORD taken = use == use_message ? RegisterWindowMessageA(name)
                            : use == use_class ? register_class(name)
                                               : SetPropA(window, name, k);
        refused += taken == 0 && GetLastError() == 87;
    }
    return refused;
}

static void flood_props(void)
{
    HANDLE window = CreateWindowExA(0, "flood", "", 0, 0, 0, 100, 100, 0, 0, 0, 0);
    DWORD count = 0;
    while (count < most_names && SetPropA(window, numbered('p', count), count + 1))
        ++count;
    put_field("made", count);
    put_field("error", GetLastError());
    put_field("replaced", SetPropA(window, numbered('p', 0), 77));
    put_field("value", GetPropA(window, numbered('p', 0)));
    put_field("removed", RemovePropA(window, numbered('p', 1)));
    const char* longest = long_name('l', 255);
    put_field("longest", SetPropA(window, longest, 5));
    put_field("read", GetPropA(window, longest));
    const char* too_long = long_name('l', 256);
    SetLastError(0);
    put_field("toolong", SetPropA(window, too_long, 6));
    put_field("toolongerror", GetLastError());
    put_field("toolongread", GetPropA(window, too_long));
    put_field("huge", refused_huge_names(window, use_property));
}

static void flood_messages(void)
{
    put_field("first", RegisterWindowMessageA("flood"));
    put_field("longest", RegisterWindowMessageA(long_name('l', 255)));
    SetLastError(0);
    put_field("toolong", RegisterWindowMessageA(long_name('l', 256)));
    put_field("toolongerror", GetLastError());
    DWORD count = 0, last = 0, number;
    while (count < most_names && (number = RegisterWindowMessageA(numbered('m', count))) != 0) {
        last = number;
        ++count;
    }
    put_field("made", count);
    put_field("last", last);
    put_field("error", GetLastError());
    put_field("again", RegisterWindowMessageA("flood"));
    put_field("huge", refused_huge_names(0, use_message));
}

static void flood_timers(void)
{
    DWORD count = 0, first = 0, id;
    while (count < most_timers && (id = SetTimer(0, 0, 1000000, 0)) != 0) {
        if (!first)
            first = id;
        ++count;
    }
    put_field("made", count);
    put_field("error", GetLastError());
    put_field("killed", KillTimer(0, first));
    put_field("again", SetTimer(0, 0, 1000000, 0) != 0);
}

static void flood_classes(void)
{
    put_field("longest", register_class(long_name('l', 255)) != 0);
    SetLastError(0);
    put_field("toolong", register_class(long_name('m', 256)));
    put_field("toolongerror", GetLastError());
    put_field("huge", refused_huge_names(0, use_class));
}

/* A template of one item whose text has MENU_BYTES - 1 characters. */
static const void* long_template(void)
{
    unsigned short* words = allocate(8 + 2 * MENU_BYTES);
    for (DWORD k = 0; k < 4; ++k)
        words[k] = one_item[k];
    for (DWORD k = 0; k < MENU_BYTES - 1; ++k)
        words[4 + k] = 'm';
    return words;
}

static void flood_menus(void)
{
    char* text = allocate(MENU_BYTES);
    fill(text, 'm', MENU_BYTES - 1);
    HANDLE menu = LoadMenuIndirectA(one_item);
    DWORD count = 0;
    while (count < most_menu_texts && AppendMenuA(menu, 0, count, text))
        ++count;
    put_field("made", count);
    put_field("error", GetLastError());
    DestroyMenu(menu);
    menu = LoadMenuIndirectA(one_item);
    DWORD items = 0;
    while (items < most_menu_items && AppendMenuA(menu, 0, items, "menuitem"))
        ++items;
    put_field("items", items);
    put_field("itemerror", GetLastError());
    const void* menu_template = long_template();
    SetLastError(0);
    put_field("template", LoadMenuIndirectA(menu_template) != 0);
    put_field("templateerror", GetLastError());
    DestroyMenu(menu);
    HANDLE again = LoadMenuIndirectA(menu_template);
    put_field("again", again != 0 && AppendMenuA(again, 0, 2, text));
}

static void flood_positions(void)
{
    HANDLE window = CreateWindowExA(0, "flood", "", 0, 0, 0, 10, 10, 0, 0, 0, 0);
    HANDLE list = BeginDeferWindowPos(1);
    DWORD count = 0;
    while (count < MOST_MOVES &&
           DeferWindowPos(list, window, 0, count, 0, 10, 10, SWP_NOZORDER | SWP_NOACTIVATE) == list)
        ++count;
    put_field("made", count);
    put_field("error", GetLastError());
    put_field("ended", EndDeferWindowPos(list));
    long rect[4] = {0};
    GetWindowRect(window, rect);
    put_field("left", rect[0]);
    HANDLE other = BeginDeferWindowPos(1);
    put_field("again", DeferWindowPos(other, window, 0, 0, 0, 10, 10, SWP_NOZORDER | SWP_NOACTIVATE) == other);
}

static void flood_ends(const char* power)
{
    DWORD shift = 0;
    while (*power == ' ')
        ++power;
    while (*power >= '0' && *power <= '9')
        shift = shift * 10 + (DWORD)(*power++ - '0');
    HANDLE window = CreateWindowExA(0, "flood", "", 0, 0, 0, 10, 10, 0, 0, 0, 0);
    DWORD count = 0;
    /* Eight calls a turn, so that the loop costs little beside them. */
    for (DWORD turn = 0; turn < (1u << shift) / 8; ++turn)
        count += EndDialog(window, 1) + EndDialog(window, 2) + EndDialog(window, 3) + EndDialog(window, 4) +
                 EndDialog(window, 5) + EndDialog(window, 6) + EndDialog(window, 7) + EndDialog(window, 8);
    put_field("made", count);
    MSG msg;
    SetLastError(0);
    PeekMessageA(&msg, 0, 0, 0, PM_REMOVE);
    put_field("error", GetLastError());
    put_field("window", IsWindow(window));
}

/* Whether the command line's argument is `word`. */
static int argument_is(const char* argument, const char* word)
{
    while (*word && *argument == *word)
        ++argument, ++word;
    return *word == 0 && (*argument == 0 || *argument == ' ');
}

void entry(void)
{
    const char* argument = GetCommandLineA();
    while (*argument && *argument != ' ')
        ++argument;
    if (*argument)
        ++argument;
    WNDCLASSA record = {0};
    record.procedure = DefWindowProcA;
    record.class_name = "flood";
    RegisterClassA(&record);
    record.procedure = counting_procedure;
    record.class_name = "counted";
    RegisterClassA(&record);
    if (argument_is(argument, "notify") || argument_is(argument, "callback"))
        flood_mailbox(argument_is(argument, "callback"));
    else if (argument_is(argument, "text"))
        flood_texts();
    else if (argument_is(argument, "edits"))
        flood_edits();
    else if (argument_is(argument, "lists"))
        flood_lists();
    else if (argument_is(argument, "props"))
        flood_props();
    else if (argument_is(argument, "messages"))
        flood_messages();
    else if (argument_is(argument, "views"))
        flood_views();
    else if (argument_is(argument, "settimer"))
        flood_timers();
    else if (argument_is(argument, "registerclass"))
        flood_classes();
    else if (argument_is(argument, "appends"))
        flood_menus();
    else if (argument_is(argument, "deferpos"))
        flood_positions();
    else if (argument_is(argument, "enddialog"))
        flood_ends(argument + sizeof "enddialog" - 1);
    put("\r\n");
    write_report("C:\\USRFLOOD.TXT");
    ExitProcess(0);
}
