/* Fonts and text as a program sees them, written to C:\TEXT.BIN in this
   order: the TEXTMETRICA of Tahoma 13, its TEXTMETRICW, the TEXTMETRICA of
   Arial 24 and of an unknown face; the SIZE of "Hello, World" and the ABC
   widths of 20h-7Eh in Tahoma; then the pixels of a 64 x 32 32-bpp and a
   64 x 32 8-bpp top-down DIB section, each with "Text &A" drawn
   transparent at (2, 1) and "Clipped" opaque at (3, 15) clipped to
   (4, 16, 40, 26). */
typedef unsigned long DWORD;
typedef unsigned short WORD;
typedef void* HANDLE;
typedef struct {
    long left, top, right, bottom;
} RECT;
typedef struct {
    DWORD biSize;
    long biWidth, biHeight;
    WORD biPlanes, biBitCount;
    DWORD biCompression, biSizeImage;
    long biXPelsPerMeter, biYPelsPerMeter;
    DWORD biClrUsed, biClrImportant;
    DWORD bmiColors[256];
} BITMAPINFO;

#define IMPORT __declspec(dllimport)
IMPORT HANDLE __stdcall CreateCompatibleDC(HANDLE dc);
IMPORT HANDLE __stdcall CreateDIBSection(HANDLE dc, const BITMAPINFO* info, DWORD usage, void** bits, HANDLE section,
                                         DWORD offset);
IMPORT HANDLE __stdcall CreateFontA(long height, long width, long escapement, long orientation, long weight,
                                    DWORD italic, DWORD underline, DWORD strikeout, DWORD charset, DWORD precision,
                                    DWORD clip_precision, DWORD quality, DWORD pitch, const char* face);
IMPORT DWORD __stdcall ExtTextOutA(HANDLE dc, long x, long y, DWORD options, const RECT* rect, const char* text,
                                   DWORD count, const long* dx);
IMPORT DWORD __stdcall GetCharABCWidthsA(HANDLE dc, DWORD first, DWORD last, void* abc);
IMPORT DWORD __stdcall GetTextExtentPoint32A(HANDLE dc, const char* text, long count, void* size);
IMPORT DWORD __stdcall GetTextMetricsA(HANDLE dc, void* metrics);
IMPORT DWORD __stdcall GetTextMetricsW(HANDLE dc, void* metrics);
IMPORT HANDLE __stdcall SelectObject(HANDLE dc, HANDLE object);
IMPORT DWORD __stdcall SetBkColor(HANDLE dc, DWORD color);
IMPORT DWORD __stdcall SetBkMode(HANDLE dc, DWORD mode);
IMPORT DWORD __stdcall SetTextColor(HANDLE dc, DWORD color);
IMPORT DWORD __stdcall TextOutA(HANDLE dc, long x, long y, const char* text, long count);
IMPORT HANDLE __stdcall CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD creation,
                                    DWORD attributes, HANDLE template_file);
IMPORT DWORD __stdcall WriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* written, void* overlapped);
IMPORT DWORD __stdcall CloseHandle(HANDLE object);
IMPORT void __stdcall ExitProcess(unsigned code);

#define ETO_CLIPPED 4

/* Opened by entry before the first put and closed after the last; put has no other way to know its
   file. */
static HANDLE out;

/* Each write continues where the last one ended, so the order of the put calls is the layout of
   the file. */
static void put(const void* bytes, DWORD size)
{
    DWORD written;
    WriteFile(out, bytes, size, &written, 0);
}

/* Only the bitmap in dc changes here, so the text is drawn in whatever font the caller left
   selected. The pixels are written straight from the section's memory. */
static void draw_into(HANDLE dc, int bits)
{
    static BITMAPINFO info;
    void* pixels = 0;
    RECT clip = {4, 16, 40, 26};
    DWORD k;
    info.biSize = 40;
    info.biWidth = 64;
    info.biHeight = -32;
    info.biPlanes = 1;
    info.biBitCount = (WORD)bits;
    /* The 32-bpp section uses no colour table; the entries filled in below matter only at 8 bpp. */
    info.biClrUsed = bits == 8 ? 256 : 0;
    for (k = 0; k < 256; ++k)
        info.bmiColors[k] = k * 0x010101;
    /* A table entry has red in its third byte, while the colours given to SetTextColor and
       SetBkColor have it in the lowest. Text colour 0x0000FF is therefore this red entry 1, and
       background 0xFF0000 the blue entry 2, so both have an exact match at 8 bpp. */
    info.bmiColors[1] = 0xFF0000; /* RGBQUAD: red */
    info.bmiColors[2] = 0x0000FF; /* blue */
    SelectObject(dc, CreateDIBSection(dc, &info, 0, &pixels, 0, 0));
    /* 8,192 bytes at 32 bpp and 2,048 at 8 bpp. A row of 64 pixels is a whole number of dwords at
       both depths, so there is no padding to count. */
    for (k = 0; k < 64u * 32 * (DWORD)bits / 8; ++k)
        ((unsigned char*)pixels)[k] = 0;
    SetTextColor(dc, 0x0000FF);
    SetBkColor(dc, 0xFF0000);
    /* Mode 1 leaves the pixels between the strokes alone; mode 2 below fills them with the
       background colour. */
    SetBkMode(dc, 1);
    /* TextOutA gives the ampersand no special meaning, so it is drawn as a character and counts as
       one of the 7. */
    TextOutA(dc, 2, 1, "Text &A", 7);
    SetBkMode(dc, 2);
    /* The text starts one pixel left of and above the clip rectangle, so its first column and row
       are cut. Without the opaque option the rectangle only clips and is not filled itself. */
    ExtTextOutA(dc, 3, 15, ETO_CLIPPED, &clip, "Clipped", 7, 0);
    put(pixels, 64u * 32 * (DWORD)bits / 8);
}

void entry(void)
{
    /* Large enough for both records: TEXTMETRICA is 56 bytes, and TEXTMETRICW 60, since its four
       character fields are two bytes wide. */
    static unsigned char metrics[64];
    /* 20h to 7Eh is 95 characters, each with three 4-byte widths: 1,140 bytes. */
    static unsigned char abc[95 * 12];
    long size[2];
    HANDLE tahoma = CreateFontA(13, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Tahoma");
    HANDLE arial = CreateFontA(24, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
    /* A negative height asks for the height of the characters, a positive one, as for the two
       fonts above, for that of the whole cell. */
    HANDLE unknown = CreateFontA(-13, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "No Such Face");
    HANDLE dc = CreateCompatibleDC(0);
    out = CreateFileA("C:\\TEXT.BIN", 0x40000000, 0, 0, 2, 0x80, 0);

    SelectObject(dc, tahoma);
    GetTextMetricsA(dc, metrics);
    put(metrics, 56);
    GetTextMetricsW(dc, metrics);
    put(metrics, 60);
    SelectObject(dc, arial);
    GetTextMetricsA(dc, metrics);
    put(metrics, 56);
    SelectObject(dc, unknown);
    GetTextMetricsA(dc, metrics);
    put(metrics, 56);

    /* The unknown face is still selected here. The extent, the widths and both drawings below
       depend on Tahoma being back in the DC. */
    SelectObject(dc, tahoma);
    GetTextExtentPoint32A(dc, "Hello, World", 12, size);
    put(size, 8);
    GetCharABCWidthsA(dc, 0x20, 0x7E, abc);
    put(abc, sizeof(abc));

    draw_into(dc, 32);
    draw_into(dc, 8);
    CloseHandle(out);
    ExitProcess(0);
}
