/* The DirectMusic identifiers the music guest programs share; included
   after guest_report.h. */

typedef struct {
    dword_t data1;
    unsigned short data2, data3;
    unsigned char data4[8];
} guid_t;

static const guid_t clsid_directmusic = {0x636B9F10, 0x0C7D, 0x11D1, {0x95, 0xB2, 0x00, 0x20, 0xAF, 0xDC, 0x74, 0x21}};
static const guid_t iid_idirectmusic = {0x6536115A, 0x7B2D, 0x11D2, {0xBA, 0x18, 0x00, 0x00, 0xF8, 0x75, 0xAC, 0x12}};
