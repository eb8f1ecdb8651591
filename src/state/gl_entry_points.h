// The OpenGL entry points beyond version 1.1 that the drawing uses, fetched by name
// once the context exists.
#pragma once

using ActiveTextureProc = void (*)(unsigned int texture);
using MultiTexCoord2fProc = void (*)(unsigned int target, float s, float t);
extern ActiveTextureProc active_texture_arb;        // glActiveTextureARB
extern MultiTexCoord2fProc multi_tex_coord_2f_arb; // glMultiTexCoord2fARB

// Fetches the two-unit entry points and asks for swaps paced to the display.
void fetch_extension_entry_points();
