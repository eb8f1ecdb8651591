// Drawing a loaded mesh at a place, uniform scale and orientation, with its group
// textures, or with a second texture added on unit 1. The caller's camera and
// projection stay; its modelview matrix is the same after the call.
#pragma once

#include <functional>

// While set, each batch of a mesh (one a material group), of a sprite stream (one
// a texture) and each waving sheet and tube gives its first primitive alone, with
// every state change and binding of the full draw. The rehearsal sets it: the
// driver builds a state's code on a draw however small, and with its one-pixel
// scissor the vertices were most of what was left of its time.
extern bool first_primitive_only;

// Turns about z, then y, then x (degrees), scales, then moves to (x, y, z).
// Leaves 2D texturing on and the last group's texture bound on the active unit.
void draw_mesh(int mesh, float x, float y, float z, float angle_x, float angle_y, float angle_z, float scale);
// The group textures replace the colour on unit 0; detail_texture (a registry index)
// is added on unit 1. Afterwards the saved texture state is back: unit 0 active,
// modulate, texture 5000 bound; unit 1 off.
void draw_mesh_detail(int mesh, float x, float y, float z, float angle_x, float angle_y, float angle_z, float scale,
                      int detail_texture);
// The group walk of the two-unit draws, on the current matrix: 2D texturing on,
// then one GL_TRIANGLES batch a material group, each group starting with its
// texture replacing the colour on unit 0 and detail_texture added on unit 1;
// vertex(v) sends vertex v of every face. Leaves unit 1 active.
void draw_mesh_groups_two_units(int mesh, int detail_texture, const std::function<void(int vertex)>& vertex);
// Unit 1 off, unit 0 active and on, and the texture state saved at start-up back
// (popped and pushed again, so the attribute stack keeps its one entry).
void restore_saved_texture_state();

// As draw_mesh_detail, the detail texture's coordinates multiplied by detail_scale.
void draw_mesh_detail_scaled(int mesh, float x, float y, float z, float angle_x, float angle_y, float angle_z,
                             float scale, int detail_texture, float detail_scale);
