// What the two Linux backends (SDL and offscreen) share about Mesa's software
// renderer, llvmpipe, which draws the show wherever there is no graphics card.
#pragma once

// The number of rasterising threads llvmpipe is given: one more than the
// processors online.
int software_renderer_threads();
// Sets LP_NUM_THREADS to software_renderer_threads() unless it is set already (a
// user's own choice stays). Called in platform_init, before any GL driver loads;
// other drivers ignore it.
void spread_software_rendering();
