/* The scenes of X5.EXE, shared with the test that builds their reference:
   the colours and vertices each road draws on the 640 x 480 back buffer. */

#ifndef DRAW_ROADS_SCENES_H
#define DRAW_ROADS_SCENES_H

/* RGB colours of the clears. */
#define ROADS_DP_BACKGROUND 0x00203040
#define ROADS_VB_BACKGROUND 0x00102030

/* A TL vertex, the published D3DTLVERTEX. */
typedef struct {
    float sx, sy, sz, rhw;
    unsigned long color, specular;
    float tu, tv;
} roads_tl_vertex_t;

/* A lit vertex, D3DLVERTEX: position, a reserved dword, colours, texture. */
typedef struct {
    float x, y, z;
    unsigned long reserved, color, specular;
    float tu, tv;
} roads_lit_vertex_t;

/* "dp": three listed triangles, the middle one in front, then a strip of
   four across the bottom. Every triangle turns clockwise on the screen. */
static const roads_tl_vertex_t roads_dp_list[9] = {
    {60, 40, 0.5f, 1, 0xFFFF0000, 0, 0, 0},   {300, 60, 0.5f, 1, 0xFF00FF00, 0, 0, 0},
    {80, 300, 0.5f, 1, 0xFF0000FF, 0, 0, 0},  {200, 100, 0.25f, 1, 0xFFFFFF00, 0, 0, 0},
    {460, 140, 0.25f, 1, 0xFF00FFFF, 0, 0, 0}, {220, 380, 0.25f, 1, 0xFFFF00FF, 0, 0, 0},
    {400, 30, 0.75f, 1, 0xFF808080, 0, 0, 0}, {620, 90, 0.75f, 1, 0xFFFFFFFF, 0, 0, 0},
    {430, 330, 0.75f, 1, 0xFF404040, 0, 0, 0},
};
static const roads_tl_vertex_t roads_dp_strip[4] = {
    {40, 400, 0.5f, 1, 0xFFFF8000, 0, 0, 0},
    {200, 470, 0.5f, 1, 0xFF0080FF, 0, 0, 0},
    {360, 390, 0.5f, 1, 0xFF80FF00, 0, 0, 0},
    {600, 460, 0.5f, 1, 0xFFFF0080, 0, 0, 0},
};

/* "eb": four TL vertices, two triangles sharing an edge. */
static const roads_tl_vertex_t roads_eb_vertices[4] = {
    {100, 80, 0.5f, 1, 0xFFFF4000, 0, 0, 0},
    {540, 100, 0.5f, 1, 0xFF40FF00, 0, 0, 0},
    {120, 420, 0.5f, 1, 0xFF0040FF, 0, 0, 0},
    {560, 400, 0.5f, 1, 0xFFFFFFFF, 0, 0, 0},
};
static const unsigned short roads_eb_triangles[2][3] = {{0, 1, 2}, {2, 1, 3}};

/* "vb": five lit vertices in clip space, transformed by ProcessVertices
   with the identity matrices; one lies past the right edge. */
static const roads_lit_vertex_t roads_vb_vertices[5] = {
    {-0.8f, 0.8f, 0.5f, 0, 0xFFFF0000, 0, 0, 0}, {0.6f, 0.7f, 0.5f, 0, 0xFF00FF00, 0, 0, 0},
    {-0.5f, -0.9f, 0.5f, 0, 0xFF0000FF, 0, 0, 0}, {0.9f, -0.6f, 0.5f, 0, 0xFFFFFF00, 0, 0, 0},
    {1.4f, 0.2f, 0.5f, 0, 0xFF00FFFF, 0, 0, 0},
};
static const unsigned short roads_vb_indices[9] = {0, 1, 2, 2, 1, 3, 1, 4, 3};

#endif
