/* What the Direct3D test programs, built without a C library, need beside
   the COM calls: the copies and clears the compiler calls on its own, and a
   float's bits as a dword argument. Each program is one file, so the
   definitions here are its only ones. */

#ifndef GUEST_BUILTINS_H
#define GUEST_BUILTINS_H

void* memcpy(void* to, const void* from, unsigned size)
{
    for (unsigned i = 0; i < size; ++i)
        ((volatile unsigned char*)to)[i] = ((const unsigned char*)from)[i];
    return to;
}
void* memset(void* to, int value, unsigned size)
{
    for (unsigned i = 0; i < size; ++i)
        ((volatile unsigned char*)to)[i] = (unsigned char)value;
    return to;
}

static dword_t float_bits(float value)
{
    union {
        float f;
        dword_t d;
    } both;
    both.f = value;
    return both.d;
}

#endif
