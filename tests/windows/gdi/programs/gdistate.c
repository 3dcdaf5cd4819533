/* Device-context state, objects and fills as a program sees them: each
   result goes as a dword to C:\GDISTATE.BIN, in call order. Handles are
   written as 1 when they are not 0. */
typedef unsigned long DWORD;
typedef void* HANDLE;
typedef struct {
    long left, top, right, bottom;
} RECT;

#define IMPORT __declspec(dllimport)
IMPORT HANDLE __stdcall CreateCompatibleDC(HANDLE dc);
IMPORT HANDLE __stdcall CreateSolidBrush(DWORD color);
IMPORT DWORD __stdcall DeleteDC(HANDLE dc);
IMPORT DWORD __stdcall DeleteObject(HANDLE object);
IMPORT DWORD __stdcall GdiFlush(void);
IMPORT DWORD __stdcall GetBkColor(HANDLE dc);
IMPORT DWORD __stdcall GetClipBox(HANDLE dc, RECT* box);
IMPORT DWORD __stdcall GetLayout(HANDLE dc);
IMPORT HANDLE __stdcall GetStockObject(DWORD index);
IMPORT DWORD __stdcall PatBlt(HANDLE dc, long x, long y, long w, long h, DWORD rop);
IMPORT DWORD __stdcall RestoreDC(HANDLE dc, long level);
IMPORT DWORD __stdcall SaveDC(HANDLE dc);
IMPORT HANDLE __stdcall SelectObject(HANDLE dc, HANDLE object);
IMPORT DWORD __stdcall SetBkColor(HANDLE dc, DWORD color);
IMPORT DWORD __stdcall SetBkMode(HANDLE dc, DWORD mode);
IMPORT DWORD __stdcall SetTextColor(HANDLE dc, DWORD color);
IMPORT DWORD __stdcall FillRect(HANDLE dc, const RECT* rect, HANDLE brush);
IMPORT DWORD __stdcall FrameRect(HANDLE dc, const RECT* rect, HANDLE brush);
IMPORT HANDLE __stdcall CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD creation,
                                    DWORD attributes, HANDLE template_file);
IMPORT DWORD __stdcall WriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* written, void* overlapped);
IMPORT DWORD __stdcall CloseHandle(HANDLE object);
IMPORT void __stdcall ExitProcess(unsigned code);

#define PATCOPY 0x00F00021

/* 64 slots, and note does not check the bound. entry calls note 36 times, so the file is 36 * 4 =
   144 bytes. */
static DWORD results[64];
static DWORD count;

/* The place of a result in the file is its call number, so a note added in the middle shifts every
   dword after it. */
static void note(DWORD value) { results[count++] = value; }

void entry(void)
{
    RECT box;
    RECT one;
    HANDLE dc = CreateCompatibleDC(0);
    HANDLE brush;
    HANDLE file;
    DWORD written;

    note(dc != 0);
    note(GetClipBox(dc, &box));
    note(box.left);
    note(box.top);
    note(box.right);
    note(box.bottom);
    /* Two saves stack levels 1 and 2. RestoreDC(1) then drops both, so the second RestoreDC(1)
       names a level that is no longer there. */
    note(SaveDC(dc));
    note(SaveDC(dc));
    note(RestoreDC(dc, 1));
    note(RestoreDC(dc, 1));
    /* The setters answer the value they replace: the first call shows the DC's initial colour, the
       second 0x0000FF. */
    note(SetTextColor(dc, 0x0000FF));
    note(SetTextColor(dc, 0x00FF00));
    note(SetBkColor(dc, 0x123456));
    note(GetBkColor(dc));
    /* Background modes are 1 (transparent) and 2 (opaque), so 3 is no mode. The answer of the next
       call shows which mode was in force after it. */
    note(SetBkMode(dc, 3));
    note(SetBkMode(dc, 1));
    note(SetBkMode(dc, 2));

    brush = CreateSolidBrush(0x0000FF);
    note(brush != 0);
    /* SelectObject gives back the brush it replaces. Stock object 0 is the white brush, which a
       new DC starts with. */
    note(SelectObject(dc, brush) == GetStockObject(0));
    /* The brush is still selected into dc here. The second delete and the PatBlt show what the
       first one left of it. */
    note(DeleteObject(brush));
    note(DeleteObject(brush));
    note(PatBlt(dc, 0, 0, 1, 1, PATCOPY));

    /* Index 9 is a gap in the stock object numbers, so its answer goes out raw and not as 0 or 1. */
    note((DWORD)GetStockObject(9));
    note(GetStockObject(18) != 0);
    note(GetStockObject(0) != 0);

    one.left = 0;
    one.top = 0;
    one.right = 1;
    one.bottom = 1;
    note(FillRect(dc, &one, GetStockObject(4)));
    note(FillRect(GetStockObject(0), &one, GetStockObject(4)));
    /* A small number in place of a brush means a system colour index plus one: 6 is colour 5, the
       window background. */
    note(FillRect(dc, &one, (HANDLE)6));
    note(FrameRect(dc, &one, GetStockObject(0)));
    note(FrameRect(GetStockObject(0), &one, GetStockObject(0)));
    note(PatBlt(0, 0, 0, 1, 1, PATCOPY));
    note(GetLayout(dc));
    note(GetLayout(0));
    note(GdiFlush());
    note(DeleteDC(dc));
    note(DeleteDC(dc));

    file = CreateFileA("C:\\GDISTATE.BIN", 0x40000000, 0, 0, 2, 0x80, 0);
    WriteFile(file, results, count * 4, &written, 0);
    CloseHandle(file);
    ExitProcess(0);
}
