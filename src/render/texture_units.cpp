/*
 * Readies unit 0, then unit 1, each with 2D texturing, its environment mode and its texture; unit
 * 1 stays active afterwards.
 */
#include "render/texture_units.h"

#include <GL/gl.h>

#include "assets/texture_registry.h"
#include "state/gl_entry_points.h"

void set_two_texture_units(int texture0, int env0, int texture1, int env1)
{
    active_texture_arb(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env0);
    bind_texture(texture0);
    active_texture_arb(GL_TEXTURE1_ARB);
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, env1);
    bind_texture(texture1);
}
