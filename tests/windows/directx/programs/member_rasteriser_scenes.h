/* The scenes of X6.EXE: per scene the render states and stage-0 states it
   sets, its texture, whether it draws lines and whether each primitive's
   vertices share one diffuse colour. Each picks one specialised rasteriser
   of the renderer, named in the test; the scenes of one colour reach it
   only to be handed to its flat-colour partner. */

#ifndef MEMBER_RASTERISER_SCENES_H
#define MEMBER_RASTERISER_SCENES_H

#define MEMBER_BACKGROUND 0x00304050
#define MEMBER_TRIANGLES 24
#define MEMBER_LINES 60
#define MEMBER_STATES 15
#define MEMBER_STAGE_STATES 10
#define MEMBER_SCENES16 12
#define MEMBER_SCENES32 11

/* SHADEMODE, ZENABLE, ZWRITEENABLE, ZFUNC, ALPHATESTENABLE, ALPHAFUNC,
   ALPHAREF, ALPHABLENDENABLE, SRCBLEND, DESTBLEND, DITHERENABLE, FOGENABLE,
   FOGCOLOR, FOGTABLEMODE, CULLMODE. */
static const unsigned long member_state_names[MEMBER_STATES] = {9, 7, 14, 23, 15, 25, 24, 27, 19, 20, 26, 28, 34, 35, 22};
/* COLOROP, COLORARG1, COLORARG2, ALPHAOP, ALPHAARG1, ALPHAARG2, ADDRESSU,
   ADDRESSV, MAGFILTER, MINFILTER. */
static const unsigned long member_stage_names[MEMBER_STAGE_STATES] = {1, 2, 3, 4, 5, 6, 13, 14, 16, 17};

typedef struct {
    unsigned long states[MEMBER_STATES];
    unsigned long stage_states[MEMBER_STAGE_STATES];
    /* 0 none, 1 RGB565, 2 ARGB4444, 3 ARGB8888. */
    int texture;
    int lines;
    /* Every vertex of a primitive takes the colour of its first. */
    int flat;
    unsigned long seed;
} member_scene_t;

/* Texture times diffuse in colour and alpha, wrapped or clamped, bilinear. */
#define MODULATE_WRAP {4, 2, 0, 4, 2, 0, 1, 1, 2, 2}
#define MODULATE_CLAMP {4, 2, 0, 4, 2, 0, 3, 3, 2, 2}
/* Gouraud, z LESSEQUAL with writes, no alpha test or blend, fog off. */
#define PLAIN(dither) {2, 1, 1, 4, 0, 8, 0, 0, 2, 1, dither, 0, 0x00A0B0C0, 3, 1}
/* The same with alpha GREATER 40h and source-alpha blending. */
#define BLENDED(dither, fog) {2, 1, 1, 4, 1, 5, 0x40, 1, 5, 6, dither, fog, 0x00A0B0C0, 3, 1}

/* PLAIN with alpha NOTEQUAL 0, dithered. */
#define NOTEQUAL_ZERO {2, 1, 1, 4, 1, 6, 0, 0, 2, 1, 1, 0, 0x00A0B0C0, 3, 1}

static const member_scene_t member_scenes16[MEMBER_SCENES16] = {
    /* RGB565 texels. */
    {NOTEQUAL_ZERO, MODULATE_WRAP, 1, 0, 0, 11},
    {BLENDED(1, 0), MODULATE_WRAP, 2, 0, 0, 12},
    /* Fog from w = 2 to 6: triangles across its start and wholly before. */
    {BLENDED(1, 1), MODULATE_WRAP, 2, 0, 0, 13},
    {BLENDED(1, 0), MODULATE_CLAMP, 2, 0, 0, 14},
    /* Flat, untextured, no z test or write, no dither. */
    {{1, 0, 0, 4, 0, 8, 0, 0, 2, 1, 0, 0, 0x00A0B0C0, 3, 1}, MODULATE_WRAP, 0, 0, 0, 15},
    {BLENDED(1, 0), MODULATE_WRAP, 0, 1, 0, 16},
    /* One colour per primitive: textured, blended, fogged, untextured
       blended, untextured with z LESS, and lines. */
    {NOTEQUAL_ZERO, MODULATE_WRAP, 1, 0, 1, 17},
    {BLENDED(1, 0), MODULATE_WRAP, 2, 0, 1, 18},
    {BLENDED(1, 1), MODULATE_WRAP, 2, 0, 1, 19},
    {BLENDED(1, 0), MODULATE_WRAP, 0, 0, 1, 20},
    {{2, 1, 1, 2, 1, 6, 0, 0, 2, 1, 1, 0, 0x00A0B0C0, 3, 1}, MODULATE_WRAP, 0, 0, 1, 26},
    {BLENDED(1, 0), MODULATE_WRAP, 0, 1, 1, 27},
};

static const member_scene_t member_scenes32[MEMBER_SCENES32] = {
    {PLAIN(0), MODULATE_WRAP, 0, 0, 0, 21},
    {PLAIN(0), MODULATE_WRAP, 3, 0, 0, 22},
    {BLENDED(0, 0), MODULATE_WRAP, 3, 0, 0, 23},
    {BLENDED(0, 1), MODULATE_WRAP, 3, 0, 0, 24},
    {BLENDED(0, 0), MODULATE_WRAP, 0, 1, 0, 25},
    /* One colour per primitive: untextured, textured, blended, fogged,
       untextured blended, and lines. */
    {PLAIN(0), MODULATE_WRAP, 0, 0, 1, 31},
    {PLAIN(0), MODULATE_WRAP, 3, 0, 1, 32},
    {BLENDED(0, 0), MODULATE_WRAP, 3, 0, 1, 33},
    {BLENDED(0, 1), MODULATE_WRAP, 3, 0, 1, 34},
    {BLENDED(0, 0), MODULATE_WRAP, 0, 0, 1, 35},
    {BLENDED(0, 0), MODULATE_WRAP, 0, 1, 1, 36},
};

#endif
