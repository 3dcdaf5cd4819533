/* The pictures of X2.EXE's three frames, shared by the guest program and
   the test that checks them: 16-bit RGB565 pixels and, for frame 3, palette
   indices and PALETTEENTRY dwords. */

#ifndef PAGE_FLIP_PATTERNS_H
#define PAGE_FLIP_PATTERNS_H

enum { sprite_size = 32, sprite_x = 100, sprite_y = 120, sprite_key = 0xF81F };
enum { block_size = 64, block_x = 600, block_y = 0 };
enum { frame2_fill = 0x0010 };

/* Eight colour bars under a one-pixel grey grid every 32 pixels. */
static inline unsigned short frame1_pixel(int x, int y)
{
    static const unsigned short bars[8] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x0000, 0xFFE0, 0xF81F, 0x07FF};
    return x % 32 == 0 || y % 32 == 0 ? 0x8410 : bars[x / 80];
}
/* A yellow disc on the key colour. */
static inline unsigned short sprite_pixel(int x, int y)
{
    const int dx = 2 * x + 1 - sprite_size, dy = 2 * y + 1 - sprite_size;
    return dx * dx + dy * dy < 24 * 24 ? 0xFFE0 : sprite_key;
}
static inline unsigned short block_pixel(int x, int y) { return (unsigned short)(((x ^ y) * 0x0841) & 0xFFFF); }
static inline unsigned char frame3_index(int x, int y) { return (unsigned char)(x + 3 * y); }
/* PALETTEENTRY {red, green, blue, flags}. */
static inline unsigned long frame3_entry(int i) { return (unsigned long)i | (unsigned long)(255 - i) << 8 | (unsigned long)(i / 2) << 16; }

#endif
