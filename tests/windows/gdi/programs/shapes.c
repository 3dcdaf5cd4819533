/* Lines, rectangles, shapes and an icon drawn into top-down DIB sections of
   96 x 64 pixels at 1, 8, 16, 24 and 32 bpp; the sections' pixel rows go to
   C:\SHAPES.BIN one section after the other. */
typedef unsigned long DWORD;
typedef unsigned short WORD;
typedef void* HANDLE;
typedef struct {
    long x, y;
} POINT;
/* The colour table follows the 40-byte header directly, which is where CreateDIBSection looks for
   it. */
typedef struct {
    DWORD biSize;
    long biWidth, biHeight;
    WORD biPlanes, biBitCount;
    DWORD biCompression, biSizeImage;
    long biXPelsPerMeter, biYPelsPerMeter;
    DWORD biClrUsed, biClrImportant;
    DWORD colors[256];
} BITMAPINFO256;

#define IMPORT __declspec(dllimport)
IMPORT HANDLE __stdcall GetDC(HANDLE window);
IMPORT HANDLE __stdcall LoadIconA(HANDLE instance, const char* name);
IMPORT DWORD __stdcall DrawIcon(HANDLE dc, long x, long y, HANDLE icon);
IMPORT HANDLE __stdcall CreateCompatibleDC(HANDLE dc);
IMPORT HANDLE __stdcall CreateDIBSection(HANDLE dc, const void* info, DWORD usage, void** bits, HANDLE section,
                                         DWORD offset);
IMPORT HANDLE __stdcall CreatePen(DWORD style, long width, DWORD color);
IMPORT HANDLE __stdcall CreateSolidBrush(DWORD color);
IMPORT HANDLE __stdcall GetStockObject(DWORD index);
IMPORT HANDLE __stdcall SelectObject(HANDLE dc, HANDLE object);
IMPORT DWORD __stdcall MoveToEx(HANDLE dc, long x, long y, POINT* previous);
IMPORT DWORD __stdcall LineTo(HANDLE dc, long x, long y);
IMPORT DWORD __stdcall Polyline(HANDLE dc, const POINT* points, long count);
IMPORT DWORD __stdcall Rectangle(HANDLE dc, long left, long top, long right, long bottom);
IMPORT DWORD __stdcall RoundRect(HANDLE dc, long left, long top, long right, long bottom, long width, long height);
IMPORT DWORD __stdcall Pie(HANDLE dc, long left, long top, long right, long bottom, long x1, long y1, long x2,
                           long y2);
IMPORT DWORD __stdcall Chord(HANDLE dc, long left, long top, long right, long bottom, long x1, long y1, long x2,
                             long y2);
IMPORT DWORD __stdcall Polygon(HANDLE dc, const POINT* points, long count);
IMPORT HANDLE __stdcall GetModuleHandleA(const char* name);
IMPORT HANDLE __stdcall CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD creation,
                                    DWORD attributes, HANDLE template_file);
IMPORT DWORD __stdcall WriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* written, void* overlapped);
IMPORT DWORD __stdcall CloseHandle(HANDLE object);
IMPORT void __stdcall ExitProcess(unsigned code);

#define NULL_BRUSH 5
#define NULL_PEN 8

static const POINT corner[3] = {{2, 14}, {20, 14}, {20, 20}};
static const POINT triangle[3] = {{2, 36}, {18, 40}, {8, 50}};
static const WORD depths[5] = {1, 8, 16, 24, 32};

void entry(void)
{
    HANDLE screen = GetDC(0);
    /* The name is the number 1 cast to a pointer, which asks for the icon by its resource id in
       this program's own module. */
    HANDLE icon = LoadIconA(GetModuleHandleA(0), (const char*)1);
    HANDLE file = CreateFileA("C:\\SHAPES.BIN", 0x40000000, 0, 0, 2, 0x80, 0);
    /* Static, so the fields never set below stay 0; biCompression 0 means plain uncompressed rows. */
    static BITMAPINFO256 info;
    int d;
    for (d = 0; d < 5; ++d) {
        DWORD i, written;
        void* bits;
        HANDLE section, dc, pen;
        info.biSize = 40;
        info.biWidth = 96;
        /* A negative height makes the section top-down: the first row in memory is the top one. */
        info.biHeight = -64;
        info.biPlanes = 1;
        info.biBitCount = depths[d];
        /* 2 colours at 1 bpp, 256 at 8 bpp, and none at the depths that hold the colour in the
           pixel itself. */
        info.biClrUsed = depths[d] <= 8 ? 1u << depths[d] : 0;
        /* At 1 bpp the two entries are black and white. At 8 bpp entry i is the grey with all
           three parts equal to i, so the brush colour 0x808080 is exactly entry 128. */
        for (i = 0; i < info.biClrUsed; ++i)
            info.colors[i] = depths[d] == 1 ? i * 0xFFFFFF : i * 0x010101;
        section = CreateDIBSection(screen, &info, 0, &bits, 0, 0);
        dc = CreateCompatibleDC(screen);
        /* A new memory DC holds a 1 x 1 monochrome bitmap, so the section must be selected before
           anything is drawn. */
        SelectObject(dc, section);
        pen = CreatePen(0, 1, 0xFFFFFF);
        SelectObject(dc, pen);
        SelectObject(dc, CreateSolidBrush(0x808080));
        /* LineTo starts from the position set here. Polyline below takes its start from its own
           array instead. */
        MoveToEx(dc, 1, 1, 0);
        LineTo(dc, 40, 12);
        Polyline(dc, corner, 3);
        Rectangle(dc, 2, 22, 20, 34);
        RoundRect(dc, 22, 16, 40, 30, 8, 6);
        /* The centre is (52, 12). The radials point right to (62, 12) and up to (52, 2), and arcs
           run counterclockwise, so this is the upper right quarter. */
        Pie(dc, 42, 2, 62, 22, 62, 12, 52, 2);
        /* From the right end (84, 12) counterclockwise to the left end (64, 12): the upper half,
           closed by a straight line. */
        Chord(dc, 64, 2, 84, 22, 84, 12, 64, 12);
        Polygon(dc, triangle, 3);
        /* Without a pen the rectangle is only its brush fill. The white pen has to come back
           afterwards, because the next shape has no fill and would otherwise leave no mark. */
        SelectObject(dc, GetStockObject(NULL_PEN));
        Rectangle(dc, 22, 34, 32, 44);
        SelectObject(dc, pen);
        SelectObject(dc, GetStockObject(NULL_BRUSH));
        /* The corner ellipse of 100 x 100 is larger than the 22 x 16 box, which covers corners
           that do not fit. */
        RoundRect(dc, 34, 34, 56, 50, 100, 100);
        DrawIcon(dc, 60, 30, icon);
        /* Rows are padded to whole dwords. At 1 bpp that is (96 + 31) / 32 = 3 dwords or 12 bytes
           a row, 768 for the section; at 24 bpp 72 dwords or 288 bytes, 18,432 in all. */
        WriteFile(file, bits, ((96 * depths[d] + 31) / 32) * 4 * 64, &written, 0);
    }
    CloseHandle(file);
    ExitProcess(0);
}
