// The two texture units as the drawing code sets them: unit 0 with its texture and
// environment, then unit 1 with its own; unit 1 is left active.
#pragma once

// env0, env1: GL texture environment modes (GL_MODULATE, GL_REPLACE, GL_ADD).
void set_two_texture_units(int texture0, int env0, int texture1, int env1);
