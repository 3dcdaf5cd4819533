/* Blits between DIB sections as a program makes them: six 64 x 48 sections
   at 1, 4, 8, 16, 24 and 32 bits with known colour tables and pixels,
   BitBlt SRCCOPY and SRCINVERT between pairs whole (drawn by a host job)
   and 16 x 16 (drawn in the call), a 2x StretchBlt, ScrollDC by (3, 2),
   SetPixel and GetPixel at 8 and 32 bits and GetObject. C:\BLITS.BIN gets
   the results as dwords, then each section's pixel bytes. */
typedef unsigned long DWORD;
typedef unsigned short WORD;
typedef unsigned char BYTE;
typedef void* HANDLE;
typedef struct {
    long left, top, right, bottom;
} RECT;
/* The fields before the colours add up to 40 bytes, the value given as biSize. The table follows
   directly, with room for the 256 entries that 8 bits need. */
typedef struct {
    DWORD biSize;
    long biWidth, biHeight;
    WORD biPlanes, biBitCount;
    DWORD biCompression, biSizeImage;
    long biXPelsPerMeter, biYPelsPerMeter;
    DWORD biClrUsed, biClrImportant;
    DWORD colors[256];
} INFO;
typedef struct {
    long bmType, bmWidth, bmHeight, bmWidthBytes;
    WORD bmPlanes, bmBitsPixel;
    void* bmBits;
} BITMAP;

/* The functions are declared by hand. With __stdcall the callee removes the arguments from the
   stack, so a prototype with a wrong argument count would upset the stack. */
#define IMPORT __declspec(dllimport)
IMPORT HANDLE __stdcall CreateCompatibleDC(HANDLE dc);
IMPORT HANDLE __stdcall CreateDIBSection(HANDLE dc, const INFO* info, DWORD usage, void** bits, HANDLE section,
                                         DWORD offset);
IMPORT HANDLE __stdcall SelectObject(HANDLE dc, HANDLE object);
IMPORT DWORD __stdcall BitBlt(HANDLE dc, long x, long y, long w, long h, HANDLE from, long x1, long y1, DWORD rop);
IMPORT DWORD __stdcall StretchBlt(HANDLE dc, long x, long y, long w, long h, HANDLE from, long x1, long y1, long w1,
                                  long h1, DWORD rop);
IMPORT DWORD __stdcall ScrollDC(HANDLE dc, long dx, long dy, const RECT* scroll, const RECT* clip, HANDLE update,
                                RECT* uncovered);
IMPORT DWORD __stdcall SetPixel(HANDLE dc, long x, long y, DWORD color);
IMPORT DWORD __stdcall GetPixel(HANDLE dc, long x, long y);
IMPORT DWORD __stdcall GetObjectA(HANDLE object, DWORD size, void* buffer);
IMPORT HANDLE __stdcall CreateFileA(const char* name, DWORD access, DWORD share, void* security, DWORD creation,
                                    DWORD attributes, HANDLE template_file);
IMPORT DWORD __stdcall WriteFile(HANDLE file, const void* bytes, DWORD count, DWORD* written, void* overlapped);
IMPORT DWORD __stdcall CloseHandle(HANDLE object);
IMPORT void __stdcall ExitProcess(unsigned code);

#define SRCCOPY 0x00CC0020
#define SRCINVERT 0x00660046

/* The test replays the same table. */
static const int depths[6] = {1, 4, 8, 16, 24, 32};
/* Positive heights make the 8 and 24-bit sections bottom-up, so the blits also cross between the
   two row orders. */
static const long heights[6] = {-48, -48, 48, -48, 48, -48};
static const long blits[7][9] = {
    /* into, from (indexes of depths), x, y, w, h, x1, y1, SRCINVERT */
    {5, 2, 0, 0, 64, 48, 0, 0, 0}, {3, 1, 0, 0, 64, 48, 0, 0, 0}, {0, 4, 0, 0, 64, 48, 0, 0, 0},
    {1, 3, 0, 0, 64, 48, 0, 0, 1}, {4, 0, 0, 0, 64, 48, 0, 0, 1}, {2, 5, 5, 7, 16, 16, 20, 3, 0},
    {5, 3, 40, 30, 16, 16, 1, 2, 1},
};

static INFO info;
/* The notes in entry come to 23 dwords. note() doesn't compare count with the size, so added
   results must stay within 32. */
static DWORD results[32];
static DWORD count;

static void note(DWORD value) { results[count++] = value; }

void entry(void)
{
    HANDLE dcs[6];
    HANDLE sections[6];
    BYTE* bits[6];
    DWORD sizes[6];
    RECT uncovered;
    BITMAP record;
    HANDLE file;
    DWORD written;
    int k;
    DWORD i;

    for (k = 0; k < 6; ++k) {
        info.biSize = 40;
        info.biWidth = 64;
        info.biHeight = heights[k];
        info.biPlanes = 1;
        info.biBitCount = (WORD)depths[k];
        /* The index k changes the top byte alone, so the sections share the same red, green and
           blue for an index and differ in a byte that is no colour. */
        for (i = 0; i < 256; ++i)
            info.colors[i] = (i * 0x01030507u) ^ (DWORD)(k << 24);
        sections[k] = CreateDIBSection(0, &info, 0, (void**)&bits[k], 0, 0);
        /* Rows are rounded up to 4 bytes: 64 pixels take 8 bytes at 1 bit and 192 at 24, which
           makes 384 and 9216 bytes for 48 rows. */
        sizes[k] = (DWORD)(((depths[k] * 64 + 31) / 32) * 4 * 48);
        /* i * 7 repeats after 256 bytes, exactly one row at 32 bits. Adding i / 64 makes
           neighbouring rows differ, so a blit from the wrong row shows. */
        for (i = 0; i < sizes[k]; ++i)
            bits[k][i] = (BYTE)(i * 7 + i / 64 + depths[k]);
        dcs[k] = CreateCompatibleDC(0);
        SelectObject(dcs[k], sections[k]);
    }
    /* Later blits read what earlier ones drew: the fourth copies from the 16-bit section that the
       second filled. A replay has to keep this order. */
    for (k = 0; k < 7; ++k)
        note(BitBlt(dcs[blits[k][0]], blits[k][2], blits[k][3], blits[k][4], blits[k][5], dcs[blits[k][1]],
                    blits[k][6], blits[k][7], blits[k][8] ? SRCINVERT : SRCCOPY));
    note(StretchBlt(dcs[5], 0, 0, 32, 24, dcs[2], 0, 0, 16, 12, SRCCOPY));
    /* No scroll or clip rectangle is given. A shift on both axes uncovers an L-shaped area, of
       which the RECT can hold just the bounds. */
    note(ScrollDC(dcs[5], 3, 2, 0, 0, 0, &uncovered));
    note((DWORD)uncovered.left);
    note((DWORD)uncovered.top);
    note((DWORD)uncovered.right);
    note((DWORD)uncovered.bottom);
    /* At 8 bits the colour has to come from the table, so the answer may differ from 0x00FF00; the
       value read back is noted next to it. */
    note(SetPixel(dcs[2], 3, 4, 0x00FF00));
    note(GetPixel(dcs[2], 3, 4));
    note(SetPixel(dcs[5], 10, 11, 0x123456));
    note(GetPixel(dcs[5], 10, 11));
    note(GetObjectA(sections[4], sizeof(record), &record));
    note((DWORD)record.bmWidth);
    note((DWORD)record.bmHeight);
    note((DWORD)record.bmWidthBytes);
    /* Planes in the low word and depth in the high one: 1 and 24 give 0x00180001. */
    note(record.bmPlanes | (DWORD)record.bmBitsPixel << 16);
    /* The address itself can change from run to run, so the comparison is noted instead. */
    note(record.bmBits == bits[4]);

    file = CreateFileA("C:\\BLITS.BIN", 0x40000000, 0, 0, 2, 0x80, 0);
    /* Writes the dwords in use and not the whole array, so the pixels start at byte 92. */
    WriteFile(file, results, count * 4, &written, 0);
    /* The sections follow in the order of depths without any separator. A reader needs the same
       sizes to find them, and bottom-up sections come with their last row first. */
    for (k = 0; k < 6; ++k)
        WriteFile(file, bits[k], sizes[k], &written, 0);
    CloseHandle(file);
    ExitProcess(0);
}
