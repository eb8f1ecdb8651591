// Camera-facing squares: axes taken once from the modelview matrix, then any
// number of quads at given centres.
#pragma once

extern float billboard_size;         // centre to each corner; 0.2 at start
extern float billboard_view_axis[3]; // unit view axis of the last billboard_axes
extern float billboard_right[3];     // length billboard_size, horizontal (z = 0)
extern float billboard_up[3];        // length billboard_size

// Reads the modelview matrix and sets the three axes from it.
void billboard_axes();
// One textured quad with corners centre ± right, centre ± up (the picture stands
// turned by 45 degrees to the axes). Changes no other state.
void draw_billboard(float x, float y, float z);
// The same quad with texture on unit 0 and "CLOUD.BMP" on unit 1, sliding one
// texture width a second of show time. Leaves unit 0 active, unit 1 off.
void draw_cloud_billboard(float x, float y, float z, int texture);
