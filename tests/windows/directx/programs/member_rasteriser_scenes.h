/* The scenes of X6.EXE: per scene the render states and stage-0 states it
   sets, its texture and whether it draws lines. Each picks one specialised
   rasteriser of the renderer, named in the test. */

#ifndef MEMBER_RASTERISER_SCENES_H
#define MEMBER_RASTERISER_SCENES_H

#define MEMBER_BACKGROUND 0x00304050
#define MEMBER_TRIANGLES 24
#define MEMBER_LINES 60
#define MEMBER_STATES 15
#define MEMBER_STAGE_STATES 10
#define MEMBER_SCENES16 6
#define MEMBER_SCENES32 5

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
    unsigned long seed;
} member_scene_t;

/* Texture times diffuse in colour and alpha, wrapped or clamped, bilinear. */
#define MODULATE_WRAP {4, 2, 0, 4, 2, 0, 1, 1, 2, 2}
#define MODULATE_CLAMP {4, 2, 0, 4, 2, 0, 3, 3, 2, 2}
/* Gouraud, z LESSEQUAL with writes, no alpha test or blend, fog off. */
#define PLAIN(dither) {2, 1, 1, 4, 0, 8, 0, 0, 2, 1, dither, 0, 0x00A0B0C0, 3, 1}
/* The same with alpha GREATER 40h and source-alpha blending. */
#define BLENDED(dither, fog) {2, 1, 1, 4, 1, 5, 0x40, 1, 5, 6, dither, fog, 0x00A0B0C0, 3, 1}

static const member_scene_t member_scenes16[MEMBER_SCENES16] = {
    /* RGB565, alpha NOTEQUAL 0, dithered. */
    {{2, 1, 1, 4, 1, 6, 0, 0, 2, 1, 1, 0, 0x00A0B0C0, 3, 1}, MODULATE_WRAP, 1, 0, 11},
    {BLENDED(1, 0), MODULATE_WRAP, 2, 0, 12},
    /* Fog from w = 2 to 6: triangles across its start and wholly before. */
    {BLENDED(1, 1), MODULATE_WRAP, 2, 0, 13},
    {BLENDED(1, 0), MODULATE_CLAMP, 2, 0, 14},
    /* Flat, untextured, no z test or write, no dither. */
    {{1, 0, 0, 4, 0, 8, 0, 0, 2, 1, 0, 0, 0x00A0B0C0, 3, 1}, MODULATE_WRAP, 0, 0, 15},
    {BLENDED(1, 0), MODULATE_WRAP, 0, 1, 16},
};

static const member_scene_t member_scenes32[MEMBER_SCENES32] = {
    {PLAIN(0), MODULATE_WRAP, 0, 0, 21},
    {PLAIN(0), MODULATE_WRAP, 3, 0, 22},
    {BLENDED(0, 0), MODULATE_WRAP, 3, 0, 23},
    {BLENDED(0, 1), MODULATE_WRAP, 3, 0, 24},
    {BLENDED(0, 0), MODULATE_WRAP, 0, 1, 25},
};

#endif
