/* The sound structures the wave and DirectSound guest programs share. */

#include "tests/windows/guest_report.h"

typedef unsigned short word_t;
typedef long hresult_t;

typedef struct {
    word_t tag, channels;
    dword_t rate, bytes_per_second;
    word_t align, bits, extra;
} wave_format_t;

typedef struct {
    char* data;
    dword_t length, recorded, user, flags, loops;
    void* next;
    dword_t reserved;
} wave_header_t;

typedef struct {
    dword_t size, flags, bytes, reserved;
    wave_format_t* format;
} buffer_desc_t;
