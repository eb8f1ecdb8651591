/*
 * Draws each show frame into a platform surface sized at the render scale, copies it into an
 * off-screen framebuffer object with one RGB colour renderbuffer, and later blits that copy into
 * the window. create_frame_buffers must run first: it makes the surface, fetches the framebuffer
 * entry points through platform_gl_proc and builds the object, and every other function calls
 * through those pointers and reads frame_copy. draw_show_frame fills the copy, present_frame_copy
 * and bind_frame_copy_for_reading read it, and set_frame_scale resizes the surface and the
 * renderbuffer together so both keep frame_w() × frame_h().
 */
#include "view/view_framebuffer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/platform.h"
#include "show/frame_driver.h"
#include "state/frame_state.h"

namespace {

// The entry points of framebuffer objects (OpenGL 3.0, ARB_framebuffer_object).
PFNGLGENFRAMEBUFFERSPROC gen_framebuffers;
PFNGLBINDFRAMEBUFFERPROC bind_framebuffer;
PFNGLGENRENDERBUFFERSPROC gen_renderbuffers;
PFNGLBINDRENDERBUFFERPROC bind_renderbuffer;
PFNGLRENDERBUFFERSTORAGEPROC renderbuffer_storage;
PFNGLFRAMEBUFFERRENDERBUFFERPROC framebuffer_renderbuffer;
PFNGLCHECKFRAMEBUFFERSTATUSPROC check_framebuffer_status;
PFNGLBLITFRAMEBUFFERPROC blit_framebuffer;

// Zero until create_frame_buffers succeeds; every function below binds it.
GLuint frame_copy = 0;   // the framebuffer object
GLuint frame_colour = 0; // its colour renderbuffer

// The frame's size in framebuffer pixels at the render scale.
int frame_w()
{
    // The frame's width is show_width times render_scale, so scale 2 doubles each side.
    return show_width * render_scale;
}

int frame_h()
{
    return show_height * render_scale;
}

template <class Proc>
bool fetch(Proc& proc, const char* name)
{
    // The pointer is stored even when null, and a null result reports failure.
    proc = reinterpret_cast<Proc>(platform_gl_proc(name));
    return proc != nullptr;
}

bool fetch_entry_points()
{
    // The && chain stops at the first name the driver lacks and leaves the later pointers null, so
    // any false must stop the caller from using them.
    return fetch(gen_framebuffers, "glGenFramebuffers") && fetch(bind_framebuffer, "glBindFramebuffer") &&
           fetch(gen_renderbuffers, "glGenRenderbuffers") && fetch(bind_renderbuffer, "glBindRenderbuffer") &&
           fetch(renderbuffer_storage, "glRenderbufferStorage") &&
           fetch(framebuffer_renderbuffer, "glFramebufferRenderbuffer") &&
           fetch(check_framebuffer_status, "glCheckFramebufferStatus") &&
           fetch(blit_framebuffer, "glBlitFramebuffer");
}

// A copy with no scaling: the same bytes.
void blit_whole_frame(GLuint from, GLuint to)
{
    bind_framebuffer(GL_READ_FRAMEBUFFER, from);
    bind_framebuffer(GL_DRAW_FRAMEBUFFER, to);
    blit_framebuffer(0, 0, frame_w(), frame_h(), 0, 0, frame_w(), frame_h(), GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

} // namespace

bool create_frame_buffers(const char** why)
{
    // The surface comes first, at the current scale's size; on failure its own reason is already
    // in why.
    if (!platform_create_frame_surface(frame_w(), frame_h(), why))
        return false;
    if (!fetch_entry_points()) {
        *why = "the OpenGL driver has no framebuffer objects";
        return false;
    }
    gen_framebuffers(1, &frame_copy);
    bind_framebuffer(GL_FRAMEBUFFER, frame_copy);
    gen_renderbuffers(1, &frame_colour);
    bind_renderbuffer(GL_RENDERBUFFER, frame_colour);
    // RGB8 storage at the frame's size, so a blit from the surface needs no scaling.
    renderbuffer_storage(GL_RENDERBUFFER, GL_RGB8, frame_w(), frame_h());
    framebuffer_renderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, frame_colour);
    bind_renderbuffer(GL_RENDERBUFFER, 0);
    // The status is read while the object is still bound, so this must come before the unbind
    // below.
    const bool complete = check_framebuffer_status(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    // Leaves the default framebuffer bound so later drawing does not land in the copy.
    bind_framebuffer(GL_FRAMEBUFFER, 0);
    if (!complete)
        *why = "the OpenGL driver refused an 800 x 600 RGB framebuffer object";
    return complete;
}

void draw_show_frame(uint32_t ms)
{
    platform_use_frame_surface(true);
    // Binding 0 while the surface is current makes draw_frame draw into the surface's own
    // framebuffer.
    bind_framebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, frame_w(), frame_h()); // as the show's window keeps it between frames
    draw_frame(ms);
    // Copies the surface's framebuffer 0 into frame_copy, which then holds this frame for
    // screenshots and presenting.
    blit_whole_frame(0, frame_copy);
    // The default binding is restored before the context returns to the window.
    bind_framebuffer(GL_FRAMEBUFFER, 0);
    platform_use_frame_surface(false);
}

bool set_frame_scale(int n, const char** why)
{
    // The same scale needs no work and reports success.
    if (n == render_scale)
        return true;
    // On failure render_scale and the renderbuffer stay as they were.
    if (!platform_create_frame_surface(show_width * n, show_height * n, why))
        return false;
    // Set before frame_w() is read below, so the new storage takes the new size.
    render_scale = n;
    bind_renderbuffer(GL_RENDERBUFFER, frame_colour);
    // Storage is reallocated in place and the attachment is kept; the copy holds no frame until
    // the next draw_show_frame.
    renderbuffer_storage(GL_RENDERBUFFER, GL_RGB8, frame_w(), frame_h());
    bind_renderbuffer(GL_RENDERBUFFER, 0);
    return true;
}

void bind_frame_copy_for_reading()
{
    // Only the read binding changes, and it stays bound after return.
    bind_framebuffer(GL_READ_FRAMEBUFFER, frame_copy);
}

void present_frame_copy(const PixelRect& target, int window_w, int window_h)
{
    bind_framebuffer(GL_READ_FRAMEBUFFER, frame_copy);
    bind_framebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glViewport(0, 0, window_w, window_h);
    // With the scissor test off and every colour channel writable, the clear reaches the whole
    // window, so the area outside target is black.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Pixel for pixel when the target is the frame's size, smoothed when scaled.
    const bool same_size = target.w == frame_w() && target.h == frame_h();
    // A target of exactly frame_w() × frame_h() uses GL_NEAREST; any other size, say 1200 × 900
    // from an 800 × 600 frame, is filtered with GL_LINEAR.
    blit_framebuffer(0, 0, frame_w(), frame_h(), target.x, target.y, target.x + target.w, target.y + target.h,
                     GL_COLOR_BUFFER_BIT, same_size ? GL_NEAREST : GL_LINEAR);
    // The draw binding stays on the window's framebuffer 0.
    bind_framebuffer(GL_READ_FRAMEBUFFER, 0);
}
