// What the backends that draw through EGL (offscreen, web) share: releasing what
// they hold in order, and the text of a failed EGL step.
#pragma once

#include <EGL/egl.h>

// Releases the context, first made current on nothing; safe without one.
void egl_release_context(EGLDisplay display, EGLContext& context);
// Releases the context, the surface and the display; safe to call more than once.
void egl_release(EGLDisplay& display, EGLSurface& surface, EGLContext& context);
// "STEP failed (EGL error 0x....)" with the last EGL error; valid until the next call.
const char* egl_failure(const char* step);
