/*
 * Releases an EGL session's objects in order, context before surface before display, and resets
 * each handle so a later call finds nothing left; egl_failure adds the last EGL error to a failed
 * step's name.
 */
#include "platform/egl/egl_session.h"

#include <cstdio>

void egl_release_context(EGLDisplay display, EGLContext& context)
{
    if (context == EGL_NO_CONTEXT)
        return;
    // A context that is still current is only marked for deletion, so it is unbound first.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    context = EGL_NO_CONTEXT;
}

void egl_release(EGLDisplay& display, EGLSurface& surface, EGLContext& context)
{
    if (display == EGL_NO_DISPLAY)
        return;
    egl_release_context(display, context);
    if (surface != EGL_NO_SURFACE)
        eglDestroySurface(display, surface);
    surface = EGL_NO_SURFACE;
    eglTerminate(display);
    display = EGL_NO_DISPLAY;
}

const char* egl_failure(const char* step)
{
    static char text[96];
    // A long step name is cut to fit the 96 bytes.
    std::snprintf(text, sizeof text, "%s failed (EGL error 0x%04X)", step, unsigned(eglGetError()));
    return text;
}
