/*
 * Fetches the two multitexture entry points by name through the platform layer and sets a swap
 * interval of 1. It needs a current context, and must run before any drawing uses the pointers.
 */
#include "state/gl_entry_points.h"

#include "platform/platform.h"

ActiveTextureProc active_texture_arb = nullptr;
MultiTexCoord2fProc multi_tex_coord_2f_arb = nullptr;

void fetch_extension_entry_points()
{
    active_texture_arb = reinterpret_cast<ActiveTextureProc>(platform_gl_proc("glActiveTextureARB"));
    multi_tex_coord_2f_arb = reinterpret_cast<MultiTexCoord2fProc>(platform_gl_proc("glMultiTexCoord2fARB"));
    platform_set_swap_interval(1);
}
