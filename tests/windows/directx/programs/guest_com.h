/* What the DirectX test programs need to call COM methods: the result and
   GUID types and the address in an interface's vtable slot. Included after
   tests/windows/guest_report.h, which gives dword_t. */

#ifndef GUEST_COM_H
#define GUEST_COM_H

typedef long hresult_t;
typedef struct {
    dword_t data1;
    unsigned short data2, data3;
    unsigned char data4[8];
} guid_t;

static void* method(void* self, int slot) { return (*(void***)self)[slot]; }

#endif
